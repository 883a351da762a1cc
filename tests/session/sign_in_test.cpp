#include "session/sign_in.h"

#include <gtest/gtest.h>

#include "core/json_file.h"
#include "core/user_error.h"
#include "support/context_fixture.h"

namespace quillmar {
namespace {

using devserver::CannedReply;
using Kind = SoftReloadOutcome::Kind;

const char* SESSION = "/api/session";
const char* LOGIN = "/api/auth/login";
const std::string UNREACHABLE = "https://127.0.0.1:1";

// The sign-in's writers against the stand-in, without a window: what each answer leaves in the
// state in memory, in the state file and in the signed-in flag.
class SignInTest : public test::ContextTest {
  protected:
    // The token the state file holds; nothing when the file was never written.
    std::optional<std::string> saved_token() {
        const auto file = read_json_object(ctx->paths.state_path);
        if (!file)
            return std::nullopt;
        if (!file->contains("auth_token_enc"))
            return "";
        return unprotect_token((*file)["auth_token_enc"].get<std::string>(), test::fake_crypter());
    }
    // A case of its own: `replies` queued, no state file yet, the context at `api_base`.
    void use(const std::vector<CannedReply>& replies, const std::string& path, const std::string& api_base) {
        std::filesystem::remove(ctx->paths.state_path);
        _seen_before = server.faults().seen(path).size();
        for (const auto& reply : replies)
            server.faults().push(path, reply);
        ctx = std::make_unique<Context>(ctx->state.snapshot(), ctx->paths, test::fake_crypter(), http,
                                        api_base.empty() ? server.base_url() : api_base, system_clock());
    }
    // Requests to `path` since the case began.
    std::size_t requests(const std::string& path) { return server.faults().seen(path).size() - _seen_before; }
    std::string session_for(const std::string& device) {
        return R"({"username":"Steve","deviceId":")" + device + R"(","avatar_rev":3})";
    }

  private:
    std::size_t _seen_before = 0;
};

TEST_F(SignInTest, EachSessionAnswerLeavesItsSignIn) {
    struct Case {
        const char* name;
        std::vector<CannedReply> replies;  // none: the stand-in's own answer
        std::string api_base;              // empty: the stand-in
        SessionVerdict verdict;
        bool token_kept;
        std::optional<bool> signed_in;  // nothing: as it was
    };
    const std::string other_field_matches =
        R"({"username":"Steve","deviceId":"other","device_id":")" + device_id + "\"}";
    const Case cases[] = {
        {"confirmed", {}, "", SessionVerdict::confirmed, true, true},
        {"one device field matches",
         {{.body = other_field_matches}},
         "",
         SessionVerdict::confirmed,
         true,
         true},
        {"401", {{.status = 401, .body = R"({"detail":"no"})"}}, "", SessionVerdict::rejected, false, false},
        {"403", {{.status = 403, .body = "{}"}}, "", SessionVerdict::rejected, false, false},
        {"503 until the retries run out", std::vector<CannedReply>(4, {.status = 503, .body = "{}"}), "",
         SessionVerdict::rejected, false, false},
        {"foreign device", {{.body = session_for("other")}}, "", SessionVerdict::rejected, false, false},
        {"no username",
         {{.body = R"({"device_id":")" + device_id + "\"}"}},
         "",
         SessionVerdict::rejected,
         false,
         false},
        {"bad avatar_rev",
         {{.body = R"({"username":"Steve","device_id":")" + device_id + R"(","avatar_rev":"x"})"}},
         "",
         SessionVerdict::rejected,
         false,
         false},
        {"not JSON", {{.body = "<html>"}}, "", SessionVerdict::unreachable, true, std::nullopt},
        {"no connection", {}, UNREACHABLE, SessionVerdict::unreachable, true, std::nullopt},
    };
    for (const Case& c : cases) {
        for (const bool before : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (before ? ", signed in before" : ""));
            ctx = make_context([](LauncherState& s) { s.set_auth_token("  " + s.auth_token() + " "); });
            use(c.replies, SESSION, c.api_base);
            ctx->authenticated = before;
            const std::string token = token_to_check(*ctx);
            ASSERT_EQ(token, ctx->auth_token()) << "stored back trimmed";
            const std::atomic<int> newest{1};

            const auto answer = check_stored_session(*ctx, newest, 1);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->verdict, c.verdict);
            EXPECT_EQ(answer->nick, c.verdict == SessionVerdict::confirmed ? "Steve" : "");
            EXPECT_EQ(ctx->auth_token(), c.token_kept ? token : "");
            EXPECT_EQ(ctx->authenticated, c.signed_in.value_or(before));
            EXPECT_EQ(signed_in(*ctx), ctx->authenticated && c.token_kept);
            // What changed reached the file; an unreachable server changed nothing.
            if (c.verdict == SessionVerdict::unreachable)
                EXPECT_EQ(saved_token(), std::nullopt);
            else
                EXPECT_EQ(saved_token(), c.token_kept ? token : "");
        }
    }
}

// A check that a newer one replaced while its request was out leaves everything as it was, even
// when its answer would have dropped the token.
TEST_F(SignInTest, AReplacedCheckChangesNothing) {
    for (const int status : {200, 401}) {
        SCOPED_TRACE(status);
        ctx = make_context();
        use({{.status = status, .body = status == 200 ? session_for(device_id) : "{}"}}, SESSION, "");
        ctx->authenticated = true;
        const std::string token = ctx->auth_token();
        const std::atomic<int> newest{2};
        EXPECT_EQ(check_stored_session(*ctx, newest, 1), std::nullopt);
        EXPECT_EQ(requests(SESSION), 1u) << "the request itself went out";
        EXPECT_EQ(ctx->auth_token(), token);
        EXPECT_TRUE(ctx->authenticated);
        EXPECT_EQ(saved_token(), std::nullopt);
    }
}

