#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "servers/card_art.h"

namespace quillmar {

// One server as a picture card: the pre-composed art, the upper-cased name and the green
// version badge. A left click, or Enter or Space while it has the focus, calls `on_click`; the
// arrow keys ask `on_arrow` for the card that way (-1/+1 across, -columns/+columns down).
class ServerCard : public QWidget {
  public:
    ServerCard(QWidget* parent, const ServerInfo& server, CardSize size, std::function<void()> on_click);

    void set_picture(const QImage& picture);
    const QImage& picture() const { return _picture; }
    QString title() const { return _title; }
    QString version() const { return _version; }
    CardSize card_size() const { return _size; }
    void set_on_arrow(std::function<void(int step)> on_arrow) { _on_arrow = std::move(on_arrow); }
    void set_columns(int columns) { _columns = columns; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    CardSize _size;
    QString _title;
    QString _version;
    QImage _picture;
    std::function<void()> _on_click;
    std::function<void(int)> _on_arrow;
    int _columns = 1;
};

}  // namespace quillmar
