#include "ui/step_bar.h"

#include <QPainter>
#include <algorithm>

#include "ui/theme.h"
#include "ui/widget_kit.h"

namespace quillmar {

namespace {
constexpr int BUSY_BLOCK = 120;
constexpr int BUSY_STEP = 8;
constexpr int FRAME_MS = 35;
}  // namespace

StepBar::StepBar(QWidget* parent) : QWidget(parent) {
    setObjectName("step_bar");
    setFixedHeight(HEIGHT);
    _animation.setInterval(FRAME_MS);
    QObject::connect(&_animation, &QTimer::timeout, this, [this] {
        _phase = (_phase + BUSY_STEP) % std::max(1, width() + BUSY_BLOCK);
        update();
    });
}

void StepBar::set_fraction(std::optional<double> fraction) {
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    if (fraction == _fraction)
        return;
    _fraction = fraction;
    sync_animation();
    update();
}

void StepBar::sync_animation() {
    // Only a visible busy bar needs frames.
    if (!_fraction && isVisible())
        _animation.start();
    else
        _animation.stop();
}

void StepBar::showEvent(QShowEvent*) {
    sync_animation();
}

void StepBar::hideEvent(QHideEvent*) {
    sync_animation();
}

void StepBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::color(theme::LINE));
    const QColor fill = ui::color(theme::GREEN);
    if (_fraction) {
        painter.fillRect(QRect(0, 0, static_cast<int>(width() * *_fraction + 0.5), height()), fill);
        return;
    }
    const int start = _phase - BUSY_BLOCK;
    painter.fillRect(QRect(start, 0, BUSY_BLOCK, height()), fill);
}

}  // namespace quillmar
