/*
 * Runs SignInFlow on its own, with callbacks that write down which screen it asks for instead of
 * showing one. A test queues a reply for the session request if it needs a special one, builds the
 * context, builds the flow and only then starts a check or a soft reload. After both have come to
 * rest it compares the recorded screens with the state left behind: the authenticated flag, the
 * token, the status line and the toast.
 */
#include "app/sign_in_flow.h"

#include "flow_fixture.h"

namespace quillmar {
namespace {

using namespace std::chrono_literals;
using devserver::CannedReply;

class SignInAlone : public test::FlowTest {
  protected:
    // Names of the requested screens in order; comparing the whole list catches a surplus or
    // repeated screen as well as a missing one.
    std::vector<std::string> screens;
    std::unique_ptr<SignInFlow> flow;

    // The watchdog gets a minute: a slow machine's answer must not race it here.
    void SetUp() override { scheduler.set_scale(5.0); }
    // Takes the context as it stands, so make_context() comes first where a test needs its own. A
    // second call replaces the flow of the previous case.
    void make_flow() {
        flow = std::make_unique<SignInFlow>(
            services(),
            SignInScreens{.loading = [this] { screens.push_back("loading"); },
                          .login = [this] { screens.push_back("login"); },
                          .connection = [this] { screens.push_back("connection"); },
                          .signed_in = [this] { screens.push_back("shell"); }},
            20s);
    }
    // Waits for both kinds of work, because a soft reload without the shell turns into a full
    // check.
    bool settled() {
        return QTest::qWaitFor([&] { return !flow->checking() && !flow->soft_reload_busy(); },
                               test::FLOW_WAIT_MS);
    }
};

// Each answer to the start-up check leads to its screen, and only to it.
TEST_F(SignInAlone, EachCheckAnswerLeadsToItsScreen) {
    struct Case {
        const char* name;
        std::optional<CannedReply> reply;
        std::string api_base;
        std::vector<std::string> expected;
    };
    // A case without a reply gets the server's own answer. In the unreachable case the address
    // points to a local port where no server is expected, which must lead to the connection screen
    // and not to the login gate.
    const std::vector<Case> cases = {
        {"confirmed", std::nullopt, "", {"loading", "shell"}},
        {"rejected", CannedReply{.status = 401, .body = "{}"}, "", {"loading", "login"}},
        {"foreign device",
         CannedReply{.body = R"({"username":"Steve","device_id":"other"})"},
         "",
         {"loading", "login"}},
        {"unreachable", std::nullopt, "https://127.0.0.1:1", {"loading", "connection"}},
    };
    for (const auto& c : cases) {
        screens.clear();
        if (c.reply)
            server.faults().push("/api/session", *c.reply);
        make_context(std::nullopt, c.api_base);
        ctx->authenticated = false;  // as at start-up
        make_flow();
        flow->begin_session_check();
        ASSERT_TRUE(settled()) << c.name;
        EXPECT_EQ(screens, c.expected) << c.name;
        // Reset to false before each check, so true here proves that this very check confirmed the
        // session.
        EXPECT_EQ(ctx->authenticated, c.expected.back() == "shell") << c.name;
    }
}

TEST_F(SignInAlone, WithoutATokenTheLoginGateComesAtOnce) {
    make_context("");
    make_flow();
    flow->begin_session_check();
    // Read without waiting: the gate must be there when begin_session_check() returns, with no
    // loading screen before it.
    EXPECT_EQ(screens, std::vector<std::string>{"login"});
    EXPECT_FALSE(flow->checking());
}

// "↻" says how it went on the status line and in a toast; a rejected token sends the player to
// the login gate with the token gone.
TEST_F(SignInAlone, TheSoftReloadReportsEachOutcome) {
    struct Case {
        const char* name;
        std::optional<CannedReply> reply;
        std::string status;
        std::string toast;
    };
    // The foreign device is named by deviceId here and by device_id in the start-up check, so both
    // spellings have to be understood. In the rejected case the status line keeps its progress
    // text and only the toast tells the outcome.
    const std::vector<Case> cases = {
        {"confirmed", std::nullopt, "Готов к запуску", "Обновлено"},
        {"refused", CannedReply{.status = 404, .body = "{}"}, "Сессия недоступна (404)",
         "Сессия недоступна (404)"},
        {"foreign device", CannedReply{.body = R"({"username":"Steve","deviceId":"other"})"},
         "Сессия не подходит этому устройству", "Сессия не подходит этому устройству"},
        {"not JSON", CannedReply{.body = "<html>"}, "Нет связи с Quillmar", "Нет связи с Quillmar"},
        {"no name", CannedReply{.body = R"({"device_id":")" + device_id + "\"}"},
         "Не удалось обновить сессию", "Не удалось обновить сессию"},
        {"rejected", CannedReply{.status = 401, .body = "{}"}, "Обновляем…", "Сессия истекла — войди снова"},
    };
    for (const auto& c : cases) {
        if (c.reply)
            server.faults().push("/api/session", *c.reply);
        // A new context for each case, so no token or flag is left over from the one before.
        make_context();
        make_flow();
        screens.clear();
        flow->soft_reload(true);
        ASSERT_TRUE(settled()) << c.name;
        EXPECT_EQ(status.text().toStdString(), c.status) << c.name;
        EXPECT_EQ(last_toast(), c.toast) << c.name;
        const bool rejected = std::string(c.name) == "rejected";
        EXPECT_EQ(screens, rejected ? std::vector<std::string>{"login"} : std::vector<std::string>{})
            << c.name;
        // Only the 401 costs the player the token; a 404, a foreign device or an unreadable answer
        // leaves it in place.
        EXPECT_EQ(ctx->auth_token().empty(), rejected) << c.name;
    }
}

TEST_F(SignInAlone, TheSoftReloadWithoutTheShellIsAFullCheck) {
    make_flow();
    flow->soft_reload(false);
    // Read before waiting, since this text belongs to the check while it is still under way.
    EXPECT_EQ(status.text(), "Обновляем сессию…");
    ASSERT_TRUE(settled());
    EXPECT_EQ(screens, (std::vector<std::string>{"loading", "shell"}));
}

}  // namespace
}  // namespace quillmar
