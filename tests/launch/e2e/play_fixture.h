#pragma once

#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/paths.h"
#include "devserver/demo_catalogue.h"
#include "launch/play_pipeline.h"
#include "launch/play_setup.h"
#include "provision/pack/pack_meta_cache.h"
#include "session/server_list.h"
#include "support/context_fixture.h"
#include "support/game_folder.h"
#include "support/java_search.h"
#include "support/recording_sink.h"

namespace quillmar::test {

// Hears what a play reports and may stop it right there, on the play's own thread.
class StoppingSink : public RecordingSink {
  public:
    std::function<void(const StepProgress&)> on_progress;

    void progress(const StepProgress& step) override {
        RecordingSink::progress(step);
        if (on_progress)
            on_progress(step);
    }
};

// Whole plays against the stand-in, as a new player's machine has them: only runtimes the
// launcher installed count, and Forge's scratch folder lands in the test's own folder.
class PlayTest : public ContextTest {
  protected:
    std::shared_ptr<Context> context;
    std::string saved_tmpdir;

    void SetUp() override {
        context = make_context();
        std::filesystem::create_directories(dir / "tmp");
        if (const char* tmp = std::getenv("TMPDIR"))
            saved_tmpdir = tmp;
        ::setenv("TMPDIR", path_utf8(dir / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (saved_tmpdir.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    }

    const AppPaths& paths() const { return context->paths; }
    PlaySources sources() const {
        return {server.base_url(), server.game_endpoints(), installed_java_only, {}};
    }

    // One play to its end: "" once the game has started and its end was reported as clean, else
    // what it failed with.
    std::string play(StoppingSink& sink, std::stop_source& stop) {
        auto ended = std::make_shared<std::promise<std::string>>();  // the end as the player is told it
        GameHandoff handoff{[](std::shared_ptr<platform::GameProcess>) {},
                            [ended](const GameExitReport& report) { ended->set_value(report.status); }};
        try {
            play_worker(
                play_steps(context, sources(), sink, handoff, server_to_join(*context), stop.get_token()),
                sink, stop.get_token());
        } catch (const std::exception& failure) {
            return failure.what();
        }
        auto future = ended->get_future();
        if (future.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
            return "the game never ended";
        const std::string end = future.get();
        return end == GAME_CLOSED_READY ? "" : "the game's end: " + end;
    }
    std::string play() {
        StoppingSink sink;
        std::stop_source stop;
        return play(sink, stop);
    }

    // The stand-in's pack metadata with `edit` applied from now on; the cache forgets the last one.
    void serve_meta(const std::function<void(Json&)>& edit) {
        Json meta = devserver::pack_json(server.data(), server.base_url());
        edit(meta);
        context->pack_meta.store({}, nullptr);
        server.faults().drop("/downloads/pack.json");
        server.faults().push("/downloads/pack.json", {.body = meta.dump()}, 20);
    }

    std::vector<std::string> leftovers() const {
        return run_leftovers({paths().game_dir, paths().update_dir, paths().runtime_dir, dir / "tmp"});
    }
};

}  // namespace quillmar::test
