#include "app/hero_canvas.h"

#include <QPainter>

#include "app/widget_kit.h"
#include "core/imaging.h"

namespace quillmar {

HeroCanvas::HeroCanvas(QWidget* parent, std::optional<QString> hero_path)
    : QWidget(parent), _hero_path(std::move(hero_path)) {
    setObjectName("hero_canvas");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HeroCanvas::paint_hero_cover() {
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    if (w < 80 || h < 80)
        return;
    if (QSize(w, h) == _hero_size && !_hero_photo.isNull())
        return;
    std::optional<QImage> cover;
    if (_hero_path) {
        QImage source(*_hero_path);
        if (!source.isNull())
            cover = imaging::cover_hero_photo(source, w, h);
    }
    if (!cover) {
        // Plain BG; the size is not recorded so the next size change tries again.
        _hero_photo = QImage();
        update();
        return;
    }
    _hero_photo = *cover;
    _hero_size = QSize(w, h);
    update();
}

void HeroCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::color(theme::BG));
    if (!_hero_photo.isNull())
        painter.drawImage(0, 0, _hero_photo);
}

void HeroCanvas::resizeEvent(QResizeEvent*) { paint_hero_cover(); }

}  // namespace quillmar
