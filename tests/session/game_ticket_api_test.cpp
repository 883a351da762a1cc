#include "session/game_ticket_api.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "core/json_file.h"
#include "net/request_error.h"
#include "support/context_fixture.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using devserver::CannedReply;

const char* TICKET_PATH = "/api/auth/game-ticket";
const char* SESSION_PATH = "/api/session";

// Another real PEM public key (EC P-256): a key the mod was given by someone else.
const std::string OTHER_PUBLIC_KEY =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAExf/ErzIjjhTUVk1PKgg2U3/zxIwz\n"
    "7XPNj+8o5ibHWyvlk6p+YmssI7drldQhDaPoCRwXw6TpRWdLl77K9B16eQ==\n"
    "-----END PUBLIC KEY-----\n";

class GameTicketTest : public test::ContextTest {
  protected:
    fs::path game = dir / "game";

    void SetUp() override {
        ContextTest::SetUp();
        fs::create_directories(game);
    }

    void write_session() { write_vexom_session(*ctx, game); }

    std::string failure() {
        try {
            write_session();
        } catch (const UserError& error) {
            return error.what();
        }
        ADD_FAILURE() << "the ticket was written";
        return {};
    }

    bool game_untouched() const { return fs::is_empty(game); }
    size_t requests(const char* path) { return server.faults().seen(path).size(); }
    Json session_file() const { return Json::parse(test::read_text(vexom_session_path(game))); }
};

// Two games in one folder, one after the other: the first one's end must not take the ticket the
// second one still needs.
TEST_F(GameTicketTest, AGamesEndRemovesOnlyItsOwnTicket) {
    const std::string first = write_vexom_session(*ctx, game);
    const std::string second = write_vexom_session(*ctx, game);
    ASSERT_NE(first, second);

    remove_vexom_session(game, first);
    EXPECT_EQ(session_file()["token"], second);
    remove_vexom_session(game, second);
    EXPECT_FALSE(fs::exists(vexom_session_path(game)));
}

TEST_F(GameTicketTest, ConfirmedTicketIsWrittenForTheGame) {
    const std::string launcher_token = ctx->auth_token();
    write_session();

    const Json session = session_file();
    const std::string ticket = session["token"];
    const std::string expected = "{\n  \"token\": \"" + ticket + "\",\n  \"localToken\": \"" + ticket +
                                 "\",\n  \"deviceId\": \"" + device_id + "\",\n  \"device_id\": \"" +
                                 device_id + "\",\n  \"username\": \"Steve\"\n}";
    EXPECT_EQ(test::read_text(vexom_session_path(game)), expected);

    // The file holds a ticket the server issued, never the launcher's own token.
    EXPECT_NE(ticket, launcher_token);
    const auto binding = server.sessions().find(ticket);
    ASSERT_TRUE(binding);
    EXPECT_TRUE(binding->game_ticket);
    const auto ticket_requests = server.faults().seen(TICKET_PATH);
    ASSERT_EQ(ticket_requests.size(), 1u);
    EXPECT_EQ(ticket_requests[0].method, "POST");
    EXPECT_EQ(ticket_requests[0].header("Authorization"), "Bearer " + launcher_token);
    EXPECT_TRUE(ticket_requests[0].body.empty());
    const auto confirmations = server.faults().seen(SESSION_PATH);
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].header("Authorization"), "Bearer " + ticket);

    EXPECT_EQ(test::read_text(vexom_public_key_path(game)), VEXOM_PUBLIC_KEY);
    EXPECT_EQ(ctx->auth_token(), launcher_token);

    // Every launch gets a ticket of its own.
    write_session();
    EXPECT_NE(session_file()["token"], ticket);
}

