#include "settings/ui/ram_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/accessible.h"
#include "ui/widget_kit.h"

namespace quillmar {

namespace {
constexpr int TRACK_PEN = 10;
constexpr int KNOB_RADIUS = 10;
constexpr int DOT_RADIUS = 4;
}  // namespace

RamSlider::RamSlider(QWidget* parent, SettingsValues& values, RamFacts facts, std::function<void()> changed)
    : QWidget(parent), _values(values), _facts(facts), _changed(std::move(changed)) {
    setObjectName("ram_slider");
    setFixedHeight(RAM_SLIDER_HEIGHT);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::TabFocus);
    ui::describe(this, QAccessible::Slider, "Память для Java",
                 "Стрелки — шаг 512 МБ, Page Up и Page Down — 2 ГБ, Home и End — края");
    refresh();
}

void RamSlider::refresh() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::color(_values.ram_auto ? "#101820" : theme::PANEL));
    setPalette(palette);
    setCursor(_values.ram_auto ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void RamSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int width = ram_slider_drawing_width(this->width());
    const double x = ram_knob_x(ram_slider_value(_values, _facts), this->width());
    const double y = RAM_SLIDER_TRACK_Y;
    painter.setPen(QPen(ui::color("#1a2c36"), TRACK_PEN, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(RAM_SLIDER_INSET, y), QPointF(width - RAM_SLIDER_INSET, y));
    painter.setPen(QPen(ui::color(theme::GREEN), TRACK_PEN, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(RAM_SLIDER_INSET, y), QPointF(x, y));
    painter.setPen(QPen(ui::color(theme::INK), 2));
    painter.setBrush(ui::color(theme::GREEN_LIGHT));
    painter.drawEllipse(QPointF(x, y), KNOB_RADIUS, KNOB_RADIUS);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::color("#e8fff4"));
    painter.drawEllipse(QPointF(x, y), DOT_RADIUS, DOT_RADIUS);
    if (hasFocus())
        ui::paint_focus_ring(painter, QRectF(0, 0, width, RAM_SLIDER_HEIGHT), RAM_SLIDER_HEIGHT / 2.0);
}

void RamSlider::keyPressEvent(QKeyEvent* event) {
    constexpr std::int64_t STEP_MB = 512;
    const std::int64_t value = ram_slider_value(_values, _facts);
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            pick(ram_knob_x(value - STEP_MB, width()));
            break;
        case Qt::Key_Right:
        case Qt::Key_Up:
            pick(ram_knob_x(value + STEP_MB, width()));
            break;
        case Qt::Key_PageDown:
            pick(ram_knob_x(value - 4 * STEP_MB, width()));
            break;
        case Qt::Key_PageUp:
            pick(ram_knob_x(value + 4 * STEP_MB, width()));
            break;
        case Qt::Key_Home:
            pick(0);
            break;
        case Qt::Key_End:
            pick(width());
            break;
        default:
            QWidget::keyPressEvent(event);
    }
}

void RamSlider::focusInEvent(QFocusEvent*) {
    update();
}

void RamSlider::focusOutEvent(QFocusEvent*) {
    update();
}

void RamSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    _drag = true;
    pick(event->position().x());
}

void RamSlider::mouseMoveEvent(QMouseEvent* event) {
    if (_drag && (event->buttons() & Qt::LeftButton))
        pick(event->position().x());
}

void RamSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        _drag = false;
}

void RamSlider::pick(double x) {
    if (_values.ram_auto)
        return;
    ram_from_x(_values, x, width());
    update();
    if (_changed)
        _changed();
}

}  // namespace quillmar
