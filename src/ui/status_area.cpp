#include "ui/status_area.h"

#include <QVBoxLayout>

#include "ui/widget_kit.h"

namespace quillmar {

StatusArea::StatusArea(QWidget* parent) : QWidget(parent) {
    setObjectName("status_area");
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
    _cancel = ui::button(this, "Отмена", {},
                         {.background = theme::FIELD, .foreground = theme::TEXT, .pad_x = 14, .pad_y = 6});
    _cancel->setObjectName("cancel_button");
    _cancel->setFocusPolicy(Qt::NoFocus);
    _cancel->hide();
    column->addSpacing(8);
    column->addWidget(_cancel, 0, Qt::AlignLeft);
}

}  // namespace quillmar
