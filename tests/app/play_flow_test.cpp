#include "app/play_flow.h"

#include "devserver/java_runtime.h"
#include "flow_fixture.h"
#include "provision/java/java_install.h"
#include "support/java_search.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PlayFlowAlone : public test::FlowTest {
  protected:
    SettingsValues settings = SettingsValues::from_settings(GameSettings{});
    int signed_out = 0;
    std::unique_ptr<PlayFlow> flow;

    void make_flow(std::string java_vendor_base) {
        flow = std::make_unique<PlayFlow>(
            services(),
            PlaySources{std::move(java_vendor_base), server.game_endpoints(), test::installed_java_only},
            settings, [this] { ++signed_out; });
    }
};

// What stops a request before anything starts: no sign-in, or settings that break a rule.
TEST_F(PlayFlowAlone, RefusesWithoutASessionOrWithBrokenSettings) {
    make_context("");
    make_flow(server.base_url());
    flow->play();
    EXPECT_EQ(last_toast(), "Сессия закончилась. Войди снова.");
    EXPECT_EQ(signed_out, 1);
    EXPECT_FALSE(flow->preparing());

    make_context();
    make_flow(server.base_url());
    settings.width = "-5";
    flow->play();
    EXPECT_EQ(toasts.back().tone, Tone::err);
    EXPECT_FALSE(flow->preparing());
    EXPECT_EQ(signed_out, 1);
}

// A request that fails says why on the status line and in a toast, both from the worker through
// the post, and the next press may try again.
TEST_F(PlayFlowAlone, AFailedRequestReportsAndEnds) {
    make_context();
    ctx->servers.replace({{{"id", 1}, {"name", "Solo"}}}, Json());
    make_flow("https://127.0.0.1:1");
    flow->play();
    EXPECT_TRUE(flow->preparing());
    EXPECT_EQ(status.text(), "Готовим сборку…");
    flow->play();
    EXPECT_EQ(status.text(), "Игра уже готовится к запуску…");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flow->preparing(); }, test::FLOW_WAIT_MS));
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().tone, Tone::err);
    EXPECT_EQ(status.text().toStdString(), toasts.back().text);
    EXPECT_FALSE(flow->game_running());
}

// What a stopped download keeps to resume from goes when the player cancels, and stays when the
// window closes in the middle (the next start continues it). Either way the run ends at once.
TEST_F(PlayFlowAlone, ACancelDiscardsWhatClosingTheWindowKeeps) {
    const std::string archive =
        "/java/" + devserver::java_archive_name(JAVA_VENDOR_OS, devserver::JavaLayout::top_folder);
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "window closed");
        make_context();
        ctx->servers.replace({{{"id", 1}, {"name", "Solo"}}}, Json());
        const fs::path kept = ctx->paths.game_dir / "mods/big.jar.resume";
        test::write_text(kept, "bytes of an earlier run");
        test::write_text(fs::path(kept).concat(".json"), "{}");
        server.faults().push(archive, {.pass_through = true, .paced_block = 16, .pace = 100ms});
        make_flow(server.base_url());
        flow->play();
        ASSERT_TRUE(status.cancel_offered());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !server.faults().seen(archive).empty(); }, test::FLOW_WAIT_MS));
        if (cancelled) {
            EXPECT_TRUE(status.cancel());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !flow->preparing(); }, test::FLOW_WAIT_MS));
            EXPECT_EQ(status.text(), "Запуск отменён.");
            EXPECT_FALSE(status.cancel_offered());
            EXPECT_TRUE(toasts.empty()) << "a cancel is no failure";
        } else {
            flow.reset();
        }
        EXPECT_EQ(fs::exists(kept), !cancelled);
        server.faults().drop(archive);
    }
}

}  // namespace
}  // namespace quillmar
