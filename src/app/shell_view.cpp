#include "app/shell_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/constants.h"
#include "ui/widget_kit.h"

namespace quillmar {

using ui::body_font;

namespace {

QWidget* strip(QWidget* parent, int height, std::string_view colour, const char* name) {
    auto* line = new QWidget(parent);
    line->setObjectName(name);
    line->setFixedHeight(height);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QString("#%1 { background: %2; }").arg(name, ui::text(colour)));
    return line;
}

ui::ButtonOptions nav_options(std::string_view foreground) {
    return {.background = theme::NAV_IDLE,
            .foreground = foreground,
            .pad_x = 16,
            .pad_y = 7,
            .font = body_font(9, true)};
}

}  // namespace

ShellView::ShellView(QWidget* parent, const ShellActions& actions, std::vector<QPixmap>& mark_photos)
    : QWidget(parent), _mark_photos(mark_photos) {
    setObjectName("shell");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top_bar = strip(this, 62, theme::TOPBAR, "top_bar");
    auto* bar = new QHBoxLayout(top_bar);
    bar->setContentsMargins(22, 0, 18, 0);
    bar->setSpacing(0);
    _mark = ui::brand_mark(top_bar, 30, theme::TOPBAR, mark_photos);
    bar->addWidget(_mark);
    bar->addSpacing(10);
    auto* brand_first =
        ui::label(top_bar, "Quil", {.background = theme::TOPBAR, .font = ui::display_font(15)});
    auto* brand_last = ui::label(
        top_bar, "lmar",
        {.background = theme::TOPBAR, .foreground = theme::GREEN_LIGHT, .font = ui::display_font(15)});
    bar->addWidget(brand_first);
    bar->addWidget(brand_last);
    bar->addSpacing(28);

    auto* nav = new QFrame(top_bar);
    nav->setObjectName("nav");
    nav->setStyleSheet(QString("#nav { background: %1; border: 1px solid %2; }")
                           .arg(ui::text(theme::NAV_IDLE), ui::text(theme::LINE)));
    auto* nav_row = new QHBoxLayout(nav);
    nav_row->setContentsMargins(4, 3, 4, 3);
    nav_row->setSpacing(2);
    _nav_play = ui::button(nav, "Играть", actions.show_play, nav_options(theme::TEXT));
    _nav_play->setObjectName("nav_play");
    _nav_settings = ui::button(nav, "Параметры", actions.show_settings, nav_options(theme::MUTED));
    _nav_settings->setObjectName("nav_settings");
    nav_row->addWidget(_nav_play);
    nav_row->addWidget(_nav_settings);
    bar->addWidget(nav, 0, Qt::AlignVCenter);
    bar->addStretch(1);

    auto* version = ui::label(top_bar, "v" + ui::text(LAUNCHER_VERSION),
                              {.background = theme::TOPBAR, .foreground = "#5a727c", .font = body_font(8)});
    version->setObjectName("version_label");
    bar->addWidget(version);
    bar->addSpacing(10);
    auto* reload = ui::button(top_bar, "↻", actions.reload,
                              {.background = theme::FIELD,
                               .foreground = theme::MUTED,
                               .pad_x = 11,
                               .pad_y = 7,
                               .font = body_font(11, true)});
    reload->setObjectName("reload_button");
    reload->setAccessibleName("Перезапустить лаунчер");
    reload->setAccessibleDescription("Заново проверяет вход и загружает список серверов");
    bar->addWidget(reload, 0, Qt::AlignVCenter);
    bar->addSpacing(16);
    _badge_slot = new QWidget(top_bar);
    _badge_slot->setObjectName("badge_slot");
    new QHBoxLayout(_badge_slot);
    _badge_slot->layout()->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(_badge_slot, 0, Qt::AlignVCenter);

    column->addWidget(top_bar);
    column->addWidget(strip(this, 2, theme::GREEN, "accent_line"));
    column->addWidget(strip(this, 1, theme::LINE, "hair_line"));
    _banner_slot = strip(this, 1, theme::BG, "banner_slot");
    column->addWidget(_banner_slot);
    _content = strip(this, 0, theme::BG, "content");
    _content->setMinimumHeight(0);
    _content->setMaximumHeight(QWIDGETSIZE_MAX);
    new QVBoxLayout(_content);
    _content->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_content, 1);
}

void ShellView::nav_state(const std::string& screen) {
    _screen = screen;
    auto style = [](QPushButton* item, bool active, std::string_view idle_text) {
        ui::ButtonColors colors =
            active ? ui::ButtonColors{std::string(theme::NAV_ACTIVE), std::string(theme::GREEN_LIGHT),
                                      std::string(theme::NAV_ACTIVE), std::string(theme::GREEN_LIGHT)}
                   : ui::ButtonColors{std::string(theme::NAV_IDLE), std::string(idle_text), "#122028",
                                      std::string(idle_text)};
        item->setStyleSheet(ui::button_style(colors, 16, 7));
        item->setProperty("active", active);
    };
    style(_nav_play, screen == "play", theme::TEXT);
    style(_nav_settings, screen == "settings", theme::MUTED);
}

void ShellView::clear_content() {
    for (QWidget* child : _content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
}

void ShellView::refresh_update_banner() {
    for (QWidget* child : _banner_slot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    _banner_slot->setFixedHeight(1);
}

void ShellView::remake_mark() {
    QWidget* bar = _mark->parentWidget();
    QWidget* mark = ui::brand_mark(bar, 30, theme::TOPBAR, _mark_photos);
    delete bar->layout()->replaceWidget(_mark, mark);
    delete _mark;
    _mark = mark;
}

}  // namespace quillmar
