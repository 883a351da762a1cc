// The server dialog: selecting a server from its card, the figures worker, closing and entering.
#include <QPointer>

#include "app/launcher.h"
#include "app/main_window.h"
#include "provision/pack_sync.h"
#include "servers/server_stats.h"
#include "ui/detached.h"

namespace quillmar {

void Launcher::select_server(const ServerInfo& server) {
    close_server_dialog();
    _ctx->servers.select(server);
    if (auto id = server.find("id"); id != server.end() && !id->is_null()) {
        _ctx->state.with([&](LauncherState& s) { s["selected_server_id"] = *id; });
        // A flush on a busy disk takes longer than a frame.
        ui::run_detached("state save", [ctx = _ctx] { ctx->state.save(); });
    }
    if (!content())
        return;

    auto* dialog =
        new ServerDialog(_root.get(), server,
                         {.close = [this] { close_server_dialog(); }, .enter = [this] { enter_server(); }});
    _server_modal = dialog;
    prepare_dialog_picture();
    if (_dialog_picture)
        dialog->show_picture(*_dialog_picture);
    dialog->open();

    // The figures land only on this dialog, and only while it is still there.
    QPointer<ServerDialog> target(dialog);
    ui::run_detached("server figures", [ctx = _ctx, post = _post, target] {
        const ServerStats stats = load_stats(*ctx->http, ctx->api_base, [&ctx] {
            // The metadata is shared with the play pipeline through its two-minute cache.
            const auto meta = fetch_pack_meta(*ctx);
            return meta->bootstrap ? meta->bootstrap->url : std::string();
        });
        post([target, stats] {
            if (target && !target->dismissed())
                target->show_stats(stats);
        });
    });
}

// Decoding and scaling the strip's picture would hold the UI loop for tens of milliseconds when
// the first dialog opens: it is made on the pool then, and the dialog gets it when it comes.
void Launcher::prepare_dialog_picture() {
    if (_dialog_picture_asked)
        return;
    _dialog_picture_asked = true;
    ui::run_pooled(_pictures, "dialog picture", [this, post = _post] {
        auto picture = dialog_picture();
        if (!picture)
            return;
        post([this, picture = *picture] {
            _dialog_picture = picture;
            if (_server_modal && !_server_modal->dismissed())
                _server_modal->show_picture(picture);
        });
    });
}

void Launcher::close_server_dialog() {
    if (_server_modal)
        _server_modal->dismiss();
    _server_modal = nullptr;
    if (_servers_waiting) {
        _servers_waiting = false;
        if (_shell && _shell->screen() == "play")
            show_play();
    }
}

void Launcher::enter_server() {
    close_server_dialog();
    play();
}

}  // namespace quillmar
