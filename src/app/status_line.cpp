#include "app/status_line.h"

#include <QBoxLayout>
#include <algorithm>

#include "ui/accessible.h"
#include "ui/tones.h"
#include "ui/widget_kit.h"

namespace quillmar {

void StatusLine::attach(QLabel* label, StepBar* bar, QPushButton* cancel, QWidget* actions) {
    _label = label;
    _bar = bar;
    _cancel = cancel;
    _actions_row = actions;
    _quiet_area.clear();
    if (_cancel)
        QObject::connect(_cancel, &QPushButton::clicked, _cancel, [this] { this->cancel(); });
    set(_text, Tone::muted);
    set_bar(std::nullopt);
    show_cancel();
    show_actions();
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
    // What the status offered belongs to what it said.
    if (changed && !_actions.empty()) {
        _actions.clear();
        show_actions();
    }
    if (!_label)
        return;
    if (changed)
        reveal();
    _label->setText(text);
    if (changed)
        ui::announce(_label, tone == Tone::err);
    // The area the label stands in doesn't pass its wrapped height on to the screen's layout,
    // which would squeeze a report of several lines into the height of two.
    const int parent_width = _label->parentWidget() ? _label->parentWidget()->width() : 0;
    const int width =
        parent_width > 0 ? std::min(parent_width, _label->maximumWidth()) : _label->maximumWidth();
    _label->setMinimumHeight(_label->heightForWidth(width));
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

void StatusLine::set_actions(std::vector<StatusAction> actions) {
    _actions = std::move(actions);
    if (!_actions.empty())
        reveal();
    show_actions();
}

void StatusLine::show_actions() {
    if (!_actions_row)
        return;
    for (QPushButton* old : _actions_row->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (old != _cancel)
            old->deleteLater();
    // After "Отмена", before the row's closing stretch.
    auto* row = static_cast<QBoxLayout*>(_actions_row->layout());
    int at = _cancel ? row->indexOf(_cancel) + 1 : 0;
    for (const StatusAction& action : _actions) {
        QPushButton* button = ui::button(_actions_row, action.label, action.run,
                                         {.pad_x = 12, .pad_y = 6, .font = ui::body_font(9, true)});
        button->setObjectName(action.name);
        row->insertWidget(at++, button);
        button->show();  // the row is on screen already: a layout alone shows it only later
    }
}

}  // namespace quillmar
