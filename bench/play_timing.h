#pragma once

// The play's steps with a stopwatch on each, for the benchmarks that split a play by step.

#include <chrono>
#include <functional>
#include <type_traits>
#include <utility>

#include "launch/play_pipeline.h"

namespace quillmar::bench {

using StepTimes = std::function<void(const char* step, double seconds)>;

// `steps` as they are, but for the space check, Java, the pack, Forge, the ticket, the client
// options, the leftover mods and the launch: each that is set tells `record` how long it took,
// once it has returned.
inline PlaySteps timed_steps(PlaySteps steps, const StepTimes& record) {
    auto timed = [&record](const char* name, auto step) -> decltype(step) {
        if (!step)
            return step;
        return [record, name, step](auto&&... args) {
            const auto start = std::chrono::steady_clock::now();
            auto finish = [&] {
                record(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            };
            if constexpr (std::is_void_v<decltype(step(args...))>) {
                step(args...);
                finish();
            } else {
                auto result = step(args...);
                finish();
                return result;
            }
        };
    };
    steps.check_space = timed("space", std::move(steps.check_space));
    steps.ensure_java = timed("java", std::move(steps.ensure_java));
    steps.ensure_pack = timed("pack", std::move(steps.ensure_pack));
    steps.ensure_forge = timed("forge", std::move(steps.ensure_forge));
    steps.write_ticket = timed("ticket", std::move(steps.write_ticket));
    steps.ensure_client_options = timed("options", std::move(steps.ensure_client_options));
    steps.cleanup_leftover_mods = timed("mods", std::move(steps.cleanup_leftover_mods));
    steps.launch_game = timed("launch", std::move(steps.launch_game));
    return steps;
}

}  // namespace quillmar::bench
