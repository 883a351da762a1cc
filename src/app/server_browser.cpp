#include "app/server_browser.h"

#include <QFileInfo>
#include <QLayout>

#include "core/paths.h"
#include "core/text.h"
#include "net/request_error.h"
#include "servers/card_art.h"
#include "servers/server_stats.h"
#include "servers/ui/play_screen.h"
#include "session/server_list.h"
#include "session/step_setups.h"
#include "ui/detached.h"
#include "ui/resources.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> find_asset(const std::string& name) {
    QString path = resource_path(QString::fromStdString("assets/" + name));
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return u8path(path.toStdString());
}

}  // namespace

ServerBrowser::ServerBrowser(FlowServices services, Hooks hooks)
    : _services(std::move(services)), _hooks(std::move(hooks)), _reach(_services.post, *this) {}

void ServerBrowser::show(ShellView& shell) {
    _shell = &shell;
    shell.clear_content();
    shell.nav_state("play");
    // This build shows the newest list: a list waiting for the dialog needs no build of its own.
    _servers_waiting = false;
    close_dialog();
    const ServerList servers = _services.ctx->servers.servers();
    auto* screen = new PlayScreen(shell.content(), servers, [this](const ServerInfo& server) {
        if (!_dialog)
            select_server(server);
    });
    shell.content()->layout()->addWidget(screen);
    _services.status.attach(screen->status_area());
    if (_hooks.screen_built)
        _hooks.screen_built();
    if (servers.empty()) {
        load_servers();
        return;
    }
    for (ServerCard* card : screen->cards())
        paint_card(card, servers[static_cast<size_t>(card->property("position").toInt())]);
}

// A card shows its gradient at once; the banner or built-in picture is composed on a worker and
// kept in memory, so later rebuilds of the screen show it straight away.
void ServerBrowser::paint_card(ServerCard* card, const ServerInfo& server) {
    const int position = card->property("position").toInt();
    const CardSize size = card->card_size();
    // In the pixels of the screen the card shows on: a 1× picture blurs when scaled up.
    const qreal ratio = card->devicePixelRatioF();
    // The name is part of the key: a renamed server gets its built-in picture made again.
    const std::string key = banner_cache_key(server) + "|" + string_member(server, "name") + "|" +
                            std::to_string(size.width) + "|" + std::to_string(position) + "|" +
                            std::to_string(ratio);
    if (auto cached = _card_pictures.find(key); cached != _card_pictures.end()) {
        card->set_picture(cached->second);
        return;
    }
    card->set_picture(card_picture({}, size, position, ratio));
    auto [job, first] = _card_jobs.try_emplace(key);
    job->second.emplace_back(card);
    if (!first)
        return;  // under way for an earlier build of the screen
    const auto reach = _reach.handle();
    // Should the worker fail, the cards keep the gradient they already show.
    ui::run_pooled(
        _services.pictures, "card picture",
        [reach, ctx = _services.ctx, server, size, position, ratio, key] {
            std::vector<fs::path> sources;
            const auto banner = fetch_banner(*ctx->http, ctx->api_base, ctx->paths.avatar_cache_dir, server);
            if (banner)
                sources.push_back(*banner);
            if (auto themed = themed_file(string_member(server, "name"), find_asset))
                sources.push_back(*themed);
            QImage picture = card_picture(sources, size, position, ratio);
            // A stand-in for a banner that didn't come is not kept: the next build asks again.
            const bool keep = banner || trim(string_member(server, "banner_url")).empty();
            reach([picture, key, keep](ServerBrowser& browser) {
                if (keep)
                    browser._card_pictures[key] = picture;
                for (const auto& target : browser.take_card_job(key))
                    if (target)
                        target->set_picture(picture);
            });
        },
        [reach, key] { reach([key](ServerBrowser& browser) { browser.take_card_job(key); }); });
}

void ServerBrowser::ratio_changed() {
    if (_dialog && !_dialog->dismissed())
        prepare_dialog_picture(_dialog->devicePixelRatioF());
    if (!_shell || _shell->screen() != "play" || !_shell->content())
        return;
    auto* screen = _shell->content()->findChild<PlayScreen*>();
    if (!screen)
        return;
    const ServerList servers = _services.ctx->servers.servers();
    for (ServerCard* card : screen->cards()) {
        const auto position = static_cast<size_t>(card->property("position").toInt());
        if (position < servers.size())
            paint_card(card, servers[position]);
    }
}

