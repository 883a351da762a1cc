// The space check against the stand-in: a play that would not fit on the disk is refused before
// a single file is downloaded, with both figures named; hostile sizes in the metadata refuse
// rather than wrap round.
#include <gtest/gtest.h>

#include <limits>

#include "devserver/demo_catalogue.h"
#include "devserver/java_runtime.h"
#include "launch/play_pipeline.h"
#include "launch/play_setup.h"
#include "launch/play_space.h"
#include "support/context_fixture.h"
#include "support/java_search.h"
#include "support/recording_sink.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

class PlaySpaceE2E : public test::ContextTest {
  protected:
    std::shared_ptr<Context> context;

    void SetUp() override { context = make_context(); }

    // A first play on this machine, told `free` bytes are free; stopped once Java's step begins.
    std::string play(std::uint64_t free) {
        struct StopAtJava : test::RecordingSink {
            std::stop_source stop;
            void set_status(const std::string& text, Tone tone) override {
                RecordingSink::set_status(text, tone);
                if (text == "Проверяем Java 17…")
                    stop.request_stop();
            }
        } sink;
        PlaySources sources{server.base_url(), server.game_endpoints(), test::installed_java_only,
                            [free](const fs::path&) { return std::optional<std::uint64_t>(free); }};
        try {
            play_worker(play_steps(context, sources, sink, {}, std::nullopt, sink.stop.get_token()), sink,
                        sink.stop.get_token());
        } catch (const std::exception& failure) {
            return failure.what();
        }
        return "the play went on";
    }

    // Requests for anything but a description (the pack's metadata, the vendor's offer, version files).
    std::vector<std::string> payloads() {
        std::vector<std::string> paths;
        for (const auto& [path, count] : server.faults().seen_counts())
            if (!path.ends_with(".json") && path != devserver::JAVA_ASSETS_PATH)
                paths.push_back(path);
        return paths;
    }
};

TEST_F(PlaySpaceE2E, APlayThatWouldNotFitIsRefusedBeforeAnythingIsDownloaded) {
    gamelib::Library library(*http, server.game_endpoints());
    const PlaySources sources{server.base_url(), server.game_endpoints(), test::installed_java_only, {}};
    const SpaceNeed need = play_space_need(*context, sources, library, {});
    EXPECT_GT(need.java, 0u) << "no runtime yet";
    EXPECT_GT(need.pack, server.data().bootstrap_zip.size());
    EXPECT_GT(need.game, FORGE_INSTALL_ALLOWANCE);

    const std::uint64_t free = 100 * MIB;
    EXPECT_EQ(play(free), space_refusal(need.total(), free));
    EXPECT_NE(space_refusal(need.total(), free).find("свободно 100 МБ"), std::string::npos);
    EXPECT_EQ(payloads(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(context->paths.runtime_dir));
    EXPECT_FALSE(fs::exists(context->paths.update_dir));

    EXPECT_EQ(play(need.total()), PLAY_STOPPED) << "just enough room: the play goes on to Java";
}

// Sizes the metadata claims are not to be trusted: negative, fractional or text ones count
// nothing, and one past any disk refuses the play instead of wrapping round to a small need.
TEST_F(PlaySpaceE2E, HostileSizesRefuseRatherThanWrapRound) {
    Json meta = devserver::pack_json(server.data(), server.base_url());
    meta["files"][0]["size"] = -5;
    meta["files"][1]["size"] = 1.5;
    meta["files"][2]["size"] = "big";
    meta["files"][3]["size"] = std::numeric_limits<std::uint64_t>::max();
    meta["bootstrap"]["size"] = std::numeric_limits<std::uint64_t>::max();
    server.faults().push("/downloads/pack.json", {.body = meta.dump()}, 5);
    const std::uint64_t free = 64 * GIB;
    EXPECT_EQ(play(free), space_refusal(std::numeric_limits<std::uint64_t>::max(), free));
    EXPECT_EQ(payloads(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillmar
