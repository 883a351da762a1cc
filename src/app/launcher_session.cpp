// Session restore at start-up and the login with its two-factor step.
#include <QInputDialog>
#include <future>

#include "account/session_api.h"
#include "app/launcher.h"
#include "app/main_window.h"
#include "core/text.h"
#include "core/user_error.h"
#include "ui/detached.h"

namespace quillmar {

using namespace std::chrono_literals;

namespace {
constexpr int WATCHDOG_MS = 12000;
}

void Launcher::begin_session_check() {
    const std::string token = trim(_ctx->auth_token());
    if (token.empty()) {
        _ctx->state.with([](LauncherState& s) { s["auth_token"] = ""; });
        show_login_gate();
        return;
    }
    _ctx->state.with([&](LauncherState& s) { s["auth_token"] = token; });
    const int generation = ++_ctx->session_check_gen;
    show_loading_gate();
    // Only a check that hasn't answered yet is overdue: an answer that already led to the login
    // gate must not be replaced by the connection gate while the player types.
    _scheduler.after(WATCHDOG_MS, _root.get(), [this, generation] {
        if (_ctx->session_check_gen == generation && _ctx->session_answered_gen != generation && !content())
            show_connection_gate();
    });
    ui::run_detached(
        "session check",
        [this, ctx = _ctx, post = _post, generation] { restore_session(ctx, post, generation); },
        [this, post = _post] { post([this] { show_connection_gate(); }); });
}

// Workers touch the Launcher only inside posts, which are dropped once the window is gone;
// everything else they use they hold themselves.
void Launcher::restore_session(std::shared_ptr<Context> ctx, UiPost post, int generation) {
    const auto [token, device_id] = ctx->state.with([](LauncherState& s) {
        return std::pair{s.value("auth_token", std::string()), s.value("device_id", std::string())};
    });
    SessionCheck check = check_session(*ctx->http, ctx->api_base, token, device_id, {4s, 8s});
    if (ctx->session_check_gen != generation)
        return;

    auto ui_call = [post, ctx, generation](std::function<void()> action) {
        post([ctx, generation, action = std::move(action)] {
            if (ctx->session_check_gen != generation)
                return;
            ctx->session_answered_gen = generation;
            action();
        });
    };
    switch (check.verdict) {
        case SessionVerdict::confirmed: {
            std::string nick = check.reply["username"].get<std::string>();
            ctx->state.update([&](LauncherState& s) {
                s["username"] = nick;
                store_avatar_meta(s, check.reply);
            });
            ctx->authenticated = true;
            ui_call([this, nick] {
                set_username_field(QString::fromStdString(nick));
                open_launcher();
            });
            break;
        }
        case SessionVerdict::rejected:
            ctx->state.update([](LauncherState& s) { s.erase("auth_token"); });
            ctx->authenticated = false;
            ui_call([this] { show_login_gate(); });
            break;
        case SessionVerdict::unreachable:
            ui_call([this] { show_connection_gate(); });
            break;
    }
}

void Launcher::login_and_open() {
    std::string nick = trim(username.toStdString());
    std::string typed_password = password.toStdString();
    if (nick.empty() || typed_password.empty()) {
        toast("Введите игровой ник и пароль.", Tone::err);
        return;
    }
    ui::run_detached(
        "login",
        [this, ctx = _ctx, post = _post, limit = _totp_limit, nick, typed_password] {
            login_from_gate(ctx, post, limit, nick, typed_password);
        },
        [this, post = _post] { post([this] { show_connection_gate(); }); });
}

void Launcher::login_from_gate(std::shared_ptr<Context> ctx, UiPost post,
                               std::chrono::milliseconds totp_limit, std::string nick,
                               std::string typed_password) {
    try {
        const std::string device_id =
            ctx->state.with([](LauncherState& s) { return s.value("device_id", std::string()); });
        Json reply = perform_login(*ctx->http, ctx->api_base, nick, typed_password, device_id,
                                   [&] { return ask_totp_code(post, totp_limit); });
        const std::string server_nick = reply["username"].get<std::string>();
        ctx->state.update([&](LauncherState& s) {
            s["auth_token"] = reply["token"];
            s["username"] = server_nick;
            store_avatar_meta(s, reply);
        });
        ctx->authenticated = true;
        post([this, server_nick] {
            set_username_field(QString::fromStdString(server_nick));
            password.clear();
            if (_password_entry)
                _password_entry->clear();
            open_launcher();
        });
    } catch (const std::exception& error) {
        post([this, message = std::string(error.what())] { toast(message, Tone::err); });
    }
}

std::string Launcher::ask_totp_code(const UiPost& post, std::chrono::milliseconds limit) {
    auto answer = std::make_shared<std::promise<std::string>>();
    auto answered = answer->get_future();
    post([this, answer] {
        auto* dialog = new QInputDialog(_root.get());
        dialog->setObjectName("totp_dialog");
        dialog->setWindowTitle("Quillmar");
        dialog->setLabelText("Код двухфакторной защиты (из приложения):");
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(true);
        QObject::connect(dialog, &QInputDialog::finished, dialog, [dialog, answer](int result) {
            answer->set_value(result == QDialog::Accepted ? trim(dialog->textValue().toStdString()) : "");
        });
        dialog->open();
    });
    if (answered.wait_for(limit) != std::future_status::ready)
        return "";
    try {
        return answered.get();
    } catch (const std::future_error&) {
        return "";  // the window went away with the dialog
    }
}

void Launcher::set_username_field(const QString& nick) {
    username = nick;
    if (_username_entry)
        _username_entry->setText(nick);
}

}  // namespace quillmar
