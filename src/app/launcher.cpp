#include "app/launcher.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLayout>
#include <QScreen>

#include "account/avatar_cache.h"
#include "core/build_settings.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/imaging.h"
#include "core/json_rules.h"
#include "ui/accessible.h"
#include "ui/after_first_paint.h"
#include "ui/detached.h"
#include "ui/resources.h"
#include "ui/translations.h"
#include "ui/widget_kit.h"
#include "ui/window_fit.h"

namespace quillmar {

namespace {

constexpr std::chrono::seconds SAVE_WAIT{5};

std::shared_ptr<Context> make_context(Launcher::Options& options) {
    // Saved by a worker once the window is built: a flush holds no first frame. The token is
    // opened by the start-up worker: the secret service can take seconds to answer.
    LauncherState state = read_state_sealed(options.paths, options.crypter);
    Clock& clock = system_clock();
    auto http = options.http ? options.http : make_http(clock);
    std::string api_base = options.api_base.empty() ? build_setting("QUILLMAR_API_BASE") : options.api_base;
    return std::make_shared<Context>(std::move(state), options.paths, options.crypter, std::move(http),
                                     std::move(api_base), clock);
}

std::optional<QString> choose_hero_picture() {
    for (const char* name : {"assets/quillmar-hero-v2.png", "assets/quillmar-skyblock-infinity.png",
                             "assets/quillmar-night-expedition.png"}) {
        QString path = resource_path(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return std::nullopt;
}

}  // namespace

Launcher::Launcher(Options options)
    : _ctx(make_context(options)),
      _scheduler(options.delay_scale),
      _root(std::make_unique<MainWindow>()),
      _post(_root.get()),
      _toaster(_root.get(), _scheduler, _post),
      _hero_cover(
          std::make_unique<HeroCover>(choose_hero_picture(), _post, _pictures, _ctx->paths.cover_cache_dir)),
      _gates(*_root, *_hero_cover, _scheduler),
      _reach(_post, *this) {
    // The launcher never updates itself: the start-up worker opens the stored token and hands
    // over to the UI loop. Started first, so that the secret service works while the window is
    // built; the gate shown below covers the rest of the wait.
    ui::run_detached("start-up", [ctx = _ctx, reach = _reach.handle()] {
        ctx->state.open_sealed_token();
        reach([](Launcher& launcher) {
            if (!launcher._ctx->auth_token().empty())
                launcher._sign_in->begin_session_check();
            else
                launcher.show_login_gate();
        });
    });
    _root->setWindowTitle(ui::text(WINDOW_TITLE));
    _root->set_screens_minimum({WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT});
    fit_to_screen();
    // Making the cover takes longer than the first frame: begun now, beside it, the login gate has
    // it sooner. A stored session most often leads past the gates before it would be done.
    if (_ctx->state.with([](LauncherState& s) { return s.auth_token().empty() && s.sealed_token().empty(); }))
        _hero_cover->cover(
            _root->size().expandedTo({WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT}), [](QSize, QImage) {},
            _root->devicePixelRatioF());
    _root->setAttribute(Qt::WA_StyledBackground);
    _root->setStyleSheet(QString("#root { background: %1; }").arg(ui::text(theme::BG)));
    QPalette palette = _root->palette();
    palette.setColor(QPalette::Window, ui::color(theme::BG));
    _root->setPalette(palette);

    ui::install_font_fallbacks();
    ui::install_accessibility();
    ui::install_dialog_translations();
    // Reading the icon loads every picture format's plugin: after the first frame, not before it.
    new ui::AfterFirstPaint(*_root, [this] { apply_window_icon(); });
    if (qApp && !qApp->styleSheet().contains("QComboBox"))
        qApp->setStyleSheet(qApp->styleSheet() + ui::combobox_style());

    PlaySources sources =
        options.play_sources ? std::move(*options.play_sources) : PlaySources::from_build_settings();
    _sign_in = std::make_unique<SignInFlow>(services(),
                                            SignInScreens{.loading = [this] { _gates.show_loading(); },
                                                          .login = [this] { show_login_gate(); },
                                                          .connection = [this] { show_connection_gate(); },
                                                          .signed_in = [this] { open_shell(); }},
                                            options.totp_limit);
    _settings = std::make_unique<SettingsFlow>(services(), [sources, runtime_dir = _ctx->paths.runtime_dir] {
        return sources.search_in(runtime_dir);
    });
    _repair = std::make_unique<RepairFlow>(services(), sources);
    _support = std::make_unique<SupportFlow>(services(), [sources, runtime_dir = _ctx->paths.runtime_dir] {
        return sources.search_in(runtime_dir);
    });
    _settings->set_support(
        [this](const std::string& diagnostics) { _support->copy_with_diagnostics(diagnostics); });
    _play = std::make_unique<PlayFlow>(
        services(), std::move(sources), _settings->values(), [this] { show_login_gate(); },
        [this](DoctorAction action) { act_on_diagnosis(action); });
    _play->set_support([this](const GameExitReport& report) { _support->copy_after_game(report); });
    // The file check and a play write the same files: one waits for the other.
    _play->set_guard([this]() -> std::optional<std::string> {
        if (_repair->running())
            return "Идёт проверка файлов. Дождись её конца или отмени её.";
        return std::nullopt;
    });
    _repair->set_guard([this]() -> std::optional<std::string> {
        if (_play->game_running())
            return "Закрой игру, чтобы проверить её файлы.";
        if (_play->preparing())
            return "Игра готовится к запуску: проверить файлы можно после.";
        return std::nullopt;
    });
    _settings->set_repair([this] { _repair->repair(); }, [this] { return _repair->running(); });
    _repair->set_running_changed([this](bool running) { _settings->show_repair_running(running); });
    ServerBrowser::Hooks hooks{.enter = [this] { _play->play(); },
                               .screen_built =
                                   [this] {
                                       _play->show_progress();
                                       _repair->show_progress();
                                   }};
    _servers = std::make_unique<ServerBrowser>(services(), std::move(hooks));
    _cancel_key = std::make_unique<CancelKey>(*_root, _status);
    _root->on_close = [this] { _post.close(); };
    _root->on_ratio_change = [this] {
        if (!_shell)
            return;  // the gates' cover follows by itself
        _shell->remake_mark();
        load_avatar();
        _servers->ratio_changed();
    };

    _gates.show_update("Проверяем лаунчер", "Сверяем версию и готовим вход.");
    ui::run_detached("state save", [ctx = _ctx, saving = _ctx->state.expect_save()] { ctx->state.save(); });
}

Launcher::~Launcher() {
    // Workers may still post; from here on their posts are dropped.
    _post.close();
    _play.reset();  // stops a request still preparing and waits for it
    _repair.reset();
    _ctx->state.wait_for_saves(SAVE_WAIT);
}

FlowServices Launcher::services() {
    return {.ctx = _ctx,
            .post = _post,
            .scheduler = _scheduler,
            .pictures = _pictures,
            .status = _status,
            .window = _root.get(),
            .toast = [this](const std::string& message, Tone tone, std::optional<int> ms) {
                toast(message, tone, ms);
            }};
}

void Launcher::fit_to_screen() {
    const QScreen* screen = _root->screen();
    if (!screen) {
        _root->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
        return;
    }
    // Until the window is shown its frame is unknown: a title bar's and a border's worth is kept free.
    QMargins frame(8, 32, 8, 8);
    if (_root->isVisible()) {
        const QRect outer = _root->frameGeometry();
        const QRect inner = _root->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    const ui::WindowFit fit =
        ui::fit_window(screen->availableGeometry(), frame, {WINDOW_WIDTH, WINDOW_HEIGHT},
                       {WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT});
    _root->setMinimumSize(fit.minimum);
    _root->setGeometry(fit.geometry);
}

int Launcher::run() {
    _root->show();
    if (const QScreen* screen = _root->screen();
        screen && !screen->availableGeometry().contains(_root->frameGeometry()))
        fit_to_screen();
    platform::show_window_if_started_hidden(static_cast<std::uintptr_t>(_root->winId()));
    return QApplication::exec();
}

QWidget* Launcher::root() const {
    return _root.get();
}

void Launcher::toast(const std::string& message, Tone tone, std::optional<int> ms) {
    _toaster.toast(message, tone, ms);
}

void Launcher::show_login_gate() {
    _gates.show_login(*_sign_in, _ctx->api_base);
}

void Launcher::show_connection_gate() {
    _gates.show_connection([this] { _sign_in->begin_session_check(); });
}

void Launcher::open_shell() {
    clear_window(*_root);
    _hero_cover->forget();  // the gates are gone; a later sign-out builds it again
    _shell = new ShellView(_root.get(),
                           {.show_play = [this] { show_play(); },
                            .show_settings = [this] { show_settings(); },
                            .reload = [this] { _sign_in->soft_reload(_shell != nullptr); }},
                           _mark_photos);
    _root->set_screen(_shell);
    build_user_badge();
    show_play();
    _shell->refresh_update_banner();
    _servers->load_servers();
}

void Launcher::show_play() {
    if (_shell)
        _servers->show(*_shell);
}

void Launcher::show_settings() {
    if (!_shell)
        return;
    _settings->show(*_shell);
    _play->show_progress();
    _repair->show_progress();
}

void Launcher::act_on_diagnosis(DoctorAction action) {
    switch (action) {
        case DoctorAction::game_folder:
            _settings->open_game_folder();
            return;
        case DoctorAction::repair:
            show_settings();
            _repair->repair();
            return;
        case DoctorAction::memory_settings:
        case DoctorAction::gpu_settings:
            break;
    }
    show_settings();
}

void Launcher::build_user_badge() {
    const std::string name = _ctx->state.with([](LauncherState& s) { return s.username; });
    _badge = new UserBadge(_shell->badge_slot(), QString::fromStdString(name));
    _shell->badge_slot()->layout()->addWidget(_badge);
    load_avatar();
}

void Launcher::load_avatar() {
    ui::run_pooled(_pictures, "avatar", [ctx = _ctx, reach = _reach.handle()] {
        auto path = cached_avatar_path(ctx->state, *ctx->http, ctx->api_base, ctx->paths.avatar_cache_dir);
        if (!path)
            return;
        reach([path = *path](Launcher& launcher) {
            if (!launcher._badge)
                return;
            if (auto picture = imaging::read_image(path))
                launcher._badge->show_avatar(*picture);
        });
    });
}

void Launcher::apply_window_icon() {
    QIcon icon;
#ifdef Q_OS_WIN
    QString ico = resource_path("assets/quillmar.ico");
    if (QFileInfo::exists(ico))
        icon = QIcon(ico);
#endif
    QString png = resource_path("assets/quillmar-window.png");
    if (QFileInfo::exists(png))
        icon.addFile(png);
    if (icon.isNull())
        return;
    _root->setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
}

}  // namespace quillmar
