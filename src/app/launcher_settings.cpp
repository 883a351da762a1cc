// The settings screen and its actions: save, reset, diagnostics and the game folder.
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <filesystem>

#include "app/launcher.h"
#include "app/main_window.h"
#include "core/paths.h"
#include "core/user_error.h"
#include "launch/memory_policy.h"
#include "settings/diagnostics.h"
#include "settings/settings_layout.h"
#include "ui/detached.h"
#include "ui/widget_kit.h"

namespace quillmar {

namespace fs = std::filesystem;

void Launcher::show_settings() {
    if (!_shell)
        return;
    _shell->clear_content();
    _shell->nav_state("settings");
    // The machine is asked once per opening; the hint stays as it was while the screen is open.
    const TotalRamMb total = system_ram_mb();
    const RamFacts facts{recommend_ram_mb(total), ram_ceiling_mb(total)};
    auto* screen = new SettingsScreen(_shell->content(), settings_values, facts,
                                      QString::fromStdString(ram_profile_hint(total)),
                                      {.save = [this] { save_settings(); },
                                       .reset = [this] { reset_settings(); },
                                       .diagnostics = [this] { show_hw_diagnostics(); },
                                       .open_folder = [this] { open_game_folder(); }});
    _shell->content()->layout()->addWidget(screen);
    _settings_screen = screen;
    screen->set_diagnostics_busy(_diagnostics_busy);
}

void Launcher::save_settings() {
    try {
        if (persist_settings(_ctx->state, settings_values))
            toast("Настройки сохранены.", Tone::ok);
        else
            toast("Настройки не удалось записать на диск: они действуют до закрытия лаунчера.", Tone::warn);
    } catch (const UserError& refusal) {
        toast(refusal.what(), Tone::err);
    }
}

void Launcher::reset_settings() {
    settings_values = default_settings_values();
    if (_settings_screen) {
        _settings_screen->apply_auto_ram();
        _settings_screen->show_values();
    } else {
        toggle_auto_ram(settings_values, {recommend_ram_mb(), ram_ceiling_mb()});
    }
}

// Finding Java may start every runtime on the machine, so the figures are gathered on a worker
// and the box opens when they are ready; the window stays responsive meanwhile.
void Launcher::show_hw_diagnostics() {
    if (_diagnostics_busy)
        return;
    _diagnostics_busy = true;
    if (_settings_screen)
        _settings_screen->set_diagnostics_busy(true);
    auto finish = [this, post = _post](std::string report) {
        post([this, report = std::move(report)] {
            _diagnostics_busy = false;
            if (_settings_screen)
                _settings_screen->set_diagnostics_busy(false);
            if (report.empty()) {
                toast("Не удалось собрать диагностику.", Tone::err);
                return;
            }
            auto* box = ui::message_box(_root.get(), QMessageBox::Information, DIAGNOSTICS_TITLE,
                                        QString::fromStdString(report));
            box->setObjectName("diagnostics_box");
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
    };
    ui::run_detached(
        "diagnostics",
        [paths = _ctx->paths, search = _play_sources.search_in(_ctx->paths.runtime_dir), finish] {
            finish(diagnostics_report(gather_diagnostics(paths, search)));
        },
        [finish] { finish({}); });
}

void Launcher::open_game_folder() {
    const fs::path folder = _ctx->paths.game_dir;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        toast("Не удалось создать папку игры: " + error.message(), Tone::err);
        return;
    }
    // The desktop's own handler for folders; whether it manages to show it is its business.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(folder.u16string())));
}

}  // namespace quillmar
