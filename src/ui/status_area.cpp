#include "ui/status_area.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/widget_kit.h"

namespace quillmar {

StatusArea::StatusArea(QWidget* parent) : QWidget(parent) {
    setObjectName("status_area");
    // A long report wraps onto more lines: the screen gives up its spare room before any of them.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _label = ui::label(
        this, "",
        {.background = theme::BG, .foreground = theme::MUTED, .font = ui::body_font(9), .wrap_px = WIDTH});
    _label->setObjectName("status_label");
    column->addWidget(_label);
    column->addSpacing(6);
    _bar = new StepBar(this);
    _bar->setMaximumWidth(WIDTH);
    _bar->hide();
    column->addWidget(_bar);
    // Clicked only on purpose: a button that took the focus would answer the next Enter.
    _actions = new QWidget(this);
    _actions->setObjectName("status_actions");
    auto* row = new QHBoxLayout(_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _cancel = ui::button(_actions, "Отмена", {},
                         {.background = theme::FIELD, .foreground = theme::TEXT, .pad_x = 14, .pad_y = 6});
    _cancel->setObjectName("cancel_button");
    _cancel->setFocusPolicy(Qt::NoFocus);
    _cancel->hide();
    row->addWidget(_cancel);
    row->addStretch(1);
    column->addSpacing(8);
    column->addWidget(_actions);
}

}  // namespace quillmar
