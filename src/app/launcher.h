#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "account/context.h"
#include "app/gate_view.h"
#include "app/progress_track.h"
#include "app/scheduler.h"
#include "app/shell_view.h"
#include "app/toaster.h"
#include "app/ui_post.h"
#include "servers/ui/server_card.h"

namespace quillmar {

class MainWindow;

// The composition root of the windowed launcher: owns the main window, the live state, the
// current sign-in and every screen. Screens and flows live in their own files; this class
// wires them and runs the start-up sequence.
class Launcher {
  public:
    struct Options {
        AppPaths paths{};
        TokenCrypter crypter{};
        std::shared_ptr<HttpSession> http{};  // nothing: make_http()
        std::string api_base{};               // empty: the build setting
        double delay_scale = 1.0;             // tests shrink the watchdog, toasts and animations
        std::chrono::milliseconds totp_limit = std::chrono::seconds(300);
    };

    explicit Launcher(Options options);
    ~Launcher();

    // Shows the window and runs the UI loop until the window is gone.
    int run();

    QWidget* root() const;
    Context& context() { return *_ctx; }

    // Gates (UI thread).
    void _clear_root();
    GateView* _gate_shell(const QString& eyebrow, const QString& title, const QString& introduction);
    void show_update_gate(const QString& title, const QString& introduction);
    void show_loading_gate();
    void show_login_gate();
    void show_connection_gate();
    void retry_session();

    // Shell (UI thread).
    void _open_launcher();
    void show_play();
    void show_settings();
    void restart_launcher();
    void _select_server(const ServerInfo& server);
    bool soft_reload_busy() const { return _soft_reload_busy; }
    QWidget* content() const;
    void set_status(const QString& message, const std::string& tone = "muted");
    // Any thread.
    void toast(const std::string& message, const std::string& tone = "ok",
               std::optional<int> ms = std::nullopt);

    // Sign-in (UI thread starts, workers finish).
    void _begin_session_check();
    void login_and_open();

    QString username;
    QString password;
    QString status = "Готов к запуску";

  private:
    void _continue_startup();
    void _restore_session(std::shared_ptr<Context> ctx, UiPost post, int generation);
    void _login_from_gate(std::shared_ptr<Context> ctx, UiPost post, std::chrono::milliseconds totp_limit,
                          std::string nick, std::string password);
    std::string _ask_totp_code(const UiPost& post, std::chrono::milliseconds limit);
    void _set_username_field(const QString& nick);
    void _build_user_badge();
    void _paint_card(ServerCard* card, const ServerInfo& server);
    void _start_load_servers();
    void _soft_reload_reauth();
    void _animate_update_track();
    void _apply_window_icon();
    void _on_close();

    std::shared_ptr<Context> _ctx;
    Scheduler _scheduler;
    std::chrono::milliseconds _totp_limit;
    std::unique_ptr<MainWindow> _root;
    UiPost _post;
    Toaster _toaster;

    std::unique_ptr<HeroCover> _hero_cover;
    std::vector<QPixmap> _mark_photos;
    QPointer<ProgressTrack> update_track;
    QPointer<QLineEdit> _username_entry;
    QPointer<QLineEdit> _password_entry;
    QPointer<ShellView> _shell;
    QPointer<QLabel> status_label;
    std::map<std::string, QImage> _card_pictures;
    bool _soft_reload_busy = false;
};

}  // namespace quillmar
