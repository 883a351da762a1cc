#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "ui/step_bar.h"

namespace quillmar {

// The status line of a screen: one wrapped line of text, the bar of a long step under it, and a
// row of buttons: "Отмена" while a step can be stopped, then what the status offers to do. The
// bar and the buttons are hidden until asked for.
class StatusArea : public QWidget {
  public:
    static constexpr int WIDTH = 760;

    explicit StatusArea(QWidget* parent);

    QLabel* label() const { return _label; }
    StepBar* bar() const { return _bar; }
    QPushButton* cancel_button() const { return _cancel; }
    // The row "Отмена" stands in; the status's own buttons follow it.
    QWidget* actions_row() const { return _actions; }

  private:
    QLabel* _label;
    StepBar* _bar;
    QPushButton* _cancel;
    QWidget* _actions;
};

}  // namespace quillmar
