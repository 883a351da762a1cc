#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace quillmar {

// One letter for the avatar tile: the name's first character in upper case, "?" for none.
QString user_initial(const QString& username);

// Who is signed in: the avatar tile (the initial until the picture arrives), the name and
// "в сети".
class UserBadge : public QFrame {
  public:
    UserBadge(QWidget* parent, const QString& username);

    // Shows the cached 64 × 64 avatar scaled to the tile; a picture that can't be used leaves
    // the initial.
    void show_avatar(const QImage& avatar);

    bool shows_avatar() const { return _picture->isVisible(); }
    QString initial() const { return _initial->text(); }

  private:
    QLabel* _initial;
    QLabel* _picture;
    QPixmap _avatar_photo;
};

}  // namespace quillmar
