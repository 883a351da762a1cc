#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>

namespace quillmar {

// A hand-drawn on/off switch with its caption on one full-width row. A click on the switch,
// the caption or the row flips it, redraws it and then reports the new state.
class ToggleSwitch : public QWidget {
  public:
    ToggleSwitch(QWidget* parent, const QString& caption, bool on, std::function<void(bool)> flipped);

    bool on() const { return _on; }
    // Shows a state changed elsewhere (a reset, a profile button); reports nothing.
    void set_on(bool on);
    QWidget* knob_area() const { return _area; }
    QLabel* caption() const { return _caption; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void flip();

    QWidget* _area;
    QLabel* _caption;
    bool _on;
    std::function<void(bool)> _flipped;
};

}  // namespace quillmar
