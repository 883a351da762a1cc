#include "app/status_line.h"

#include "ui/tones.h"
#include "ui/widget_kit.h"

namespace quillmar {

void StatusLine::attach(QLabel* label, StepBar* bar, QPushButton* cancel) {
    _label = label;
    _bar = bar;
    _cancel = cancel;
    _quiet_area.clear();
    if (_cancel)
        QObject::connect(_cancel, &QPushButton::clicked, _cancel, [this] { this->cancel(); });
    set(_text, Tone::muted);
    set_bar(std::nullopt);
    show_cancel();
}

void StatusLine::attach_quiet(StatusArea* area) {
    attach(area);
    if (!_cancel_action) {
        _quiet_area = area;
        area->hide();
    }
}

void StatusLine::reveal() {
    if (_quiet_area) {
        _quiet_area->show();
        _quiet_area.clear();
    }
}

void StatusLine::set(const QString& text, Tone tone) {
    const bool changed = text != _text;
    _text = text;
    if (!_label)
        return;
    if (changed)
        reveal();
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

void StatusLine::offer_cancel(std::function<void()> cancel) {
    _cancel_action = std::move(cancel);
    reveal();
    show_cancel();
}

void StatusLine::withdraw_cancel() {
    _cancel_action = {};
    show_cancel();
}

bool StatusLine::cancel() {
    if (!_cancel_action)
        return false;
    // Once: the job it stops says when it has ended.
    auto action = std::move(_cancel_action);
    _cancel_action = {};
    show_cancel();
    action();
    return true;
}

void StatusLine::show_cancel() {
    if (_cancel)
        _cancel->setVisible(static_cast<bool>(_cancel_action));
}

}  // namespace quillmar