TEST_F(GameTicketTest, CyrillicUserNameIsEscaped) {
    ctx = make_context([](LauncherState& s) { s.username = "Стив"; });
    write_session();
    const std::string text = test::read_text(vexom_session_path(game));
    EXPECT_NE(text.find(R"("username": "\u0421\u0442\u0438\u0432")"), std::string::npos) << text;
    EXPECT_TRUE(
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_EQ(session_file()["username"], "Стив");
}

TEST_F(GameTicketTest, DeviceIdComesFromEitherSpelling) {
    const std::pair<Json, const char*> cases[] = {
        {{{"deviceId", "only-camel"}}, "only-camel"},
        {{{"device_id", ""}, {"deviceId", "camel-after-empty"}}, "camel-after-empty"},
        {{{"deviceId", "camel"}, {"device_id", "snake"}}, "snake"},
    };
    for (const auto& [reply, expected] : cases) {
        server.faults().push(SESSION_PATH, {.status = 200, .body = reply.dump()});
        write_session();
        const Json session = session_file();
        EXPECT_EQ(session["deviceId"], expected) << reply;
        EXPECT_EQ(session["device_id"], expected) << reply;
    }
}

TEST_F(GameTicketTest, EveryFailureLeavesTheGameFolderAlone) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
        size_t ticket_requests;
    };
    auto ticket_reply = [this](CannedReply reply, int times = 1) {
        return [this, reply, times] { server.faults().push(TICKET_PATH, reply, times); };
    };
    auto confirmation = [this](CannedReply reply, int times = 1) {
        return [this, reply, times] { server.faults().push(SESSION_PATH, reply, times); };
    };
    const Case cases[] = {
        {"no token", [this] { ctx->state.with([](LauncherState& s) { s.set_auth_token({}); }); },
         "Нет активной сессии лаунчера.", 0},
        {"empty user name", [this] { ctx->state.with([](LauncherState& s) { s.username.clear(); }); },
         "Нет активной сессии лаунчера.", 0},
        {"500 with detail (retried)",
         ticket_reply({.status = 500, .body = R"({"detail":"Тикеты временно недоступны."})"}, 4),
         "Тикеты временно недоступны.", 4},
        {"500 without JSON", ticket_reply({.status = 500, .body = "oops", .content_type = "text/plain"}, 4),
         "Не удалось выпустить игровой ticket.", 4},
        {"403 with detail", ticket_reply({.status = 403, .body = R"({"detail":"Аккаунт заблокирован."})"}),
         "Аккаунт заблокирован.", 1},
        {"422 with a list as detail", ticket_reply({.status = 422, .body = R"({"detail":[{"msg":"x"}]})"}),
         "Не удалось выпустить игровой ticket.", 1},
        {"reply without token", ticket_reply({.status = 200, .body = R"({"expires_in":300})"}),
         "Сервер вернул неполный game-ticket.", 1},
        {"empty token", ticket_reply({.status = 200, .body = R"({"token":""})"}),
         "Сервер вернул неполный game-ticket.", 1},
        {"token not text", ticket_reply({.status = 200, .body = R"({"token":12345})"}),
         "Сервер вернул неполный game-ticket.", 1},
        {"reply not JSON", ticket_reply({.status = 200, .body = "<html>", .content_type = "text/html"}),
         "Сервер вернул неполный game-ticket.", 1},
        {"confirmation 204", confirmation({.status = 204, .body = ""}),
         "Игровой ticket отклонён. Попробуй ещё раз.", 1},
        {"confirmation 401", confirmation({.status = 401, .body = R"({"detail":"нет"})"}),
         "Игровой ticket отклонён. Попробуй ещё раз.", 1},
        {"no device id", confirmation({.status = 200, .body = R"({"username":"Steve"})"}),
         "Сервер не вернул device_id для игры.", 1},
        {"empty device ids", confirmation({.status = 200, .body = R"({"device_id":"","deviceId":""})"}),
         "Сервер не вернул device_id для игры.", 1},
        {"confirmation not an object", confirmation({.status = 200, .body = R"(["device-1"])"}),
         "Сервер не вернул device_id для игры.", 1},
    };
    for (const Case& c : cases) {
        ctx = make_context();
        const size_t before = requests(TICKET_PATH);
        c.arrange();
        EXPECT_EQ(failure(), c.message) << c.name;
        EXPECT_EQ(requests(TICKET_PATH) - before, c.ticket_requests) << c.name;
        // Every scripted reply was used.
        EXPECT_FALSE(server.faults().take(TICKET_PATH)) << c.name;
        EXPECT_FALSE(server.faults().take(SESSION_PATH)) << c.name;
        EXPECT_TRUE(game_untouched()) << c.name;
        if (c.ticket_requests > 0) {
            EXPECT_FALSE(ctx->auth_token().empty()) << c.name;
        }
    }
}

TEST_F(GameTicketTest, ExpiredSessionDropsTheTokenEverywhere) {
    ctx->authenticated = true;
    ASSERT_TRUE(ctx->state.save());
    ASSERT_TRUE(read_json_object(ctx->paths.state_path)->contains("auth_token_enc"));

    server.sessions().revoke_all();
    EXPECT_EQ(failure(), "Сессия истекла. Войди снова в лаунчер.");
    EXPECT_EQ(ctx->auth_token(), "");
    EXPECT_FALSE(ctx->authenticated);
    const Json saved = *read_json_object(ctx->paths.state_path);
    EXPECT_FALSE(saved.contains("auth_token_enc"));
    EXPECT_FALSE(saved.contains("auth_token"));
    EXPECT_EQ(saved["device_id"], device_id);
    EXPECT_EQ(saved["username"], "Steve");
    EXPECT_TRUE(game_untouched());

    // The next attempt asks nothing of the server: the player has to sign in again.
    EXPECT_EQ(failure(), "Нет активной сессии лаунчера.");
    EXPECT_EQ(requests(TICKET_PATH), 1u);
}

