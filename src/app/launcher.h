#pragma once

#include <QImage>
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
#include "app/shell_view.h"
#include "app/toaster.h"
#include "core/worker_pool.h"
#include "launch/exit_report.h"
#include "launch/play_run.h"
#include "launch/play_setup.h"
#include "launch/progress_line.h"
#include "platform/platform.h"
#include "servers/ui/server_card.h"
#include "servers/ui/server_dialog.h"
#include "settings/settings_values.h"
#include "settings/ui/settings_screen.h"
#include "ui/scheduler.h"
#include "ui/step_bar.h"
#include "ui/ui_post.h"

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
        std::optional<PlaySources> play_sources{};  // nothing: the build settings
    };

    explicit Launcher(Options options);
    ~Launcher();

    // Shows the window and runs the UI loop until the window is gone.
    int run();

    QWidget* root() const;
    Context& context() { return *_ctx; }

    // Gates (UI thread).
    void clear_root();
    GateView* gate_shell(const QString& eyebrow, const QString& title, const QString& introduction);
    void show_update_gate(const QString& title, const QString& introduction);
    void show_loading_gate();
    void show_login_gate();
    void show_connection_gate();
    void retry_session();

    // Shell (UI thread).
    void open_launcher();
    void show_play();
    void show_settings();
    // The settings screen's actions (UI thread).
    void save_settings();
    void reset_settings();
    void show_hw_diagnostics();
    void open_game_folder();
    void soft_reload();
    // Selects the server and opens its dialog (only while the shell is up).
    void select_server(const ServerInfo& server);
    // The open server dialog's "НАЗАД" and "▶   ВОЙТИ" (the latter closes it and calls play()).
    void close_server_dialog();
    void enter_server();
    // The play pipeline for the selected server (UI thread).
    void play();
    bool soft_reload_busy() const { return _soft_reload_busy; }
    QWidget* content() const;
    void set_status(const QString& message, Tone tone = Tone::muted);
    // Any thread.
    void toast(const std::string& message, Tone tone = Tone::ok, std::optional<int> ms = std::nullopt);

    // Sign-in (UI thread starts, workers finish).
    void begin_session_check();
    void login_and_open();

    QString username;
    QString password;
    QString status = "Готов к запуску";
    // The settings as the screens show them; play and "Сохранить" save them.
    SettingsValues settings_values;

  private:
    void continue_startup();
    void restore_session(std::shared_ptr<Context> ctx, UiPost post, int generation);
    void login_from_gate(std::shared_ptr<Context> ctx, UiPost post, std::chrono::milliseconds totp_limit,
                         std::string nick, std::string password);
    std::string ask_totp_code(const UiPost& post, std::chrono::milliseconds limit);
    void set_username_field(const QString& nick);
    void build_user_badge();
    void paint_card(ServerCard* card, const ServerInfo& server);
    std::vector<QPointer<ServerCard>> take_card_job(const std::string& key);
    void start_load_servers();
    void prepare_dialog_picture();
    void soft_reload_reauth();
    void animate_update_track();
    void apply_window_icon();
    void on_close();
    void show_progress(bool force);
    void stop_progress();
    void finish_play(const std::shared_ptr<ProgressLine>& progress, bool started);
    bool game_running() const;
    GameHandoff game_handoff();
    void game_started(const std::shared_ptr<platform::GameProcess>& process, int generation);
    void on_game_exited(int generation, const GameExitReport& report);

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
    QPointer<StepBar> step_bar;
    // The running pipeline's progress, read by a timer so that the screen changes at most ten
    // times a second however fast the workers report.
    std::shared_ptr<ProgressLine> _progress;
    std::uint64_t _progress_shown = 0;
    QTimer* _progress_timer = nullptr;
    bool _play_preparing = false;
    std::shared_ptr<PlayRun> _play_run;  // the running play request, for a stop when the window goes
    PlaySources _play_sources;

    // The game of the last launch. The generation is raised on the pipeline's worker at each
    // launch, so that a late report about an earlier game is dropped.
    std::shared_ptr<platform::GameProcess> _game_proc;
    int _game_proc_generation = 0;
    std::shared_ptr<std::atomic<int>> _game_watch_generation = std::make_shared<std::atomic<int>>(0);
    int _game_exit_handled_gen = 0;
    std::map<std::string, QImage> _card_pictures;
    // Cards waiting for a picture under way, by its key: a screen built again joins the job.
    std::map<std::string, std::vector<QPointer<ServerCard>>> _card_jobs;
    // Pictures, banners, avatars and covers: each waits its turn rather than taking a thread.
    // Decoding leaves large freed blocks that glibc would keep; they go back once it is idle.
    WorkerPool _pictures{2, platform::release_free_heap};
    // Set while a server dialog is open: cards ignore clicks then.
    QPointer<ServerDialog> _server_modal;
    // The dialogs' picture strip, made on `_pictures` when the first dialog opens (nothing there
    // yet: on its way, or there is none).
    std::optional<QImage> _dialog_picture;
    bool _dialog_picture_asked = false;
    // A server list came while a dialog was open; the play screen shows it once the dialog closes.
    bool _servers_waiting = false;
    QPointer<SettingsScreen> _settings_screen;
    bool _diagnostics_busy = false;
    bool _soft_reload_busy = false;
};

}  // namespace quillmar
