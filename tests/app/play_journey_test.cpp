// From a card to a running game and back, through the real window, the stand-in and the fake
// game (a Java program the stand-in serves as the game's client).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <fstream>
#include <map>

#include "app/launcher_fixture.h"
#include "core/archive.h"
#include "core/paths.h"
#include "devserver/java_runtime.h"
#include "launch/game_output_log.h"
#include "platform/owned_file.h"
#include "provision/game_folder_lock.h"
#include "provision/java/java_install.h"
#include "servers/ui/play_screen.h"
#include "support/process_helpers.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PlayJourney : public test::LauncherTest {
  protected:
    fs::path game_dir() const { return paths.game_dir; }
    fs::path record() const { return game_dir() / "fake-game"; }
    fs::path session_file() const { return game_dir() / "config" / "quillmar-local" / "session.json"; }

    void start_signed_in() {
        fs::create_directories(paths.app_dir);
        write_state(valid_token());
        launch(true);
        ASSERT_TRUE(wait_shell());
    }

    std::vector<ServerCard*> cards() {
        auto* screen = launcher->root()->findChild<PlayScreen*>("play_screen");
        return screen ? screen->cards() : std::vector<ServerCard*>{};
    }
    QPushButton* button(const QString& text) {
        for (auto* candidate : launcher->root()->findChildren<QPushButton*>())
            if (candidate->text() == text && candidate->isVisible())
                return candidate;
        return nullptr;
    }
    // Card → dialog → "▶   ВОЙТИ".
    void enter_first_server() {
        // A late list load would rebuild the screen under the click.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher->servers().busy() && !cards().empty(); },
                                    test::UI_WAIT_MS));
        QTest::mouseClick(cards()[0], Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button("▶   ВОЙТИ") != nullptr; }, test::UI_WAIT_MS));
        QTest::mouseClick(button("▶   ВОЙТИ"), Qt::LeftButton);
    }
    QString status_text() {
        auto* label = launcher->root()->findChild<QLabel*>("status_label");
        return label ? label->text() : QString();
    }
    bool wait_status(const QString& text, int ms = 180000) {
        return QTest::qWaitFor([&] { return status_text() == text; }, ms);
    }
    std::size_t downloads_so_far() {
        std::size_t count = 0;
        for (const auto& [path, seen] : server.faults().seen_counts())
            if (!path.starts_with("/api/"))
                count += seen;
        return count;
    }
};

