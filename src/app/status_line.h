#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/tone.h"
#include "ui/step_bar.h"

namespace quillmar {

// Something the status offers to do, as a button under it.
struct StatusAction {
    QString label;
    std::function<void()> run;
    QString name{};  // the button's object name
};

// The play screen's status line, the bar and the action buttons under it. The text and the
// actions outlive the screen: a screen built again shows what was last said.
class StatusLine {
  public:
    // The widgets of a newly built play screen; they show the last text, muted, no bar and the
    // last actions.
    void attach(QLabel* label, StepBar* bar, QWidget* actions = nullptr);

    void set(const QString& text, Tone tone = Tone::muted);
    // Nothing: no bar. A fraction in [0, 1], or nothing inside for a bar that only shows that
    // work goes on.
    void set_bar(std::optional<std::optional<double>> fraction);

    // Replaces the buttons; an empty list takes them away.
    void set_actions(std::vector<StatusAction> actions);

    const QString& text() const { return _text; }
    const std::vector<StatusAction>& actions() const { return _actions; }

  private:
    void show_actions();

    QString _text = "Готов к запуску";
    std::vector<StatusAction> _actions;
    QPointer<QLabel> _label;
    QPointer<StepBar> _bar;
    QPointer<QWidget> _actions_row;
};

}  // namespace quillmar
