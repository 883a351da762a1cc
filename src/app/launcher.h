#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "account/ui/user_badge.h"
#include "app/cancel_key.h"
#include "app/gates.h"
#include "app/hero_cover.h"
#include "app/main_window.h"
#include "app/play_flow.h"
#include "app/repair_flow.h"
#include "app/server_browser.h"
#include "app/settings_flow.h"
#include "app/shell_view.h"
#include "app/sign_in_flow.h"
#include "app/status_line.h"
#include "app/support_flow.h"
#include "app/toaster.h"
#include "core/worker_pool.h"
#include "launch/play_setup.h"
#include "platform/platform.h"
#include "session/context.h"
#include "ui/owner_post.h"
#include "ui/scheduler.h"
#include "ui/ui_post.h"

namespace quillmar {

// The composition root of the windowed launcher: the window, the gates and the shell, and the
// wiring between the flows (sign-in, the server browser, play, settings), which own their state.
class Launcher {
  public:
    struct Options {
        AppPaths paths{};
        TokenCrypter crypter{};
        std::shared_ptr<HttpSession> http{};  // nothing: make_http()
        std::string api_base{};               // empty: the build setting
        double delay_scale = 1.0;             // tests shrink the watchdog, toasts and animations
        std::chrono::milliseconds totp_limit = std::chrono::seconds(300);
        std::optional<PlaySources> play_sources{};  // nothing: the build settings
    };

    explicit Launcher(Options options);
    // Saves still under way reach the disk first.
    ~Launcher();

    // Shows the window and runs the UI loop until the window is gone.
    int run();

    QWidget* root() const;
    Context& context() { return *_ctx; }
    [[nodiscard]] SignInFlow& sign_in() { return *_sign_in; }
    [[nodiscard]] ServerBrowser& servers() { return *_servers; }
    [[nodiscard]] PlayFlow& play_flow() { return *_play; }
    [[nodiscard]] SettingsFlow& settings() { return *_settings; }
    [[nodiscard]] RepairFlow& repair() { return *_repair; }
    StatusLine& status() { return _status; }
    Gates& gates() { return _gates; }
    void toast(const std::string& message, Tone tone = Tone::ok, std::optional<int> ms = std::nullopt);

    // The signed-in shell and its two screens.
    void open_shell();
    void show_play();
    void show_settings();
    // The gates.
    void show_login_gate();
    void show_connection_gate();

  private:
    // The first size and place on the window's screen, and the least it may shrink to.
    void fit_to_screen();

    FlowServices services();
    void build_user_badge();
    // Read from its cache (fetched when missing) and shown at the badge's pixel ratio.
    void load_avatar();
    void apply_window_icon();
    void act_on_diagnosis(DoctorAction action);

    std::shared_ptr<Context> _ctx;
    Scheduler _scheduler;
    std::unique_ptr<MainWindow> _root;
    UiPost _post;
    Toaster _toaster;
    StatusLine _status;
    // Pictures, banners, avatars and covers: each waits its turn rather than taking a thread.
    // Decoding leaves large freed blocks that glibc would keep; they go back once it is idle.
    WorkerPool _pictures{2, platform::release_free_heap};
    std::unique_ptr<HeroCover> _hero_cover;
    Gates _gates;
    std::vector<QPixmap> _mark_photos;
    QPointer<ShellView> _shell;
    QPointer<UserBadge> _badge;
    std::unique_ptr<CancelKey> _cancel_key;

    std::unique_ptr<SignInFlow> _sign_in;
    std::unique_ptr<SettingsFlow> _settings;
    std::unique_ptr<PlayFlow> _play;
    std::unique_ptr<RepairFlow> _repair;
    std::unique_ptr<SupportFlow> _support;
    std::unique_ptr<ServerBrowser> _servers;
    Reachable<Launcher> _reach;
};

}  // namespace quillmar
