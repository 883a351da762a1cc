#include "app/sign_in_flow.h"

#include <QInputDialog>
#include <future>

#include "core/text.h"
#include "session/sign_in.h"
#include "ui/detached.h"
#include "ui/widget_kit.h"

namespace quillmar {

using namespace std::chrono_literals;

namespace {

constexpr int WATCHDOG_MS = 12000;

}  // namespace

SignInFlow::SignInFlow(FlowServices services, SignInScreens screens, std::chrono::milliseconds totp_limit)
    : _services(std::move(services)),
      _screens(std::move(screens)),
      _totp_limit(totp_limit),
      _reach(_services.post, *this) {
    _typed.username =
        QString::fromStdString(_services.ctx->state.with([](LauncherState& s) { return s.username; }));
}

void SignInFlow::begin_session_check() {
    if (token_to_check(*_services.ctx).empty()) {
        _screens.login();
        return;
    }
    const int generation = ++*_newest_check;
    _screens.loading();
    // Only a check that hasn't answered yet is overdue: an answer that already led to the login
    // gate must not be replaced by the connection gate while the player types.
    _watchdog =
        _services.scheduler.after(WATCHDOG_MS, _services.window, [reach = _reach.handle(), generation] {
            reach([generation](SignInFlow& flow) {
                if (*flow._newest_check == generation && flow._answered_check != generation)
                    flow._screens.connection();
            });
        });
    ++_checks;
    const auto reach = _reach.handle();
    ui::run_detached(
        "session check",
        [ctx = _services.ctx, newest = _newest_check, reach, generation] {
            reach([generation, answer = check_stored_session(*ctx, *newest, generation)](SignInFlow& flow) {
                flow.check_answered(generation, answer);
            });
        },
        [reach, generation] {
            reach([generation](SignInFlow& flow) {
                flow.check_answered(generation, CheckAnswer{SessionVerdict::unreachable, {}});
            });
        });
}

void SignInFlow::check_answered(int generation, const std::optional<CheckAnswer>& answer) {
    --_checks;
    if (!answer || *_newest_check != generation)
        return;
    _answered_check = generation;
    switch (answer->verdict) {
        case SessionVerdict::confirmed:
            signed_in(answer->nick);
            break;
        case SessionVerdict::rejected:
            _screens.login();
            break;
        case SessionVerdict::unreachable:
            _screens.connection();
            break;
    }
}

void SignInFlow::login() {
    const std::string nick = trim(_typed.username.toStdString());
    const std::string password = _typed.password.toStdString();
    // Enter in the password field while a login runs would start a second one.
    if (_login_busy)
        return;
    if (nick.empty() || password.empty()) {
        login_failed("Введите игровой ник и пароль.");
        return;
    }
    set_login_busy(true);
    const auto reach = _reach.handle();
    ui::run_detached(
        "login",
        [ctx = _services.ctx, reach, limit = _totp_limit, nick, password] {
            // The prompt opens on the UI thread; this worker waits for its answer, and gives up
            // when the player takes too long or the window goes.
            auto ask_code = [&] {
                auto answer = std::make_shared<std::promise<std::string>>();
                auto answered = answer->get_future();
                reach([answer](SignInFlow& flow) {
                    flow.show_totp_prompt([answer](std::string code) { answer->set_value(std::move(code)); });
                });
                if (answered.wait_for(limit) != std::future_status::ready)
                    return std::string();
                try {
                    return answered.get();
                } catch (const std::future_error&) {
                    return std::string();  // the window went away with the prompt
                }
            };
            try {
                const std::string server_nick = log_in(*ctx, nick, password, ask_code);
                reach([server_nick](SignInFlow& flow) {
                    flow.set_login_busy(false);
                    flow._typed.password.clear();
                    if (flow._password_field)
                        flow._password_field->clear();
                    flow.signed_in(server_nick);
                });
            } catch (const std::exception& error) {
                reach([message = std::string(error.what())](SignInFlow& flow) {
                    flow.set_login_busy(false);
                    flow.login_failed(message);
                });
            }
        },
        [reach] {
            reach([](SignInFlow& flow) {
                flow.set_login_busy(false);
                flow._screens.connection();
            });
        });
}

void SignInFlow::login_failed(const std::string& message) {
    _services.toast(message, Tone::err, std::nullopt);
    if (_form.failed)
        _form.failed(message);
}

void SignInFlow::set_login_busy(bool busy) {
    _login_busy = busy;
    if (_form.busy)
        _form.busy(busy);
}

void SignInFlow::show_totp_prompt(std::function<void(std::string)> answer) {
    auto* dialog = ui::input_box(_services.window, "Quillmar", "Код двухфакторной защиты (из приложения):");
    dialog->setObjectName("totp_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    QObject::connect(dialog, &QInputDialog::finished, dialog, [dialog, answer](int result) {
        answer(result == QDialog::Accepted ? trim(dialog->textValue().toStdString()) : "");
    });
    dialog->open();
}

void SignInFlow::signed_in(const std::string& nick) {
    set_username(QString::fromStdString(nick));
    _screens.signed_in();
}

void SignInFlow::set_username(const QString& nick) {
    _typed.username = nick;
    if (_username_field)
        _username_field->setText(nick);
}

void SignInFlow::bind_username_field(QLineEdit* field) {
    _username_field = field;
}

void SignInFlow::bind_password_field(QLineEdit* field) {
    _password_field = field;
}

void SignInFlow::soft_reload(bool shell_up) {
    if (_soft_reload_busy)
        return;
    if (!quillmar::signed_in(*_services.ctx) || !shell_up) {
        _services.status.set("Обновляем сессию…", Tone::ok);
        begin_session_check();
        return;
    }
    _soft_reload_busy = true;
    _services.status.set("Обновляем…", Tone::ok);
    _services.toast("Обновляем сессию и список серверов…", Tone::info, 1600);
    const auto reach = _reach.handle();
    ui::run_detached(
        "soft reload",
        [ctx = _services.ctx, reach] {
            reach([outcome = quillmar::soft_reload(*ctx)](SignInFlow& flow) {
                flow.soft_reload_done(outcome);
            });
        },
        // The button must come back whatever happened.
        [reach] { reach([](SignInFlow& flow) { flow._soft_reload_busy = false; }); });
}

void SignInFlow::soft_reload_done(const SoftReloadOutcome& outcome) {
    _soft_reload_busy = false;
    switch (outcome.kind) {
        case SoftReloadOutcome::Kind::reauth:
            sign_out(*_services.ctx);
            // A flush on a busy disk takes longer than a frame.
            ui::run_detached(
                "state save",
                [ctx = _services.ctx, saving = _services.ctx->state.expect_save()] { ctx->state.save(); });
            _services.toast("Сессия истекла — войди снова", Tone::warn, std::nullopt);
            begin_session_check();
            break;
        case SoftReloadOutcome::Kind::failure:
            _services.status.set(QString::fromStdString(outcome.message), Tone::err);
            _services.toast(outcome.message, Tone::err, std::nullopt);
            break;
        case SoftReloadOutcome::Kind::success:
            set_username(QString::fromStdString(outcome.username));
            _services.status.set("Готов к запуску", Tone::ok);
            _services.toast("Обновлено", Tone::ok, 1800);
            break;
    }
}

}  // namespace quillmar
