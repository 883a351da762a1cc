#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/tone.h"
#include "ui/status_area.h"
#include "ui/step_bar.h"

namespace quillmar {

// Something the status offers to do, as a button beside "Отмена".
struct StatusAction {
    QString label;
    std::function<void()> run;
    QString name{};  // the button's object name
};

// The status line with the bar under it and "Отмена", shown by the screen built last. The
// text outlives the screens: a screen built again shows what was last said.
class StatusLine {
  public:
    // The widgets of a newly built play screen; they show the last text, muted, and no bar.
    void attach(QLabel* label, StepBar* bar, QPushButton* cancel = nullptr, QWidget* actions = nullptr);
    // A screen whose area stays out of sight until something new is said or can be cancelled.
    void attach_quiet(StatusArea* area);
    void attach(StatusArea* area) {
        attach(area->label(), area->bar(), area->cancel_button(), area->actions_row());
    }

    void set(const QString& text, Tone tone = Tone::muted);
    // Nothing: no bar. A fraction in [0, 1], or nothing inside for a bar that only shows that
    // work goes on.
    void set_bar(std::optional<std::optional<double>> fraction);

    // "Отмена" shows and runs `cancel` (also through cancel()) until withdrawn.
    void offer_cancel(std::function<void()> cancel);
    void withdraw_cancel();
    // Runs the offered cancel, as Escape does; false when none is offered.
    bool cancel();
    bool cancel_offered() const { return static_cast<bool>(_cancel_action); }

    // Replaces the status's own buttons; an empty list takes them away. They outlive the
    // screens as the text does, and go with it when something else is said.
    void set_actions(std::vector<StatusAction> actions);
    const std::vector<StatusAction>& actions() const { return _actions; }

    const QString& text() const { return _text; }

  private:
    void reveal();
    void show_cancel();
    void show_actions();

    QString _text = "Готов к запуску";
    QPointer<QLabel> _label;
    QPointer<StepBar> _bar;
    QPointer<QPushButton> _cancel;
    QPointer<QWidget> _actions_row;
    std::vector<StatusAction> _actions;
    QPointer<QWidget> _quiet_area;  // hidden until reveal()
    std::function<void()> _cancel_action;
};

}  // namespace quillmar