TEST_F(PlayJourney, FromTheCardToTheGameAndBack) {
    ASSERT_NO_FATAL_FAILURE(start_signed_in());

    // The first request installs Java, the pack and Forge, then starts the game. A second press
    // while it prepares starts nothing. The settings go to the file as they stand on screen.
    launcher->settings().values().width = "1000";
    ASSERT_NO_FATAL_FAILURE(enter_first_server());
    launcher->play_flow().play();
    EXPECT_EQ(status_text(), "Игра уже готовится к запуску…");
    ASSERT_TRUE(wait_status("Игра закрыта. Готов к запуску.")) << status_text().toStdString();
    EXPECT_EQ(server.faults().seen(devserver::JAVA_ASSETS_PATH).size(), 1u)
        << "one pipeline, one Java install";
    EXPECT_EQ(file()["settings"]["width"], 1000);

    const auto arguments = test::read_lines(record() / "main_args.txt");
    const auto server_flag = std::find(arguments.begin(), arguments.end(), "--server");
    ASSERT_NE(server_flag, arguments.end());
    EXPECT_EQ(std::vector<std::string>(server_flag, arguments.end()),
              (std::vector<std::string>{"--server", "127.0.0.1", "--port", "25565"}));
    EXPECT_EQ(test::read_lines(record() / "session.txt"), std::vector<std::string>{"present"})
        << "the ticket is there while the game runs";
    EXPECT_FALSE(fs::exists(session_file())) << "and gone once it has ended";
    EXPECT_TRUE(launcher->root()->isVisible());

    // Nothing changed: the second play downloads nothing.
    const std::size_t downloads = downloads_so_far();
    fs::remove(record() / "main_args.txt");
    launcher->play_flow().play();
    ASSERT_TRUE(wait_status("Игра закрыта. Готов к запуску.")) << status_text().toStdString();
    EXPECT_TRUE(fs::exists(record() / "main_args.txt"));
    EXPECT_EQ(downloads_so_far(), downloads);

    // A game that ends with 1 after a FATAL line gets the report with the log's words.
    { std::ofstream(record() / "exit_code") << "1"; }
    launcher->play_flow().play();
    ASSERT_TRUE(
        wait_status("Minecraft завершился (код 1). Game crashed: the fake game was told to exit with 1"))
        << status_text().toStdString();
    fs::remove(record() / "exit_code");

    // A game the graphics driver brings down: the report names the cause, offers its fix and
    // the run's own output, which holds what the JVM printed.
    { std::ofstream(record() / "crash") << "gpu"; }
    launcher->play_flow().play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status_text().contains("драйвер видеокарты"); }, 180000))
        << status_text().toStdString();
    EXPECT_TRUE(status_text().startsWith("Minecraft завершился (код 1).")) << status_text().toStdString();
    ASSERT_NE(button("Журнал"), nullptr);
    std::size_t run_logs = 0;
    std::size_t with_the_frame = 0;
    for (const auto& entry : fs::directory_iterator(game_dir() / "logs"))
        if (entry.path().filename().string().starts_with("game-output-")) {
            ++run_logs;
            with_the_frame +=
                test::read_text(entry.path()).find("[atio6axx.dll+0x1a2b3c]") != std::string::npos;
        }
    EXPECT_EQ(with_the_frame, 1u);
    EXPECT_EQ(run_logs, 4u) << "one per run so far";

    // The report for staff, from the same line: a zip in the game's logs, its path on the
    // clipboard, nothing of the session in it.
    ASSERT_NE(button("Скопировать отчёт для поддержки"), nullptr);
    QTest::mouseClick(button("Скопировать отчёт для поддержки"), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return toast_text().startsWith("Отчёт для поддержки сохранён: "); }, 60000))
        << toast_text().toStdString();
    const QStringList copied = QGuiApplication::clipboard()->text().split('\n');
    ASSERT_EQ(copied.size(), 2);
    EXPECT_TRUE(copied[0].startsWith("Quillmar 1.8.74 · Minecraft завершился (код 1)."))
        << copied[0].toStdString();
    const fs::path bundle = u8path(copied[1].toStdString());
    EXPECT_EQ(bundle.parent_path(), game_dir() / "logs");
    std::map<std::string, std::string> members;
    ArchiveReader reader(bundle);
    while (const auto member = reader.next())
        members[member->name] = reader.read();
    EXPECT_NE(members["game-output.log"].find("[atio6axx.dll+0x1a2b3c]"), std::string::npos);
    EXPECT_NE(members["verdict.txt"].find("драйвер видеокарты"), std::string::npos);
    EXPECT_TRUE(members["launch-command.txt"].starts_with("Quillmar launch: "))
        << members["launch-command.txt"];
    EXPECT_NE(members["launch-command.txt"].find("--accessToken <access token>"), std::string::npos);
    const std::string token = launcher->context().auth_token();
    ASSERT_FALSE(token.empty());
    for (const auto& [name, text] : members) {
        EXPECT_EQ(text.find(token), std::string::npos) << name;
        EXPECT_EQ(text.find("--username Steve "), std::string::npos) << name;
    }
    ASSERT_NE(button("Режим видеокарты"), nullptr);
    QTest::mouseClick(button("Режим видеокарты"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return launcher->root()->findChild<QWidget*>("settings_screen"); },
                                test::UI_WAIT_MS));
    launcher->show_play();
    fs::remove(record() / "crash");

    // The API refuses the ticket: the token is dropped and the next request asks for a sign-in.
    server.faults().push("/api/auth/game-ticket", {.status = 401, .body = R"({"detail": "no"})"});
    launcher->play_flow().play();
    // The save that drops the token runs on a worker: wait for the file itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher->context().auth_token().empty(); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !file().contains("auth_token_enc"); }, test::UI_WAIT_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status_text().startsWith("Запускаем"); }, test::UI_WAIT_MS));
    EXPECT_EQ(button("Журнал"), nullptr) << "a new request takes the last report's offers away";
    launcher->play_flow().play();
    EXPECT_TRUE(wait_gate("Войди в Quillmar"));
}

