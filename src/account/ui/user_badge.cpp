#include "account/ui/user_badge.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/imaging.h"
#include "ui/accessible.h"
#include "ui/widget_kit.h"

namespace quillmar {

QString user_initial(const QString& username) {
    QString name = username.trimmed();
    if (name.isEmpty())
        return "?";
    // A letter outside the basic plane is two UTF-16 units; keep it whole.
    int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

UserBadge::UserBadge(QWidget* parent, const QString& username) : QFrame(parent) {
    setObjectName("user_badge");
    setStyleSheet(
        QString("#user_badge { background: %1; border: 1px solid #2a5548; }").arg(ui::text(theme::FIELD)));
    auto* row = new QHBoxLayout(this);
    // 12 px above and below in the 62 px top bar leave 38 px: the padding gives way, not the margins.
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(10);

    auto* tile = new QFrame(this);
    tile->setObjectName("avatar_tile");
    tile->setFixedSize(30, 30);
    tile->setStyleSheet(QString("#avatar_tile { background: %1; }").arg(ui::text(theme::GREEN)));
    _initial = ui::label(tile, user_initial(username),
                         {.background = theme::GREEN,
                          .foreground = theme::INK,
                          .font = ui::display_font(11),
                          .alignment = Qt::AlignCenter});
    _initial->setObjectName("avatar_initial");
    _initial->setGeometry(0, 0, 30, 30);
    _picture = ui::label(tile, "", {.background = theme::GREEN, .alignment = Qt::AlignCenter});
    _picture->setObjectName("avatar_picture");
    _picture->setGeometry(0, 0, 30, 30);
    _picture->hide();
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout();
    column->setSpacing(1);
    QString name = username.trimmed().isEmpty() ? QString("Игрок") : username;
    auto* name_label = ui::label(this, name, {.background = theme::FIELD, .font = ui::display_font(10)});
    name_label->setObjectName("badge_name");
    column->addWidget(name_label);
    column->addWidget(
        ui::label(this, "в сети",
                  {.background = theme::FIELD, .foreground = theme::GREEN_LIGHT, .font = ui::body_font(8)}));
    row->addLayout(column);
    ui::describe(this, QAccessible::StaticText, name + ", в сети", "Вы вошли как " + name);
}

void UserBadge::show_avatar(const QImage& avatar) {
    if (avatar.isNull())
        return;
    // In the screen's own pixels, so that the face stays sharp above 100 %.
    const qreal ratio = devicePixelRatioF();
    const int pixels = qRound(30 * ratio);
    QImage small = imaging::resize_lanczos(imaging::to_rgba(avatar), pixels, pixels);
    if (small.isNull())
        return;
    _avatar_photo = QPixmap::fromImage(small);
    _avatar_photo.setDevicePixelRatio(ratio);
    _picture->setPixmap(_avatar_photo);
    _picture->show();
    _picture->raise();
    _initial->hide();
}

}  // namespace quillmar
