#include "app/launcher.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include "app/main_window.h"
#include "core/build_settings.h"
#include "core/constants.h"
#include "platform/platform.h"
#include "ui/detached.h"
#include "ui/resources.h"
#include "ui/translations.h"
#include "ui/widget_kit.h"

namespace quillmar {

namespace {

constexpr std::chrono::seconds PLAY_STOP_WAIT{10};

std::shared_ptr<Context> make_context(Launcher::Options& options) {
    // Saved by a worker once the window is built: a flush holds no first frame.
    LauncherState state = read_state(options.paths, options.crypter);
    auto http = options.http ? options.http : make_http();
    std::string api_base = options.api_base.empty() ? build_setting("QUILLMAR_API_BASE") : options.api_base;
    return std::make_shared<Context>(std::move(state), options.paths, options.crypter, std::move(http),
                                     std::move(api_base));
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
      _totp_limit(options.totp_limit),
      _root(std::make_unique<MainWindow>()),
      _post(_root.get()),
      _toaster(_root.get(), _scheduler, _post),
      _play_sources(options.play_sources ? std::move(*options.play_sources)
                                         : PlaySources::from_build_settings()) {
    _root->setWindowTitle(ui::text(WINDOW_TITLE));
    _root->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    _root->setMinimumSize(WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
    _root->setAttribute(Qt::WA_StyledBackground);
    _root->setStyleSheet(QString("#root { background: %1; }").arg(ui::text(theme::BG)));
    QPalette palette = _root->palette();
    palette.setColor(QPalette::Window, ui::color(theme::BG));
    _root->setPalette(palette);

    ui::install_font_fallbacks();
    ui::install_dialog_translations();
    apply_window_icon();
    if (qApp && !qApp->styleSheet().contains("QComboBox"))
        qApp->setStyleSheet(qApp->styleSheet() + ui::combobox_style());

    username = QString::fromStdString(_ctx->state.with([](LauncherState& s) {
        auto it = s.find("username");
        return it != s.end() && it->is_string() ? it->get<std::string>() : std::string();
    }));
    settings_values = SettingsValues::from_settings(
        _ctx->state.with([](LauncherState& s) { return s.value("settings", Json::object()); }));
    _root->on_close = [this] { on_close(); };
    _hero_cover = std::make_unique<HeroCover>(choose_hero_picture(), _post, _pictures);

    show_update_gate("Проверяем лаунчер", "Сверяем версию и готовим вход.");
    ui::run_detached("state save", [ctx = _ctx] { ctx->state.save(); });
    // The launcher never updates itself: the start-up worker only hands over to the UI loop.
    ui::run_detached("start-up", [post = _post, this] { post([this] { continue_startup(); }); });
}

Launcher::~Launcher() {
    // Workers may still post; from here on their posts are dropped.
    _post.close();
    // A play still preparing is stopped and given a moment to clean up after itself (its
    // temporaries, its lock), so that the process doesn't end in the middle of a write.
    if (_play_run) {
        _play_run->request_stop();
        _play_run->wait_finished(PLAY_STOP_WAIT);
    }
}

int Launcher::run() {
    _root->show();
    platform::show_window_if_started_hidden(static_cast<std::uintptr_t>(_root->winId()));
    return QApplication::exec();
}

QWidget* Launcher::root() const {
    return _root.get();
}

void Launcher::continue_startup() {
    if (!_ctx->auth_token().empty())
        begin_session_check();
    else
        show_login_gate();
}

void Launcher::on_close() {
    _post.close();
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
