#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/flow_services.h"
#include "session/sign_in.h"
#include "ui/owner_post.h"

namespace quillmar {

// Where the sign-in sends the window.
struct SignInScreens {
    std::function<void()> loading;     // a check is under way
    std::function<void()> login;       // the player has to sign in
    std::function<void()> connection;  // the server couldn't be asked
    std::function<void()> signed_in;   // the shell
};

// Signing in: the session check at start-up, the login with its two-factor prompt, and the
// soft reload behind "↻". Every check carries a generation; only the newest one's answer counts.
class SignInFlow {
  public:
    // What the login gate's fields edit.
    struct Typed {
        QString username;
        QString password;
    };

    SignInFlow(FlowServices services, SignInScreens screens, std::chrono::milliseconds totp_limit);

    void begin_session_check();
    // The login gate's "Войти и играть" with what is typed.
    void login();
    // "↻": `shell_up` says whether the shell is on screen to stay there.
    void soft_reload(bool shell_up);
    bool soft_reload_busy() const { return _soft_reload_busy; }
    // A check is still to answer.
    bool checking() const { return _checks > 0; }
    // The newest check's watchdog is still to run.
    bool watchdog_pending() const { return _watchdog; }

    // What the login gate shows of a login: busy while the request runs, then why it failed.
    struct LoginForm {
        std::function<void(bool)> busy;
        std::function<void(const std::string&)> failed;
    };

    Typed& typed() { return _typed; }
    void bind_login_form(LoginForm form) { _form = std::move(form); }
    bool login_busy() const { return _login_busy; }
    // A new login gate's field, filled again when the server writes the nick its own way.
    void bind_username_field(QLineEdit* field);
    void bind_password_field(QLineEdit* field);

  private:
    void check_answered(int generation, const std::optional<CheckAnswer>& answer);
    void signed_in(const std::string& nick);
    void show_totp_prompt(std::function<void(std::string)> answer);
    void soft_reload_done(const SoftReloadOutcome& outcome);
    void set_username(const QString& nick);
    void login_failed(const std::string& message);
    void set_login_busy(bool busy);

    FlowServices _services;
    SignInScreens _screens;
    std::chrono::milliseconds _totp_limit;
    Typed _typed;
    QPointer<QLineEdit> _username_field;
    QPointer<QLineEdit> _password_field;
    LoginForm _form;
    bool _login_busy = false;
    bool _soft_reload_busy = false;
    // The newest check's generation, read by the checks' workers to drop a stale answer
    // before it touches the state; the newest one that has answered, on the UI thread.
    std::shared_ptr<std::atomic<int>> _newest_check = std::make_shared<std::atomic<int>>(0);
    int _answered_check = 0;
    int _checks = 0;  // under way, answered or not
    Scheduler::Handle _watchdog;
    Reachable<SignInFlow> _reach;
};

}  // namespace quillmar
