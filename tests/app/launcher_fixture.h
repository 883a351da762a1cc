#pragma once

#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/launcher.h"
#include "core/json_file.h"
#include "servers/ui/play_screen.h"
#include "support/fake_clock.h"
#include "support/fake_crypter.h"
#include "support/java_search.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace quillmar::test {

namespace fs = std::filesystem;
using devserver::CannedReply;
using namespace std::chrono_literals;

// How long a flow may take before a wait gives up: generous, because a sanitizer build on a
// busy machine is many times slower. Waits end as soon as their condition holds.
inline constexpr int UI_WAIT_MS = 60000;

// The launcher's sign-in against the stand-in over real HTTPS. Waits between retries go
// through a fake clock and the UI delays are scaled down 100 times, so no test waits for
// real seconds.
class LauncherTest : public StandInTest {
  protected:
    TempDir dir;
    // Workers the test started may still be mid-request when it ends; the clock their session
    // waits on must outlive them.
    FakeClock& clock = *new FakeClock;
    std::shared_ptr<HttpSession> http = std::make_shared<HttpSession>(clock, server.ca_file().string());
    AppPaths paths = AppPaths::under(dir / "app");
    std::string api_base = server.base_url();
    TokenCrypter crypter = fake_crypter();  // what launch() hands the launcher
    std::unique_ptr<Launcher> launcher;

    std::string device_id = "0d6c6f7e-1111-4222-8333-944455556666";

    void write_state(const std::string& token) {
        Json state = {{"device_id", device_id}, {"username", "Steve"}};
        if (!token.empty())
            state["auth_token"] = token;
        write_json_file(paths.state_path, state);
    }
    // Starts the launcher on the state file as it stands. With `stand_in_play` the play pipeline
    // takes Java, Mojang and Forge from the stand-in and counts only runtimes it installed.
    void launch(bool stand_in_play = false) {
        Launcher::Options options{.paths = paths,
                                  .crypter = crypter,
                                  .http = http,
                                  .api_base = api_base,
                                  .delay_scale = 0.01,
                                  .totp_limit = 20s};
        if (stand_in_play) {
            PlaySources sources;
            sources.java_vendor_base = server.base_url();
            sources.game = server.game_endpoints();
            sources.java_search = installed_java_only;
            options.play_sources = std::move(sources);
        }
        launcher = std::make_unique<Launcher>(std::move(options));
        launcher->root()->show();
    }
    void start(const std::string& token = "") {
        fs::create_directories(paths.app_dir);
        write_state(token);
        launch();
    }
    QString gate_title() {
        auto* title = launcher->root()->findChild<QLabel*>("gate_title");
        return title ? title->text() : QString();
    }
    bool wait_gate(const QString& title) {
        return QTest::qWaitFor([&] { return gate_title() == title; }, UI_WAIT_MS);
    }
    bool wait_shell() {
        return QTest::qWaitFor([&] { return launcher->root()->findChild<QWidget*>("shell") != nullptr; },
                               UI_WAIT_MS);
    }
    Json file() { return read_json_object(paths.state_path).value_or(Json()); }
    // For what the launcher writes from a worker.
    bool file_gets(const std::string& key, const Json& value) {
        return QTest::qWaitFor([&] { return file().value(key, Json()) == value; }, UI_WAIT_MS);
    }
    std::vector<ServerCard*> cards() {
        auto* screen = launcher->root()->findChild<PlayScreen*>("play_screen");
        return screen ? screen->cards() : std::vector<ServerCard*>{};
    }
    // The shell and the empty play screen each load the list and each rebuild the screen; wait
    // until no load is left and the cards stand.
    bool wait_cards(size_t count) {
        return QTest::qWaitFor([&] { return !launcher->servers().loading() && cards().size() == count; },
                               UI_WAIT_MS);
    }
    std::string valid_token() { return server.sessions().open("Steve", device_id); }
    QString toast_text() {
        auto* text = launcher->root()->findChild<QLabel*>("toast_text");
        return text ? text->text() : QString();
    }
    void type_and_sign_in(const QString& nick, const QString& password) {
        ASSERT_TRUE(wait_gate("Войди в Quillmar"));
        launcher->root()->findChild<QLineEdit*>("username_entry")->setText(nick);
        auto* password_entry = launcher->root()->findChild<QLineEdit*>("password_entry");
        password_entry->setText(password);
        QTest::keyClick(password_entry, Qt::Key_Return);
    }
    QInputDialog* wait_totp_dialog() {
        QInputDialog* dialog = nullptr;
        bool shown = QTest::qWaitFor(
            [&] { return (dialog = launcher->root()->findChild<QInputDialog*>("totp_dialog")); }, UI_WAIT_MS);
        return shown ? dialog : nullptr;
    }
};

}  // namespace quillmar::test