std::vector<QPointer<ServerCard>> ServerBrowser::take_card_job(const std::string& key) {
    std::vector<QPointer<ServerCard>> waiting;
    if (auto job = _card_jobs.find(key); job != _card_jobs.end()) {
        waiting = std::move(job->second);
        _card_jobs.erase(job);
    }
    return waiting;
}

void ServerBrowser::load_servers() {
    ++_loads;
    const auto reach = _reach.handle();
    ui::run_detached(
        "server list",
        [reach, ctx = _services.ctx] {
            bool arrived = false;
            try {
                refresh_servers(*ctx);
                arrived = !ctx->servers.servers().empty();
            } catch (const RequestError&) {
                // the screen keeps what it shows; opening it again tries again
            }
            reach([arrived](ServerBrowser& browser) { browser.load_done(arrived); });
        },
        [reach] { reach([](ServerBrowser& browser) { browser.load_done(false); }); });
}

// The list shows on the play screen; a player on another screen stays there.
void ServerBrowser::load_done(bool arrived) {
    --_loads;
    if (!arrived || !_shell || _shell->screen() != "play")
        return;
    // Rebuilding would close an open dialog: the list waits for it to close.
    if (_dialog)
        _servers_waiting = true;
    else
        show(*_shell);
}

void ServerBrowser::select_server(const ServerInfo& server) {
    close_dialog();
    Context& ctx = *_services.ctx;
    ctx.servers.select(server);
    if (auto id = server.find("id"); id != server.end() && !id->is_null()) {
        ctx.state.with([&](LauncherState& s) { s.selected_server_id = *id; });
        // A flush on a busy disk takes longer than a frame.
        ui::run_detached("state save",
                         [ctx = _services.ctx, saving = ctx.state.expect_save()] { ctx->state.save(); });
    }
    if (!_shell || !_shell->content())
        return;

    auto* dialog = new ServerDialog(_services.window, server,
                                    {.close = [this] { close_dialog(); },
                                     .enter =
                                         [this] {
                                             close_dialog();
                                             if (_hooks.enter)
                                                 _hooks.enter();
                                         }});
    _dialog = dialog;
    const qreal ratio = dialog->devicePixelRatioF();
    prepare_dialog_picture(ratio);
    if (_dialog_picture && _dialog_picture->devicePixelRatio() == ratio)
        dialog->show_picture(*_dialog_picture);
    dialog->open();

    // The figures land only on this dialog, and only while it is still there.
    const int serial = ++_dialog_serial;
    ++_figures;
    const auto reach = _reach.handle();
    ui::run_detached(
        "server figures",
        [ctx = _services.ctx, reach, serial] {
            const ServerStats stats = load_stats(*ctx->http, ctx->api_base, [&ctx] {
                // The metadata is shared with the play pipeline through its two-minute cache.
                const auto meta = fetch_pack_meta(*ctx);
                return meta->bootstrap ? meta->bootstrap->url : std::string();
            });
            reach([serial, stats](ServerBrowser& browser) {
                --browser._figures;
                if (browser._dialog && browser._dialog_serial == serial && !browser._dialog->dismissed())
                    browser._dialog->show_stats(stats);
            });
        },
        [reach] { reach([](ServerBrowser& browser) { --browser._figures; }); });
}

// Decoding and scaling the strip's picture would hold the UI loop for tens of milliseconds when
// the first dialog opens: it is made on the pool then, and the dialog gets it when it comes.
void ServerBrowser::prepare_dialog_picture(qreal ratio) {
    if (_dialog_picture_ratio == ratio)
        return;
    _dialog_picture_ratio = ratio;
    ui::run_pooled(_services.pictures, "dialog picture", [reach = _reach.handle(), ratio] {
        auto picture = dialog_picture(ratio);
        if (!picture)
            return;
        reach([picture = *picture, ratio](ServerBrowser& browser) {
            if (browser._dialog_picture_ratio != ratio)
                return;  // the window has moved to another screen meanwhile
            browser._dialog_picture = picture;
            if (browser._dialog && !browser._dialog->dismissed())
                browser._dialog->show_picture(picture);
        });
    });
}

void ServerBrowser::close_dialog() {
    if (_dialog)
        _dialog->dismiss();
    _dialog = nullptr;
    if (_servers_waiting) {
        _servers_waiting = false;
        if (_shell && _shell->screen() == "play")
            show(*_shell);
    }
}

}  // namespace quillmar