TEST_F(SignInTest, NoTokenIsCheckedAsNone) {
    for (const char* stored : {"", "   "}) {
        ctx = make_context([&](LauncherState& s) { s.set_auth_token(stored); });
        EXPECT_EQ(token_to_check(*ctx), "");
        EXPECT_EQ(ctx->auth_token(), "") << "blanks are no token";
    }
}

TEST_F(SignInTest, EachLoginAnswerLeavesItsSignIn) {
    struct Case {
        const char* name;
        std::string nick;
        std::string password;
        std::vector<CannedReply> replies;
        std::string api_base;
        std::string code;     // what the prompt answers
        std::string outcome;  // the nick signed in as, or the sentence thrown
        int requests;
    };
    const Case cases[] = {
        {"right password", "steve", "creeper123", {}, "", "", "Steve", 1},
        {"wrong password", "Steve", "creeper12", {}, "", "", "Неверный ник или пароль.", 1},
        {"two-factor code given", "Alex", "enderman456", {}, "", "123456", "Alex", 2},
        {"two-factor code withheld", "Alex", "enderman456", {}, "", "", "Нужен код двухфакторной защиты.", 1},
        {"wrong two-factor code",
         "Alex",
         "enderman456",
         {},
         "",
         "000000",
         "Неверный код двухфакторной защиты.",
         2},
        {"incomplete reply",
         "Steve",
         "creeper123",
         {{.body = R"({"username":"Steve"})"}},
         "",
         "",
         "Сервер вернул неполный ответ.",
         1},
        {"no connection",
         "Steve",
         "creeper123",
         {},
         UNREACHABLE,
         "",
         "Не удалось связаться с Quillmar. Проверьте интернет.",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx = make_context([](LauncherState& s) { s.set_auth_token({}); });
        use(c.replies, LOGIN, c.api_base);
        std::string result;
        try {
            result = log_in(*ctx, c.nick, c.password, [&] { return c.code; });
        } catch (const UserError& error) {
            result = error.what();
        }
        EXPECT_EQ(result, c.outcome);
        EXPECT_EQ(requests(LOGIN), static_cast<std::size_t>(c.requests));
        const bool in = c.outcome == "Steve" || c.outcome == "Alex";
        EXPECT_EQ(ctx->authenticated, in);
        EXPECT_EQ(ctx->auth_token().empty(), !in);
        if (in) {
            EXPECT_EQ(ctx->state.snapshot().username, c.outcome);
            EXPECT_EQ(saved_token(), ctx->auth_token());
        } else {
            EXPECT_EQ(saved_token(), std::nullopt) << "nothing is saved";
        }
    }
}

TEST_F(SignInTest, EachReloadAnswerLeavesItsSignIn) {
    struct Case {
        const char* name;
        std::vector<CannedReply> replies;
        std::string api_base;
        Kind kind;
        std::string message;
    };
    const Case cases[] = {
        {"confirmed", {}, "", Kind::success, ""},
        {"401", {{.status = 401, .body = "{}"}}, "", Kind::reauth, ""},
        {"403", {{.status = 403, .body = "{}"}}, "", Kind::reauth, ""},
        {"500", std::vector<CannedReply>(4, {.status = 500, .body = "{}"}), "", Kind::failure,
         "Сессия недоступна (500)"},
        {"foreign device",
         {{.body = session_for("other")}},
         "",
         Kind::failure,
         "Сессия не подходит этому устройству"},
        {"not JSON", {{.body = "<html>"}}, "", Kind::failure, "Нет связи с Quillmar"},
        {"no username",
         {{.body = R"({"device_id":")" + device_id + "\"}"}},
         "",
         Kind::failure,
         "Не удалось обновить сессию"},
        {"no connection", {}, UNREACHABLE, Kind::failure, "Нет связи с Quillmar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx = make_context();
        use(c.replies, SESSION, c.api_base);
        ctx->authenticated = true;
        const std::string token = ctx->auth_token();
        const SoftReloadOutcome outcome = soft_reload(*ctx);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.username, c.kind == Kind::success ? "Steve" : "");
        // Whatever the answer, the reload keeps the sign-in: a reauth is the window's to drop.
        EXPECT_EQ(ctx->auth_token(), token);
        EXPECT_TRUE(ctx->authenticated);
        EXPECT_EQ(saved_token(), c.kind == Kind::success ? std::optional(token) : std::nullopt);
        EXPECT_EQ(ctx->servers.servers().empty(), c.kind != Kind::success) << "the list came with success";
    }
}

TEST_F(SignInTest, AReloadWhoseListFailsStillSucceedsWithTheOldList) {
    ctx->servers.replace({{{"id", 1}, {"name", "old"}}}, nullptr);
    server.faults().push("/api/servers", {.body = R"({"servers":[]})", .cut_after = 3}, 4);
    ctx->authenticated = true;
    EXPECT_EQ(soft_reload(*ctx).kind, Kind::success);
    ASSERT_EQ(ctx->servers.servers().size(), 1u);
    EXPECT_EQ(ctx->servers.servers()[0]["name"], "old");
}

TEST_F(SignInTest, SigningOutDropsTokenAndFlagInMemory) {
    ctx->authenticated = true;
    sign_out(*ctx);
    EXPECT_EQ(ctx->auth_token(), "");
    EXPECT_FALSE(ctx->authenticated);
    EXPECT_FALSE(signed_in(*ctx));
    EXPECT_EQ(saved_token(), std::nullopt) << "the caller saves";
    ctx->state.save();
    EXPECT_EQ(saved_token(), "");
}

}  // namespace
}  // namespace quillmar
