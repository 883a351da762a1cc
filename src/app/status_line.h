#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <optional>

#include "core/tone.h"
#include "ui/step_bar.h"

namespace quillmar {

// The play screen's status line and the bar under it. The text outlives the screen: a screen
// built again shows what was last said.
class StatusLine {
  public:
    // The widgets of a newly built play screen; they show the last text, muted, and no bar.
    void attach(QLabel* label, StepBar* bar);

    void set(const QString& text, Tone tone = Tone::muted);
    // Nothing: no bar. A fraction in [0, 1], or nothing inside for a bar that only shows that
    // work goes on.
    void set_bar(std::optional<std::optional<double>> fraction);

    const QString& text() const { return _text; }

  private:
    QString _text = "Готов к запуску";
    QPointer<QLabel> _label;
    QPointer<StepBar> _bar;
};

}  // namespace quillmar