// "Отмена" shows while a play prepares; it (or Escape) stops the play whatever step runs, the
// line says so without an error toast, nothing of the run stays, and the next play completes.
TEST_F(PlayJourney, APlayCancelledByEscapeOrTheButtonLeavesNothingAndTheNextOneCompletes) {
    ASSERT_NO_FATAL_FAILURE(start_signed_in());
    const std::string archive =
        "/java/" + devserver::java_archive_name(JAVA_VENDOR_OS, devserver::JavaLayout::top_folder);
    const auto cancel_button = [&] { return launcher->root()->findChild<QPushButton*>("cancel_button"); };
    for (const bool by_escape : {true, false}) {
        SCOPED_TRACE(by_escape ? "Escape" : "the button");
        server.faults().push(archive, {.pass_through = true, .paced_block = 16, .pace = 100ms});
        ASSERT_NO_FATAL_FAILURE(enter_first_server());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !server.faults().seen(archive).empty(); }, test::UI_WAIT_MS));
        ASSERT_TRUE(cancel_button());
        EXPECT_TRUE(cancel_button()->isVisible());
        if (by_escape)
            QTest::keyClick(launcher->root(), Qt::Key_Escape);
        else
            QTest::mouseClick(cancel_button(), Qt::LeftButton);
        ASSERT_TRUE(wait_status("Запуск отменён.", test::UI_WAIT_MS)) << status_text().toStdString();
        EXPECT_FALSE(launcher->play_flow().preparing());
        EXPECT_FALSE(cancel_button()->isVisible());
        EXPECT_NE(toast_text(), "Запуск отменён.") << "a cancel is no failure to toast about";
        std::vector<std::string> left;
        for (const fs::path& folder : {paths.update_dir, paths.runtime_dir})
            if (fs::exists(folder))
                for (const auto& entry : fs::directory_iterator(folder))
                    left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{});
        EXPECT_TRUE(platform::FileLock::try_acquire(game_dir() / GAME_FOLDER_LOCK_NAME).has_value());
    }
    QTest::keyClick(launcher->root(), Qt::Key_Escape);  // nothing to cancel: nothing happens
    EXPECT_EQ(status_text(), "Запуск отменён.");

    launcher->play_flow().play();
    ASSERT_TRUE(wait_status("Игра закрыта. Готов к запуску.")) << status_text().toStdString();
}

// The window closes while Java still downloads: the play is stopped, and the launcher leaves
// neither a temporary, nor a half-installed runtime, nor the game folder locked.
TEST_F(PlayJourney, ClosingTheWindowStopsAPreparingPlayCleanly) {
    ASSERT_NO_FATAL_FAILURE(start_signed_in());
    const std::string archive =
        "/java/" + devserver::java_archive_name(JAVA_VENDOR_OS, devserver::JavaLayout::top_folder);
    server.faults().push(archive, {.pass_through = true, .paced_block = 64, .pace = 200ms});
    ASSERT_NO_FATAL_FAILURE(enter_first_server());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.faults().seen(archive).empty(); }, test::UI_WAIT_MS));

    launcher.reset();

    std::vector<std::string> left;
    for (const fs::path& folder : {paths.update_dir, paths.runtime_dir})
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{}) << "no temporary, no staging folder";
    EXPECT_TRUE(platform::FileLock::try_acquire(game_dir() / GAME_FOLDER_LOCK_NAME).has_value());
}

}  // namespace
}  // namespace quillmar
