// The play screen, the server list load, the user badge and the soft reload behind "↻".
#include <QFileInfo>
#include <QPointer>

#include "account/avatar_cache.h"
#include "account/soft_reload.h"
#include "account/ui/user_badge.h"
#include "app/launcher.h"
#include "app/main_window.h"
#include "core/imaging.h"
#include "core/paths.h"
#include "core/text.h"
#include "net/request_error.h"
#include "servers/ui/play_screen.h"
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

void Launcher::build_user_badge() {
    if (!_shell)
        return;
    const std::string name = _ctx->state.with([](LauncherState& s) { return string_member(s, "username"); });
    auto* badge = new UserBadge(_shell->badge_slot(), QString::fromStdString(name));
    _shell->badge_slot()->layout()->addWidget(badge);
    QPointer<UserBadge> target(badge);
    ui::run_pooled(_pictures, "avatar", [ctx = _ctx, post = _post, target] {
        auto path = cached_avatar_path(*ctx);
        if (!path)
            return;
        post([target, path = *path] {
            if (!target)
                return;
            if (auto picture = imaging::read_image(path))
                target->show_avatar(*picture);
        });
    });
}

void Launcher::show_play() {
    if (!_shell)
        return;
    _shell->clear_content();
    _shell->nav_state("play");
    close_server_dialog();
    const ServerList servers = _ctx->servers.servers();
    auto* screen = new PlayScreen(_shell->content(), servers, [this](const ServerInfo& server) {
        if (!_server_modal)
            select_server(server);
    });
    _shell->content()->layout()->addWidget(screen);
    status_label = screen->status_label();
    step_bar = screen->step_bar();
    set_status(status, Tone::muted);
    show_progress(true);
    if (servers.empty()) {
        start_load_servers();
        return;
    }
    for (ServerCard* card : screen->cards())
        paint_card(card, servers[static_cast<size_t>(card->property("position").toInt())]);
}

// A card shows its gradient at once; the banner or built-in picture is composed on a worker and
// kept in memory, so later rebuilds of the screen show it straight away.
void Launcher::paint_card(ServerCard* card, const ServerInfo& server) {
    const int position = card->property("position").toInt();
    const CardSize size = card->card_size();
    // The name is part of the key: a renamed server gets its built-in picture made again.
    const std::string key = banner_cache_key(server) + "|" + string_member(server, "name") + "|" +
                            std::to_string(size.width) + "|" + std::to_string(position);
    if (auto cached = _card_pictures.find(key); cached != _card_pictures.end()) {
        card->set_picture(cached->second);
        return;
    }
    card->set_picture(card_picture({}, size, position));
    auto [job, first] = _card_jobs.try_emplace(key);
    job->second.emplace_back(card);
    if (!first)
        return;  // under way for an earlier build of the screen
    // Should the worker fail, the cards keep the gradient they already show.
    ui::run_pooled(
        _pictures, "card picture",
        [this, ctx = _ctx, post = _post, server, size, position, key] {
            std::vector<fs::path> sources;
            const auto banner = fetch_banner(*ctx->http, ctx->api_base, ctx->paths.avatar_cache_dir, server);
            if (banner)
                sources.push_back(*banner);
            if (auto themed = themed_file(string_member(server, "name"), find_asset))
                sources.push_back(*themed);
            QImage picture = card_picture(sources, size, position);
            // A stand-in for a banner that didn't come is not kept: the next build asks again.
            const bool keep = banner || trim(string_member(server, "banner_url")).empty();
            post([this, picture, key, keep] {
                if (keep)
                    _card_pictures[key] = picture;
                for (const auto& target : take_card_job(key))
                    if (target)
                        target->set_picture(picture);
            });
        },
        [this, post = _post, key] { post([this, key] { take_card_job(key); }); });
}

std::vector<QPointer<ServerCard>> Launcher::take_card_job(const std::string& key) {
    std::vector<QPointer<ServerCard>> waiting;
    if (auto job = _card_jobs.find(key); job != _card_jobs.end()) {
        waiting = std::move(job->second);
        _card_jobs.erase(job);
    }
    return waiting;
}

void Launcher::start_load_servers() {
    ui::run_detached("server list", [this, ctx = _ctx, post = _post] {
        try {
            refresh_servers(*ctx);
        } catch (const RequestError&) {
            return;  // the screen keeps what it shows; opening it again tries again
        }
        // The list shows on the play screen; a player on another screen stays there.
        if (!ctx->servers.servers().empty())
            post([this] {
                if (!_shell || _shell->screen() != "play")
                    return;
                // Rebuilding would close an open server dialog: the list waits for it to close.
                if (_server_modal)
                    _servers_waiting = true;
                else
                    show_play();
            });
    });
}

void Launcher::soft_reload() {
    if (_soft_reload_busy)
        return;
    const std::string token = trim(_ctx->auth_token());
    if (token.empty() || !_ctx->authenticated || !_shell) {
        set_status("Обновляем сессию…", Tone::ok);
        begin_session_check();
        return;
    }
    _soft_reload_busy = true;
    set_status("Обновляем…", Tone::ok);
    toast("Обновляем сессию и список серверов…", Tone::info, 1600);
    ui::run_detached(
        "soft reload",
        [this, ctx = _ctx, post = _post] {
            SoftReloadOutcome outcome = soft_reload_worker(*ctx);
            post([this, outcome] {
                _soft_reload_busy = false;
                switch (outcome.kind) {
                    case SoftReloadOutcome::Kind::reauth:
                        soft_reload_reauth();
                        break;
                    case SoftReloadOutcome::Kind::failure:
                        set_status(QString::fromStdString(outcome.message), Tone::err);
                        toast(outcome.message, Tone::err);
                        break;
                    case SoftReloadOutcome::Kind::success:
                        set_username_field(QString::fromStdString(outcome.username));
                        set_status("Готов к запуску", Tone::ok);
                        toast("Обновлено", Tone::ok, 1800);
                        break;
                }
            });
        },
        // The button must come back whatever happened.
        [this, post = _post] { post([this] { _soft_reload_busy = false; }); });
}

void Launcher::soft_reload_reauth() {
    _soft_reload_busy = false;
    _ctx->state.update([](LauncherState& s) { s.erase("auth_token"); });
    _ctx->authenticated = false;
    toast("Сессия истекла — войди снова", Tone::warn);
    begin_session_check();
}

}  // namespace quillmar
