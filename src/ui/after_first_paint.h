#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace quillmar::ui {

// Calls `then` once, after the first paint of the window (or of a widget in it) has been drawn
// and handed to the window system: what can wait for the first frame doesn't hold it back. Owned
// by the window.
class AfterFirstPaint : public QObject {
  public:
    AfterFirstPaint(QWidget& window, std::function<void()> then);

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    QWidget* _window;
    std::function<void()> _then;
};

}  // namespace quillmar::ui
