#include "app/support_flow.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <exception>
#include <filesystem>
#include <iostream>

#include "core/disk_space.h"
#include "core/paths.h"
#include "core/user_error.h"
#include "core/uuid.h"
#include "launch/diagnostics.h"
#include "launch/support_bundle.h"
#include "ui/detached.h"

namespace quillmar {

namespace {

constexpr int SUPPORT_TOAST_MS = 6000;

// The home folder as the system and Qt tell it: paths under it name the player's account.
std::vector<std::string> home_folders() {
    std::vector<std::string> homes = {QDir::homePath().toStdString(),
                                      QDir::toNativeSeparators(QDir::homePath()).toStdString()};
    for (const char* variable : {"HOME", "USERPROFILE"})
        if (const QString value = qEnvironmentVariable(variable); !value.isEmpty())
            homes.push_back(value.toStdString());
    return homes;
}

std::string verdict_of(const GameExitReport& report) {
    std::string verdict = report.status;
    for (const Diagnosis& diagnosis : report.diagnoses)
        verdict += "\n" + diagnosis.text;
    return verdict;
}

}  // namespace

SupportFlow::SupportFlow(FlowServices services, std::function<JavaSearch()> java_search)
    : _services(std::move(services)), _java_search(std::move(java_search)), _reach(_services.post, *this) {}

void SupportFlow::copy_after_game(const GameExitReport& report) {
    start(verdict_of(report), report.output_log, std::nullopt);
}

void SupportFlow::copy_with_diagnostics(const std::string& diagnostics) {
    start({}, {}, diagnostics);
}

void SupportFlow::start(std::string verdict, std::filesystem::path output_log,
                        std::optional<std::string> diagnostics) {
    if (_busy)
        return;
    _busy = true;
    Context& ctx = *_services.ctx;
    SupportBundleInput input{
        .game_dir = ctx.paths.game_dir, .output_log = std::move(output_log), .verdict = std::move(verdict)};
    ctx.state.with([&](LauncherState& s) {
        input.secrets.device_id = s.device_id;
        input.secrets.player_name = s.username;
    });
    input.secrets.tokens = {ctx.auth_token()};
    input.secrets.player_uuid = input.secrets.player_name.empty() ? "" : uuid5_dns(input.secrets.player_name);
    input.secrets.home_folders = home_folders();
    const auto reach = _reach.handle();
    auto finish = [reach](std::string clipboard, std::string message, bool ok) {
        reach([clipboard = std::move(clipboard), message = std::move(message), ok](SupportFlow& flow) {
            flow.done(clipboard, message, ok);
        });
    };
    ui::run_detached(
        "support bundle",
        [input = std::move(input), diagnostics = std::move(diagnostics), paths = ctx.paths,
         search = _java_search(), finish]() mutable {
            try {
                input.diagnostics =
                    diagnostics ? *diagnostics : diagnostics_report(gather_diagnostics(paths, search));
                const SupportBundle bundle = write_support_bundle(input);
                const std::string path = path_utf8(bundle.path);
                finish(bundle.summary + "\n" + path,
                       "Отчёт для поддержки сохранён: " + path +
                           ". Путь скопирован — приложи этот файл к сообщению.",
                       true);
            } catch (const UserError& refusal) {
                finish({}, refusal.what(), false);
            } catch (const std::filesystem::filesystem_error& error) {
                // The player reads the launcher's words; the system's go to the log.
                std::cerr << "quillmar: support bundle: " << error.what() << std::endl;
                finish({},
                       is_disk_full(error.code()) ? std::string(DISK_FULL)
                                                  : std::string(SUPPORT_BUNDLE_FAILED) + "файл не записался.",
                       false);
            } catch (const std::exception& error) {
                std::cerr << "quillmar: support bundle: " << error.what() << std::endl;
                finish({}, std::string(SUPPORT_BUNDLE_FAILED) + "внутренняя ошибка.", false);
            }
        },
        [finish] { finish({}, std::string(SUPPORT_BUNDLE_FAILED) + "нет памяти.", false); });
}

void SupportFlow::done(const std::string& clipboard, const std::string& message, bool ok) {
    _busy = false;
    if (ok)
        if (QClipboard* board = QGuiApplication::clipboard())
            board->setText(QString::fromStdString(clipboard));
    _services.toast(message, ok ? Tone::ok : Tone::err, SUPPORT_TOAST_MS);
}

}  // namespace quillmar