TEST_F(GameTicketTest, NetworkFailurePassesThroughUntouched) {
    const CannedReply cut{.status = 200, .body = R"({"token":"qgt_cut"})", .cut_after = 3};
    for (const char* path : {TICKET_PATH, SESSION_PATH}) {
        server.faults().push(path, cut, 4);
        try {
            write_session();
            ADD_FAILURE() << path << ": the ticket was written";
        } catch (const RequestError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::network) << path;
        }
        EXPECT_EQ(server.faults().seen(path).size(), 4u) << path;
        EXPECT_TRUE(game_untouched()) << path;
        EXPECT_FALSE(ctx->auth_token().empty()) << path;
    }
}

TEST_F(GameTicketTest, PublicKeyFileIsPlacedUnlessAPublicKeyIsThere) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        bool kept;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"empty", "", false},
        {"other text", "hello\n", false},
        {"a key in PKCS#1 form", "-----BEGIN RSA PUBLIC KEY-----\nMAo=\n-----END RSA PUBLIC KEY-----\n",
         false},
        {"another public key", OTHER_PUBLIC_KEY, true},
        {"a public key behind undecodable bytes", "\xFF\xFE" + OTHER_PUBLIC_KEY, true},
    };
    const fs::path key = vexom_public_key_path(game);
    for (const Case& c : cases) {
        fs::remove(key);
        if (c.before)
            test::write_text(key, *c.before);
        write_session();
        EXPECT_EQ(test::read_text(key), c.kept ? *c.before : std::string(VEXOM_PUBLIC_KEY)) << c.name;
    }
}

// The ticket signs the player in: other users of the machine must not read it, whatever the
// umask and whatever an earlier version left.
TEST_F(GameTicketTest, TicketIsReadableByThePlayerAlone) {
    const fs::path session = vexom_session_path(game);
    struct Case {
        const char* name;
        mode_t umask;
        bool earlier_ticket;
    };
    const Case cases[] = {
        {"fresh folder", 022, false},
        {"fresh folder, open umask", 0, false},
        {"folder and ticket of an earlier version", 022, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game / "config");
        if (c.earlier_ticket) {
            test::write_text(session, "{}");
            fs::permissions(session.parent_path(), fs::perms::owner_all | fs::perms::group_read |
                                                       fs::perms::group_exec | fs::perms::others_read |
                                                       fs::perms::others_exec);
            fs::permissions(session, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::others_read);
        }
        const mode_t saved = ::umask(c.umask);
        write_session();
        ::umask(saved);
        EXPECT_EQ(fs::status(session).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::status(session.parent_path()).permissions(), fs::perms::owner_all);
        EXPECT_EQ(session_file()["username"], "Steve");
    }
}

// A key file that is no file is refused at once (a FIFO is never waited on), and no ticket is
// left behind: it is the last thing written.
TEST_F(GameTicketTest, KeyThatCannotBeReadLeavesNoTicket) {
    const fs::path key = vexom_public_key_path(game);
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a folder", [&] { fs::create_directories(key / "inside"); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(game / "config");
        fs::create_directories(key.parent_path());
        make();
        EXPECT_THROW(write_session(), fs::filesystem_error);
        EXPECT_FALSE(fs::exists(vexom_session_path(game)));
    }
}

TEST_F(GameTicketTest, FileSystemRefusalReachesTheCaller) {
    test::write_text(game / "config", "a file where the folder belongs");
    EXPECT_THROW(write_session(), fs::filesystem_error);
}

TEST(VexomPublicKey, IsOneRsa3072KeyInTheFixedPemForm) {
    const std::string key(VEXOM_PUBLIC_KEY);
    ASSERT_EQ(key.size(), 625u);
    std::vector<std::string> lines;
    for (size_t at = 0; at < key.size();) {
        const size_t end = key.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "every line ends with a line feed";
        lines.push_back(key.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines.front(), "-----BEGIN PUBLIC KEY-----");
    EXPECT_EQ(lines.back(), "-----END PUBLIC KEY-----");
    for (size_t i = 1; i <= 8; ++i)
        EXPECT_EQ(lines[i].size(), 64u) << i;
    EXPECT_EQ(lines[9].size(), 52u);

    BIO* bio = BIO_new_mem_buf(key.data(), static_cast<int>(key.size()));
    EVP_PKEY* parsed = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(EVP_PKEY_get_base_id(parsed), EVP_PKEY_RSA);
    EXPECT_EQ(EVP_PKEY_get_bits(parsed), 3072);
    EVP_PKEY_free(parsed);
}

}  // namespace
}  // namespace quillmar
