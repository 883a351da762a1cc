#include <gtest/gtest.h>

#include "core/json_file.h"
#include "core/json_input.h"
#include "net/request_error.h"
#include "session/server_list.h"
#include "support/context_fixture.h"

namespace quillmar {
namespace {

using devserver::CannedReply;

class Catalogue : public test::ContextTest {
  protected:
    void answer(const Json& servers) {
        server.faults().push("/api/servers", {.body = Json{{"servers", servers}}.dump()});
    }
    Json stored_id() { return ctx->state.snapshot().selected_server_id.value_or(Json("absent")); }
};

TEST_F(Catalogue, SelectionRules) {
    const Json list = Json::array({{{"id", 5}}, {{"id", "7"}}, {{"id", 7}, {"name", "seven"}}});
    struct Case {
        Json saved;
        Json previous;  // null: nothing selected before
        Json list;
        Json expected_selected;  // null: none
        Json expected_stored;
    };
    const Case cases[] = {
        {7, nullptr, list, 7, 7}, {"7", nullptr, list, "7", "7"}, {"x", nullptr, list, 5, 5},
        {"x", 7, list, 7, 7},     {nullptr, 7, list, 7, 7},       {9, nullptr, Json::array(), nullptr, 9},
    };
    for (const auto& c : cases) {
        ctx = make_context([&](LauncherState& s) { s.selected_server_id = c.saved; });
        if (!c.previous.is_null())
            ctx->servers.replace({{{"id", c.previous}}}, nullptr);
        answer(c.list);
        refresh_servers(*ctx);
        auto selected = ctx->servers.selected();
        if (c.expected_selected.is_null())
            EXPECT_FALSE(selected) << c.saved.dump();
        else
            EXPECT_EQ(selected.value_or(Json())["id"], c.expected_selected) << c.saved.dump();
        EXPECT_EQ(stored_id(), c.expected_stored) << c.saved.dump();
    }
}

TEST_F(Catalogue, AServerWithoutIdIsStoredAsNullAndSkippedNextTime) {
    answer(Json::array({{{"name", "first"}}, {{"id", 3}}}));
    refresh_servers(*ctx);
    EXPECT_EQ(stored_id(), nullptr);
    EXPECT_EQ(read_json_object(ctx->paths.state_path).value()["selected_server_id"], nullptr);
    answer(Json::array({{{"id", 3}}, {{"name", "first"}}}));
    refresh_servers(*ctx);
    EXPECT_EQ(ctx->servers.selected().value()["id"], 3);
}

TEST_F(Catalogue, FailuresNeverEmptyAKnownList) {
    refresh_servers(*ctx);  // the demo list
    const auto before = ctx->servers.servers();
    ASSERT_FALSE(before.empty());
    server.faults().push("/api/servers", {.status = 401, .body = "{}"});
    refresh_servers(*ctx);
    EXPECT_EQ(ctx->servers.servers(), before);
    for (const char* body : {"not json", "[]", R"({"servers": 5})", R"({"servers": [1]})"}) {
        server.faults().push("/api/servers", {.body = body});
        EXPECT_THROW(refresh_servers(*ctx), RequestError) << body;
        EXPECT_EQ(ctx->servers.servers(), before) << body;
    }
}

// Copying a list nested a hundred thousand deep overflowed the stack; nesting past the limit
// is now refused like text that isn't JSON, and brackets inside a name are only text.
TEST_F(Catalogue, DeeplyNestedListsAreRefusedLikeMalformedOnes) {
    refresh_servers(*ctx);
    const auto before = ctx->servers.servers();
    ASSERT_FALSE(before.empty());
    const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    const auto list_of = [](const std::string& value) {
        return R"({"servers": [{"id": 9, "name": "x", "extra": )" + value + "}]}";
    };
    struct Case {
        const char* name;
        std::string body;
        bool accepted;
    };
    const Case cases[] = {
        {"a hundred thousand deep", list_of(nested(100000)), false},
        {"unfinished", std::string(100000, '['), false},
        {"one past the limit", list_of(nested(JSON_DEPTH_LIMIT - 2)), false},
        {"at the limit", list_of(nested(JSON_DEPTH_LIMIT - 3)), true},
        {"brackets in a name", R"({"servers": [{"id": 9, "name": ")" + std::string(100000, '[') + R"("}]})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctx->servers.replace(before, nullptr);
        server.faults().push("/api/servers", {.body = c.body});
        if (c.accepted) {
            refresh_servers(*ctx);
            ASSERT_EQ(ctx->servers.servers().size(), 1u);
            EXPECT_EQ(ctx->servers.servers()[0]["id"], 9);
            continue;
        }
        try {
            refresh_servers(*ctx);
            ADD_FAILURE() << "taken";
        } catch (const RequestError& error) {
            EXPECT_EQ(error.network_kind(), "JSONDecodeError");
        }
        EXPECT_EQ(ctx->servers.servers(), before);
    }
}

// The server a play joins is settled before it: the selection, or the first of a list fetched
// once when none is known; nothing at all with auto_connect off.
TEST_F(Catalogue, TheServerToJoin) {
    const ServerList known = {{{"id", 1}, {"host", "a.example"}}, {{"id", 2}, {"host", "b.example"}}};
    struct Case {
        const char* name;
        bool auto_connect;
        ServerList list;  // known before
        Json selected;    // null: none
        std::optional<CannedReply> reply;
        std::string host;                     // of the server joined; empty: none
        std::optional<std::size_t> requests;  // nothing: asked, however often the retries ask again
    };
    const Case cases[] = {
        {"auto_connect off", false, known, 2, std::nullopt, "", 0},
        {"auto_connect off, no list", false, {}, nullptr, std::nullopt, "", 0},
        {"the selection", true, known, 2, std::nullopt, "b.example", 0},
        {"no list yet: the first of the one fetched", true, {}, nullptr, std::nullopt, "127.0.0.1", 1},
        {"no list to be had",
         true,
         {},
         nullptr,
         CannedReply{.body = R"({"servers":[]})", .cut_after = 3},
         "",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ctx = make_context([&](LauncherState& s) {
            s.settings.auto_connect = c.auto_connect;
            s.selected_server_id = c.selected;
        });
        if (!c.list.empty())
            ctx->servers.replace(c.list, c.selected);
        const std::size_t before = server.faults().seen("/api/servers").size();
        if (c.reply)
            server.faults().push("/api/servers", *c.reply, 10);
        const std::optional<ServerInfo> joined = server_to_join(*ctx);
        EXPECT_EQ(joined ? joined->value("host", "") : "", c.host);
        const std::size_t asked = server.faults().seen("/api/servers").size() - before;
        if (c.requests)
            EXPECT_EQ(asked, *c.requests);
        else
            EXPECT_GT(asked, 0u);
        server.faults().drop("/api/servers");
    }
}

TEST_F(Catalogue, NoTokenNoRequest) {
    ctx->state.with([](LauncherState& s) { s.set_auth_token({}); });
    refresh_servers(*ctx);
    EXPECT_TRUE(server.faults().seen("/api/servers").empty());
}

}  // namespace
}  // namespace quillmar
