#include "settings/ui/toggle_switch.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/accessible.h"
#include "ui/widget_kit.h"

namespace quillmar {

namespace {

constexpr int AREA_WIDTH = 52;
constexpr int AREA_HEIGHT = 28;

void paint_switch(QWidget* area, bool on, bool focused) {
    QPainter painter(area);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = ui::color(on ? theme::GREEN : "#1a2a33");
    const QColor outline = ui::color(on ? "#2f6b58" : theme::LINE);
    // The track: two end circles with an outline, joined by a plain bar.
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(2, 4, 22, 20));
    painter.drawEllipse(QRectF(28, 4, 22, 20));
    painter.setPen(Qt::NoPen);
    painter.drawRect(QRectF(13, 4, 26, 20));
    const int k = on ? 30 : 4;
    painter.setBrush(ui::color(on ? "#f3fff8" : "#9bb0ba"));
    painter.drawEllipse(QRectF(k + 2, 6, 16, 16));
    if (focused)
        ui::paint_focus_ring(painter, QRectF(0, 2, AREA_WIDTH, AREA_HEIGHT - 4), 12);
}

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent, const QString& caption, bool on,
                           std::function<void(bool)> flipped)
    : QWidget(parent), _on(on), _flipped(std::move(flipped)) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ui::color(theme::PANEL));
    setPalette(palette);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    _area = new QWidget(this);
    _area->setObjectName("toggle_area");
    _area->setFixedSize(AREA_WIDTH, AREA_HEIGHT);
    _area->setCursor(Qt::PointingHandCursor);
    _area->installEventFilter(this);
    _caption = ui::label(this, caption, {.font = ui::body_font(10)});
    _caption->setCursor(Qt::PointingHandCursor);
    _caption->installEventFilter(this);
    row->addWidget(_area);
    row->addWidget(_caption, 1);
    ui::describe(this, QAccessible::CheckBox, caption, "Переключатель: пробел включает и выключает");
    ui::set_accessible_checked(this, _on);
}

void ToggleSwitch::set_on(bool on) {
    if (_on == on)
        return;
    _on = on;
    ui::set_accessible_checked(this, _on);
    _area->update();
}

// A switch's keys: Space flips it, as a check box's does.
void ToggleSwitch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        flip();
    else
        QWidget::keyPressEvent(event);
}

void ToggleSwitch::focusInEvent(QFocusEvent*) {
    _area->update();
}

void ToggleSwitch::focusOutEvent(QFocusEvent*) {
    _area->update();
}

bool ToggleSwitch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _area && event->type() == QEvent::Paint) {
        paint_switch(_area, _on, hasFocus());
        return true;
    }
    // The press is taken too, so that its release comes back here and not to a parent.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        return true;
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        flip();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ToggleSwitch::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        flip();
}

void ToggleSwitch::flip() {
    _on = !_on;
    _area->update();
    if (_flipped)
        _flipped(_on);
}

}  // namespace quillmar
