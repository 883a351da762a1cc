#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "servers/card_art.h"

namespace quillmar {

// One server as a picture card: the pre-composed art, the upper-cased name and the green
// version badge. A left click calls `on_click`.
class ServerCard : public QWidget {
  public:
    ServerCard(QWidget* parent, const ServerInfo& server, CardSize size, std::function<void()> on_click);

    void set_picture(const QImage& picture);
    const QImage& picture() const { return _picture; }
    QString title() const { return _title; }
    QString version() const { return _version; }
    CardSize card_size() const { return _size; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    CardSize _size;
    QString _title;
    QString _version;
    QImage _picture;
    std::function<void()> _on_click;
};

}  // namespace quillmar
