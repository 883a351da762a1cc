#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "app/launcher_fixture.h"

namespace quillmar {
namespace {

using devserver::CannedReply;
using namespace std::chrono_literals;

class SignIn : public test::LauncherTest {};

TEST_F(SignIn, WithoutATokenTheLoginGateFollowsAtOnce) {
    start();
    ASSERT_TRUE(wait_gate("Войди в Quillmar"));
    EXPECT_EQ(launcher->root()->findChild<QLineEdit*>("username_entry")->text(), "Steve");
    EXPECT_TRUE(server.faults().seen("/api/session").empty());
}

TEST_F(SignIn, AConfirmedTokenOpensTheShell) {
    start(valid_token());
    EXPECT_EQ(gate_title(), "Проверяем лаунчер");
    ASSERT_TRUE(wait_shell());
    EXPECT_TRUE(launcher->context().authenticated);
    auto seen = server.faults().seen("/api/session");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Authorization").value_or(""), "Bearer " + launcher->context().auth_token());
    Json state = file();
    EXPECT_EQ(state["username"], "Steve");
    EXPECT_TRUE(state.contains("auth_token_enc"));
    EXPECT_EQ(state["avatar_rev"], 3);
}

// The secret service may take seconds to open the stored token: a worker asks it while the
// first gate shows, and the session check follows.
TEST_F(SignIn, TheStoredTokenIsOpenedOffTheUiThreadBehindTheGate) {
    const std::string token = valid_token();
    const std::string sealed = protect_token(token, test::fake_crypter());
    std::filesystem::create_directories(paths.app_dir);
    write_json_file(paths.state_path,
                    {{"device_id", device_id}, {"username", "Steve"}, {"auth_token_enc", sealed}});
    struct Calls {
        std::mutex mutex;
        std::vector<std::thread::id> threads;
        std::promise<void> opening;
        std::promise<void> release;
    };
    auto calls = std::make_shared<Calls>();
    std::shared_future<void> released = calls->release.get_future().share();
    const std::thread::id ui_thread = std::this_thread::get_id();
    crypter = [calls, released, ui_thread](std::string_view bytes, platform::CryptDirection direction) {
        bool first = false;
        {
            const std::lock_guard lock(calls->mutex);
            calls->threads.push_back(std::this_thread::get_id());
            first = calls->threads.size() == 1;
        }
        // Held until the test lets go, but never on the UI thread, which would hang the test.
        if (first)
            calls->opening.set_value();
        if (first && std::this_thread::get_id() != ui_thread)
            released.wait_for(std::chrono::milliseconds(test::UI_WAIT_MS));
        return test::fake_seal(bytes, direction);
    };
    launch();
    ASSERT_EQ(calls->opening.get_future().wait_for(std::chrono::milliseconds(test::UI_WAIT_MS)),
              std::future_status::ready);
    QTest::qWait(100);
    EXPECT_EQ(gate_title(), "Проверяем лаунчер");
    EXPECT_TRUE(server.faults().seen("/api/session").empty()) << "checked before the token was opened";
    ASSERT_TRUE(QTest::qWaitFor([&] { return file().contains("soft_update"); }, test::UI_WAIT_MS));
    EXPECT_EQ(file().value("auth_token_enc", Json()), sealed) << "the save at start-up kept the token";

    calls->release.set_value();
    ASSERT_TRUE(wait_shell());
    auto seen = server.faults().seen("/api/session");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Authorization").value_or(""), "Bearer " + token);
    const std::lock_guard lock(calls->mutex);
    for (const std::thread::id thread : calls->threads)
        EXPECT_NE(thread, ui_thread) << "the crypter ran on the UI thread";
}

TEST_F(SignIn, RejectedOrMalformedSessionsDropTheToken) {
    struct Case {
        const char* name;
        std::vector<CannedReply> replies;
    };
    const Case cases[] = {
        {"401", {{.status = 401, .body = R"({"detail":"no"})"}}},
        {"403", {{.status = 403, .body = "{}"}}},
        {"503 until the retries run out", std::vector<CannedReply>(4, {.status = 503, .body = "{}"})},
        {"foreign device",
         {{.status = 200, .body = R"({"username":"Steve","deviceId":"x","device_id":"y"})"}}},
        {"no username", {{.status = 200, .body = R"({"device_id":"0d6c6f7e-1111-4222-8333-944455556666"})"}}},
        {"bad avatar_rev",
         {{.status = 200,
           .body =
               R"({"username":"Steve","device_id":"0d6c6f7e-1111-4222-8333-944455556666","avatar_rev":"x"})"}}},
    };
    for (const auto& c : cases) {
        for (const auto& reply : c.replies)
            server.faults().push("/api/session", reply);
        start("some-token");
        EXPECT_TRUE(wait_gate("Войди в Quillmar")) << c.name << " shows " << gate_title().toStdString();
        EXPECT_FALSE(file().contains("auth_token_enc")) << c.name;
        EXPECT_FALSE(launcher->context().authenticated) << c.name;
        launcher.reset();
    }
}

TEST_F(SignIn, AQuickRejectionIsNotReplacedByTheWatchdog) {
    server.faults().push("/api/session", {.status = 401, .body = "{}"});
    start("some-token");
    ASSERT_TRUE(wait_gate("Войди в Quillmar"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher->sign_in().watchdog_pending(); }, test::UI_WAIT_MS))
        << "the watchdog never ran";
    EXPECT_EQ(gate_title(), "Войди в Quillmar");
}

TEST_F(SignIn, OneMatchingDeviceFieldIsEnough) {
    server.faults().push("/api/session", {.body = R"({"username":"Steve","deviceId":"other","device_id":")" +
                                                  device_id + "\"}"});
    start("some-token");
    EXPECT_TRUE(wait_shell());
}

