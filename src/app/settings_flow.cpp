#include "app/settings_flow.h"

#include <QDesktopServices>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <filesystem>

#include "app/support_flow.h"
#include "core/user_error.h"
#include "launch/diagnostics.h"
#include "launch/memory_policy.h"
#include "settings/settings_layout.h"
#include "ui/detached.h"
#include "ui/widget_kit.h"

namespace quillmar {

namespace fs = std::filesystem;

SettingsFlow::SettingsFlow(FlowServices services, std::function<JavaSearch()> java_search)
    : _services(std::move(services)),
      _java_search(std::move(java_search)),
      _values(SettingsValues::from_settings(
          _services.ctx->state.with([](LauncherState& s) { return s.settings; }))),
      _reach(_services.post, *this) {}

void SettingsFlow::show(ShellView& shell) {
    shell.clear_content();
    shell.nav_state("settings");
    // The machine is asked once per opening; the hint stays as it was while the screen is open.
    const TotalRamMb total = system_ram_mb();
    const RamFacts facts{recommend_ram_mb(total), ram_ceiling_mb(total)};
    auto* screen =
        new SettingsScreen(shell.content(), _values, facts, QString::fromStdString(ram_profile_hint(total)),
                           {.save = [this] { save(); },
                            .reset = [this] { reset(); },
                            .diagnostics = [this] { show_diagnostics(); },
                            .open_folder = [this] { open_game_folder(); },
                            .repair =
                                [this] {
                                    if (_repair)
                                        _repair();
                                }});
    shell.content()->layout()->addWidget(screen);
    _screen = screen;
    screen->set_diagnostics_busy(_diagnostics_busy);
    screen->set_repair_busy(_repair_running && _repair_running());
    _services.status.attach_quiet(screen->status_area());
}

void SettingsFlow::set_repair(std::function<void()> start, std::function<bool()> running) {
    _repair = std::move(start);
    _repair_running = std::move(running);
}

void SettingsFlow::show_repair_running(bool running) {
    if (_screen)
        _screen->set_repair_busy(running);
}

void SettingsFlow::save() {
    try {
        if (persist_settings(_services.ctx->state, _values))
            _services.toast("Настройки сохранены.", Tone::ok, std::nullopt);
        else
            _services.toast("Настройки не удалось записать на диск: они действуют до закрытия лаунчера.",
                            Tone::warn, std::nullopt);
    } catch (const UserError& refusal) {
        _services.toast(refusal.what(), Tone::err, std::nullopt);
    }
}

void SettingsFlow::reset() {
    _values = default_settings_values();
    if (_screen) {
        _screen->apply_auto_ram();
        _screen->show_values();
    } else {
        toggle_auto_ram(_values, {recommend_ram_mb(), ram_ceiling_mb()});
    }
}

// Finding Java may start every runtime on the machine, so the figures are gathered on a worker
// and the box opens when they are ready; the window stays responsive meanwhile.
void SettingsFlow::show_diagnostics() {
    if (_diagnostics_busy)
        return;
    _diagnostics_busy = true;
    if (_screen)
        _screen->set_diagnostics_busy(true);
    const auto reach = _reach.handle();
    auto finish = [reach](std::string report) {
        reach([report = std::move(report)](SettingsFlow& flow) { flow.diagnostics_ready(report); });
    };
    ui::run_detached(
        "diagnostics",
        [paths = _services.ctx->paths, search = _java_search(), finish] {
            finish(diagnostics_report(gather_diagnostics(paths, search)));
        },
        [finish] { finish({}); });
}

void SettingsFlow::diagnostics_ready(const std::string& report) {
    _diagnostics_busy = false;
    if (_screen)
        _screen->set_diagnostics_busy(false);
    if (report.empty()) {
        _services.toast("Не удалось собрать диагностику.", Tone::err, std::nullopt);
        return;
    }
    auto* box = ui::message_box(_services.window, QMessageBox::Information, DIAGNOSTICS_TITLE,
                                QString::fromStdString(report));
    box->setObjectName("diagnostics_box");
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (_support) {
        QPushButton* copy = box->addButton(SUPPORT_BUNDLE_LABEL, QMessageBox::ActionRole);
        copy->setObjectName("support_bundle");
        // An action button would close the box; the player may still want to read it.
        copy->disconnect();
        QObject::connect(copy, &QPushButton::clicked, box, [support = _support, report] { support(report); });
    }
    box->open();
}

void SettingsFlow::open_game_folder() {
    const fs::path folder = _services.ctx->paths.game_dir;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        _services.toast("Не удалось создать папку игры: " + error.message(), Tone::err, std::nullopt);
        return;
    }
    // The desktop's own handler for folders; whether it manages to show it is its business.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(folder.u16string())));
}

}  // namespace quillmar
