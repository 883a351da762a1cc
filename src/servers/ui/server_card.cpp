#include "servers/ui/server_card.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/accessible.h"
#include "ui/widget_kit.h"

namespace quillmar {

ServerCard::ServerCard(QWidget* parent, const ServerInfo& server, CardSize size,
                       std::function<void()> on_click)
    : QWidget(parent), _size(size), _on_click(std::move(on_click)) {
    setObjectName("server_card");
    setFixedSize(size.width, size.height);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    std::string name = string_member(server, "name");
    _title = name.empty() ? QString("Сервер").toUpper() : QString::fromStdString(name).toUpper();
    _version = QString::fromStdString(mc_version(server));
    ui::describe(this, QAccessible::Button, QString::fromStdString(name.empty() ? "Сервер" : name),
                 "Сервер, Minecraft " + _version + ". Enter или пробел — открыть");
}

void ServerCard::set_picture(const QImage& picture) {
    _picture = picture;
    update();
}

void ServerCard::paintEvent(QPaintEvent*) {
    const int w = _size.width;
    const int h = _size.height;
    const bool wide = w == WIDE_CARD.width;
    QPainter painter(this);
    painter.fillRect(rect(), ui::color(theme::BG));
    if (!_picture.isNull()) {
        painter.drawImage(0, 0, _picture);
    } else {
        painter.setPen(ui::color(theme::LINE));
        painter.setBrush(ui::color(theme::PANEL));
        painter.drawRect(2, 2, w - 4, h - 4);
    }

    painter.setPen(ui::color(theme::TEXT));
    painter.setFont(ui::display_font(wide ? 20 : 16));
    const QRect title_box(28, 0, w - 56, 2 * (h - 78));
    painter.drawText(title_box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, _title);

    const std::string version = _version.toStdString();
    const int badge = version_badge_width(version);
    const QRect badge_box(28, h - 42, badge, 22);
    painter.fillRect(badge_box, ui::color(theme::GREEN));
    painter.setPen(ui::color(theme::INK));
    painter.setFont(ui::body_font(9, true));
    painter.drawText(badge_box, Qt::AlignCenter, _version);
    if (hasFocus())
        ui::paint_focus_ring(painter, rect(), CARD_RADIUS);
}

void ServerCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _on_click)
        _on_click();
}

void ServerCard::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (_on_click)
                _on_click();
            return;
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_Up:
            step = -_columns;
            break;
        case Qt::Key_Down:
            step = _columns;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    if (_on_arrow)
        _on_arrow(step);
}

void ServerCard::focusInEvent(QFocusEvent*) {
    update();
}

void ServerCard::focusOutEvent(QFocusEvent*) {
    update();
}

}  // namespace quillmar
