#pragma once

#include <QObject>
#include <QTimer>
#include <string>

class QWidget;

namespace quillmar::ui {

// Tells a benchmark when a window was ready: the steady clock's reading in nanoseconds after the
// latest paint of the window (or of a widget in it) has been handed to the window system, written
// to a file once paints have stopped for a moment, and again after any later one. Switched on
// only by QUILLMAR_LAST_PAINT (the file); otherwise nothing is installed and nothing costs.
class LastPaintProbe : public QObject {
  public:
    LastPaintProbe(QWidget& window, std::string path);

    // A probe on the window when the variable is set, else nothing.
    static LastPaintProbe* install_from_environment(QWidget& window);

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    QWidget* _window;
    std::string _path;
    long long _last_ns = 0;
    QTimer _quiet;
};

}  // namespace quillmar::ui
