#include "app/status_line.h"

#include <QBoxLayout>
#include <QPushButton>

#include "ui/tones.h"
#include "ui/widget_kit.h"

namespace quillmar {

void StatusLine::attach(QLabel* label, StepBar* bar, QWidget* actions) {
    _label = label;
    _bar = bar;
    _actions_row = actions;
    set(_text, Tone::muted);
    set_bar(std::nullopt);
    show_actions();
}

void StatusLine::set_actions(std::vector<StatusAction> actions) {
    _actions = std::move(actions);
    show_actions();
}

void StatusLine::show_actions() {
    if (!_actions_row)
        return;
    auto* row = static_cast<QBoxLayout*>(_actions_row->layout());
    for (QPushButton* old : _actions_row->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        old->deleteLater();
    // The buttons are in the row's layout before its closing stretch.
    int at = 0;
    for (const StatusAction& action : _actions) {
        QPushButton* button = ui::button(_actions_row, action.label, action.run,
                                         {.pad_x = 12, .pad_y = 6, .font = ui::body_font(9, true)});
        button->setObjectName(action.name);
        row->insertWidget(at++, button);
    }
    _actions_row->setVisible(!_actions.empty());
}

void StatusLine::set(const QString& text, Tone tone) {
    _text = text;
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