TEST_F(SignIn, NoConnectionKeepsTheTokenAndRetryStartsANewCheck) {
    api_base = "https://127.0.0.1:1";
    start("kept-token");
    ASSERT_TRUE(wait_gate("Не удалось проверить вход"));
    EXPECT_EQ(unprotect_token(file()["auth_token_enc"].get<std::string>(), test::fake_crypter()),
              "kept-token");
    QTest::mouseClick(launcher->root()->findChild<QPushButton*>("retry_button"), Qt::LeftButton);
    EXPECT_EQ(gate_title(), "Проверяем вход…");
    EXPECT_TRUE(wait_gate("Не удалось проверить вход"));
}

TEST_F(SignIn, ALateAnswerOpensTheShellOverTheConnectionGate) {
    // The watchdog fires after 120 ms here; the answer takes 1.5 s.
    server.faults().push("/api/session", {.delay = 1500ms, .pass_through = true});
    start(valid_token());
    ASSERT_TRUE(wait_gate("Не удалось проверить вход"));
    EXPECT_TRUE(wait_shell());
}

TEST_F(SignIn, AfterARetryOnlyTheNewerCheckCounts) {
    server.faults().push("/api/session", {.delay = 1500ms, .pass_through = true});
    server.faults().push("/api/session", {.status = 401, .body = "{}"});
    start(valid_token());
    ASSERT_TRUE(wait_gate("Не удалось проверить вход"));
    // On a loaded machine the retry's request could reach the server first and take the slow
    // confirmation meant for the first one.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.faults().seen("/api/session").size() == 1; }, test::UI_WAIT_MS));
    QTest::mouseClick(launcher->root()->findChild<QPushButton*>("retry_button"), Qt::LeftButton);
    ASSERT_TRUE(wait_gate("Войди в Quillmar"));
    // The first check's confirmation arrives later and must change nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher->sign_in().checking(); }, test::UI_WAIT_MS));
    EXPECT_EQ(gate_title(), "Войди в Quillmar");
    EXPECT_FALSE(launcher->context().authenticated);
}

TEST_F(SignIn, LoginSendsTheTrimmedNickAndStoresTheSession) {
    start();
    type_and_sign_in("  steve ", " creeper123");
    // A wrong password (the blank is kept) is refused with the server's words.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toast_text().isEmpty(); }, test::UI_WAIT_MS));
    EXPECT_EQ(toast_text(), "Неверный ник или пароль.");
    auto seen = server.faults().seen("/api/auth/login");
    ASSERT_EQ(seen.size(), 1u);
    Json body = Json::parse(seen[0].body);
    EXPECT_EQ(body["username"], "steve");
    EXPECT_EQ(body["password"], " creeper123");
    EXPECT_EQ(body["device_id"], device_id);

    type_and_sign_in("  steve ", "creeper123");
    ASSERT_TRUE(wait_shell());
    EXPECT_EQ(launcher->sign_in().typed().username, "Steve");
    EXPECT_TRUE(launcher->sign_in().typed().password.isEmpty());
    Json state = file();
    EXPECT_EQ(state["username"], "Steve");
    EXPECT_TRUE(state.contains("auth_token_enc"));
}

