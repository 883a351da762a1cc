#include "app/hero_canvas.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

#include "ui/widget_kit.h"

namespace quillmar {

HeroCanvas::HeroCanvas(QWidget* parent, HeroCover& cover) : QWidget(parent), _cover(cover) {
    setObjectName("hero_canvas");
    // Promises Qt that the widget paints all its pixels itself, which is why paintEvent fills the
    // whole rect before drawing the photo.
    setAttribute(Qt::WA_OpaquePaintEvent);
    _settle.setSingleShot(true);
    _settle.setInterval(120);
    connect(&_settle, &QTimer::timeout, this, [this] { paint_hero_cover(); });
}

void HeroCanvas::paint_hero_cover() {
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    if (w < 80 || h < 80)
        return;
    // In the pixels of the screen the canvas shows on, asked again when the window changes screen.
    const qreal ratio = devicePixelRatioF();
    if (QSize(w, h) == _hero_size && ratio == _hero_photo.devicePixelRatio() && !_hero_photo.isNull())
        return;
    if (!_painted) {
        if (auto ready = _cover.cached(QSize(w, h), ratio)) {
            _hero_photo = *ready;
            _hero_size = QSize(w, h);
            update();
        }
        return;
    }
    QPointer<HeroCanvas> self(this);
    auto cover = _cover.cover(
        QSize(w, h),
        [self](QSize size, QImage image) {
            if (self && self->size() == size && self->devicePixelRatioF() == image.devicePixelRatio()) {
                self->_hero_photo = image;
                self->_hero_size = size;
                self->update();
            }
        },
        ratio);
    if (!cover)
        return;  // BG until it arrives; the size is not recorded, so the next change asks again
    _hero_photo = *cover;
    _hero_size = QSize(w, h);
    update();
}

void HeroCanvas::paintEvent(QPaintEvent*) {
    if (!_painted) {
        _painted = true;
        // Queued: it runs once this frame has reached the window system.
        QTimer::singleShot(0, this, [this] { paint_hero_cover(); });
    }
    QPainter painter(this);
    painter.fillRect(rect(), ui::color(theme::BG));
    if (_hero_photo.isNull())
        return;
    if (_hero_size == size()) {
        painter.drawImage(0, 0, _hero_photo);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), _hero_photo);
    }
}

void HeroCanvas::resizeEvent(QResizeEvent*) {
    // With no picture to stretch there is nothing to wait for. Otherwise start() restarts a
    // running timer: resizes at 0, 50 and 100 ms lead to one request, at about 220 ms.
    if (_hero_photo.isNull())
        paint_hero_cover();
    else
        _settle.start();
}

// Moved to a screen of another pixel ratio: the cover is made again in its pixels.
bool HeroCanvas::event(QEvent* event) {
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::ScreenChangeInternal && _painted)
        paint_hero_cover();
    return result;
}

}  // namespace quillmar
