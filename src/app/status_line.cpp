/*
 * Remembers the last status text and mirrors it to a label and a bar, either of which may be gone.
 */
#include "app/status_line.h"

#include "ui/tones.h"
#include "ui/widget_kit.h"

namespace quillmar {

void StatusLine::attach(QLabel* label, StepBar* bar) {
    _label = label;
    _bar = bar;
    set(_text, Tone::muted);
    set_bar(std::nullopt);
}

void StatusLine::set(const QString& text, Tone tone) {
    _text = text;
    // The QPointer becomes null once the label is destroyed; the text is already stored for the
    // next attach.
    if (!_label)
        return;
    _label->setText(text);
    _label->setStyleSheet(QString("QLabel { background: %1; color: %2; }")
                              .arg(ui::text(theme::BG), ui::text(ui::status_color(tone))));
}

void StatusLine::set_bar(std::optional<std::optional<double>> fraction) {
    if (!_bar)
        return;
    _bar->setVisible(fraction.has_value());
    if (fraction)
        _bar->set_fraction(*fraction);
}

}  // namespace quillmar