// While the request runs the button is busy and a second Enter sends nothing; a refusal then
// stays under the button, besides the toast, until the player types again.
TEST_F(SignIn, ALoginUnderWayIsBusyAndItsFailureStaysOnTheForm) {
    server.faults().push("/api/auth/login", {.delay = 600ms, .pass_through = true});
    start();
    type_and_sign_in("steve", "wrong");
    auto* button = launcher->root()->findChild<QPushButton*>("login_button");
    auto* error = launcher->root()->findChild<QLabel*>("login_error");
    ASSERT_TRUE(button && error);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "Входим…");
    QTest::keyClick(launcher->root()->findChild<QLineEdit*>("password_entry"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, test::UI_WAIT_MS));
    EXPECT_EQ(button->text(), "Войти и играть");
    EXPECT_EQ(server.faults().seen("/api/auth/login").size(), 1u);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "Неверный ник или пароль.");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return toast_text() == "Неверный ник или пароль."; }, test::UI_WAIT_MS));
    // A toast goes; the form's words stay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast_text().isEmpty(); }, 10000));
    EXPECT_TRUE(error->isVisible());
    QTest::keyClick(launcher->root()->findChild<QLineEdit*>("password_entry"), Qt::Key_A);
    EXPECT_FALSE(error->isVisible());
}

TEST_F(SignIn, WithoutTheServerTheLoginSaysSoOnTheForm) {
    start();
    ASSERT_TRUE(wait_gate("Войди в Quillmar"));
    server.stop();
    type_and_sign_in("steve", "creeper123");
    auto* error = launcher->root()->findChild<QLabel*>("login_error");
    ASSERT_TRUE(error);
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, test::UI_WAIT_MS));
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_TRUE(launcher->root()->findChild<QPushButton*>("login_button")->isEnabled());
}

TEST_F(SignIn, EmptyFieldsAreRefusedWithoutARequest) {
    start();
    type_and_sign_in("Steve", "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toast_text().isEmpty(); }, 5000));
    EXPECT_EQ(toast_text(), "Введите игровой ник и пароль.");
    EXPECT_TRUE(server.faults().seen("/api/auth/login").empty());
}

TEST_F(SignIn, TwoFactorPromptAnsweredCancelledOrWrong) {
    struct Case {
        std::optional<QString> code;  // nothing: cancel
        QString toast;                // empty: the shell opens
    };
    const Case cases[] = {
        {std::nullopt, "Нужен код двухфакторной защиты."},
        {QString("000000"), "Неверный код двухфакторной защиты."},
        {QString(" 123456 "), ""},
    };
    for (const auto& c : cases) {
        start();
        type_and_sign_in("Alex", "enderman456");
        QInputDialog* dialog = wait_totp_dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->labelText(), "Код двухфакторной защиты (из приложения):");
        QStringList buttons;
        for (auto* button : dialog->findChildren<QPushButton*>())
            buttons << button->text();
        buttons.sort();
        EXPECT_EQ(buttons, QStringList({"ОК", "Отмена"})) << "the prompt speaks the interface's language";
        // Answered by keys: Enter takes the code, Escape cancels.
        if (c.code) {
            dialog->setTextValue(*c.code);
            QTest::keyClick(dialog, Qt::Key_Return);
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(wait_shell());
            EXPECT_EQ(file()["avatar_url"], "/api/public/avatar/Alex.png?v=1");
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return toast_text() == c.toast; }, test::UI_WAIT_MS))
                << c.toast.toStdString();
        }
        launcher.reset();
    }
    auto logins = server.faults().seen("/api/auth/login");
    ASSERT_EQ(logins.size(), 5u) << "cancel sends one request, a wrong and a right code two each";
    EXPECT_EQ(Json::parse(logins[4].body)["totp_code"], "123456");
}

}  // namespace
}  // namespace quillmar
