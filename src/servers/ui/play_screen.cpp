#include "servers/ui/play_screen.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "ui/widget_kit.h"

namespace quillmar {

using ui::body_font;
using ui::label;

PlayScreen::PlayScreen(QWidget* parent, const ServerList& servers,
                       const std::function<void(const ServerInfo&)>& on_select)
    : QWidget(parent) {
    setObjectName("play_screen");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 22, 32, 22);
    column->setSpacing(0);
    column->addWidget(
        label(this, "МИРЫ",
              {.background = theme::BG, .foreground = theme::GREEN_LIGHT, .font = body_font(9, true)}));
    column->addSpacing(4);
    column->addWidget(label(this, "Выбирайте сервер и начинайте игру!",
                            {.background = theme::BG, .font = ui::display_font(22)}));
    column->addSpacing(4);
    column->addWidget(label(this, "Нажми на карточку — откроется окно с версией сборки и входом.",
                            {.background = theme::BG, .foreground = theme::MUTED, .font = body_font(10)}));
    column->addSpacing(18);

    if (servers.empty()) {
        auto* loading = label(this, "Загружаем список…",
                              {.background = theme::BG, .foreground = theme::MUTED, .font = body_font(10)});
        loading->setObjectName("servers_loading");
        column->addWidget(loading);
    } else {
        auto* grid_holder = new QWidget(this);
        auto* grid = new QGridLayout(grid_holder);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        const int columns = servers.size() == 1 ? 1 : 2;
        const CardSize size = columns == 1 ? WIDE_CARD : NARROW_CARD;
        for (int i = 0; i < static_cast<int>(servers.size()); ++i) {
            auto* cell = new QWidget(grid_holder);
            auto* cell_layout = new QVBoxLayout(cell);
            cell_layout->setContentsMargins(12, 10 + 6, 12, 10 + 6);
            const ServerInfo server = servers[static_cast<size_t>(i)];
            auto* card = new ServerCard(cell, server, size, [on_select, server] { on_select(server); });
            card->setProperty("position", i);
            card->set_columns(columns);
            card->set_on_arrow([this, i](int step) {
                const int next = i + step;
                if (next >= 0 && next < static_cast<int>(_cards.size()))
                    _cards[static_cast<size_t>(next)]->setFocus(Qt::TabFocusReason);
            });
            cell_layout->addWidget(card, 0, Qt::AlignCenter);
            grid->addWidget(cell, i / columns, i % columns);
            _cards.push_back(card);
        }
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        column->addWidget(grid_holder);
    }

    column->addSpacing(10);
    _status = new StatusArea(this);
    column->addWidget(_status);
    column->addStretch(1);
}

}  // namespace quillmar
