#include "rescue_shots.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "core/byte_text.h"
#include "settings/ui/settings_screen.h"
#include "shots.h"
#include "ui/step_bar.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

constexpr int PLAY_WAIT_MS = 240000;

bool wait_status(Launcher& launcher, const std::function<bool(const QString&)>& condition, int ms,
                 const char* name) {
    const bool reached = QTest::qWaitFor([&] { return condition(status_text(launcher)); }, ms);
    if (!reached)
        std::fprintf(stderr, "%s: the status line never got there (%s)\n", name,
                     qPrintable(status_text(launcher)));
    return reached;
}

void damage(const fs::path& file) {
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    bytes.write("damaged", 7);
}

fs::path first_file(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.file_size() > 7)
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files.empty() ? fs::path() : files.front();
}

// The pack's archive trickles in; the shot is taken with the bar on its way, then "Отмена" pressed.
bool cancel_shots(devserver::DevServer& server, const QTemporaryDir& appdata, const QString& folder) {
    auto player = signed_in(server, appdata.filePath("cancel"), "play-cancel.png");
    server.faults().push("/downloads/bootstrap/" + server.data().bootstrap_name,
                         {.pass_through = true,
                          .paced_block = server.data().bootstrap_zip.size() / 20,
                          .pace = std::chrono::milliseconds(250)});
    player->play_flow().play();
    const bool under_way = QTest::qWaitFor(
        [&] {
            auto* bar = player->root()->findChild<StepBar*>("step_bar");
            return bar && bar->isVisible() && bar->fraction().value_or(0) > 0.25 &&
                   status_text(*player).contains("МБ/с");
        },
        PLAY_WAIT_MS);
    if (!under_way)
        std::fprintf(stderr, "play-cancel.png: the download never showed (%s)\n",
                     qPrintable(status_text(*player)));
    bool ok = save(*player, folder, "play-cancel.png") && under_way;
    auto* cancel = player->root()->findChild<QPushButton*>("cancel_button");
    if (cancel && cancel->isVisible())
        QTest::mouseClick(cancel, Qt::LeftButton);
    const bool stopped = wait_status(
        *player, [](const QString& text) { return text == "Запуск отменён."; }, 20000, "play-cancelled.png");
    return save(*player, folder, "play-cancelled.png") && stopped && ok;
}

// The machine is made to report 300 МБ free: less than a first play writes.
bool space_shot(devserver::DevServer& server, const QTemporaryDir& appdata, const QString& folder) {
    PlaySources sources{server.base_url(), server.game_endpoints(), {}, [](const fs::path&) {
                            return std::optional<std::uint64_t>(300 * MIB);
                        }};
    auto player = signed_in(server, appdata.filePath("no-space"), "play-no-space.png", sources);
    player->play_flow().play();
    const bool refused = wait_status(
        *player, [](const QString& text) { return text.startsWith("Не хватает места на диске"); },
        PLAY_WAIT_MS, "play-no-space.png");
    QTest::qWait(600);  // the toast slides in
    return save(*player, folder, "play-no-space.png") && refused;
}

// A whole play first; then a mod, a library, an asset and the client jar are damaged and the check
// puts them right.
bool repair_shot(devserver::DevServer& server, const QTemporaryDir& appdata, const QString& folder) {
    auto player = signed_in(server, appdata.filePath("repair"), "settings-repair.png");
    const fs::path game = AppPaths::under(appdata.filePath("repair").toStdString()).game_dir;
    player->play_flow().play();
    if (!wait_status(
            *player, [](const QString& text) { return text == "Игра закрыта. Готов к запуску."; },
            PLAY_WAIT_MS, "settings-repair.png"))
        return false;
    for (const fs::path& file : {first_file(game / "mods"), first_file(game / "libraries/org"),
                                 first_file(game / "assets/objects"), game / "versions/1.20.1/1.20.1.jar"})
        if (!file.empty())
            damage(file);

    player->show_settings();
    QTest::qWait(300);
    auto* screen = player->root()->findChild<SettingsScreen*>("settings_screen");
    auto* repair = screen ? screen->findChild<QPushButton*>("repair_button") : nullptr;
    if (!repair)
        return false;
    QTest::mouseClick(repair, Qt::LeftButton);
    const bool summed = wait_status(
        *player, [](const QString& text) { return text.startsWith("Проверено файлов: "); }, PLAY_WAIT_MS,
        "settings-repair.png");
    // The summary stands under the actions, at the column's foot.
    QScrollBar* bar = screen->scroller()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTest::qWait(600);  // the toast slides in
    return save(*player, folder, "settings-repair.png") && summed;
}

}  // namespace

bool rescue_shots(devserver::DevServer& server, const QTemporaryDir& appdata, const QString& folder) {
    bool ok = cancel_shots(server, appdata, folder);
    ok = space_shot(server, appdata, folder) && ok;
    return repair_shot(server, appdata, folder) && ok;
}

}  // namespace quillmar
