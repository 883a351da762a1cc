#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "account/launcher_state.h"

namespace quillmar {

// The one live LauncherState of a run. Every read-modify-write happens under one mutex, so
// workers and the UI thread never interleave. A save copies the record under that mutex and
// writes the copy outside it, in order: a reader never waits for a flush to the disk, and a
// copy older than the one already written is never written over it. Never hold the mutex
// across a network call, a process start or a post that waits.
class StateStore {
  public:
    StateStore(LauncherState state, AppPaths paths, TokenCrypter crypter)
        : _state(std::move(state)), _paths(std::move(paths)), _crypter(std::move(crypter)) {
        place_new_members(_state);
    }

    // Runs f(state) under the lock and returns its result.
    template <typename F>
    auto with(F&& f) {
        std::lock_guard lock(_mutex);
        if constexpr (std::is_void_v<std::invoke_result_t<F&, LauncherState&>>) {
            f(_state);
            place_new_members(_state);
        } else {
            auto result = f(_state);
            place_new_members(_state);
            return result;
        }
    }

    // Runs f(state) under the lock, then saves. Returns whether the record, with this change,
    // reached the disk.
    template <typename F>
    bool update(F&& f) {
        Copy copy;
        {
            std::lock_guard lock(_mutex);
            f(_state);
            place_new_members(_state);
            copy = copy_locked();
        }
        return write(copy);
    }

    // Saves the record as it stands; false when the file couldn't be written (the record in
    // memory stays authoritative).
    bool save() {
        Copy copy;
        {
            std::lock_guard lock(_mutex);
            copy = copy_locked();
        }
        return write(copy);
    }

    // Opens a token read sealed (read_state_sealed). The crypter is asked outside the lock, and
    // a token set meanwhile, by a sign-in or a sign-out, wins. A second call waits for the first
    // and finds the token open.
    void open_sealed_token();

    // Taken before a save is handed to a worker and kept by that worker until it is done, so
    // that wait_for_saves also waits for a save that hasn't begun yet.
    std::shared_ptr<void> expect_save();
    // Before the process ends: waits, at most `limit`, until no save is expected or writing.
    // A save cut off by the end of the process would lose the change and leave a temporary.
    bool wait_for_saves(std::chrono::milliseconds limit);

    LauncherState snapshot() {
        std::lock_guard lock(_mutex);
        return _state;
    }

    const AppPaths& paths() const { return _paths; }

  private:
    struct Copy {
        LauncherState state;
        std::uint64_t version = 0;
    };
    Copy copy_locked() { return {_state, ++_version}; }
    bool write(const Copy& copy);

    std::mutex _mutex;
    LauncherState _state;
    std::mutex _open_mutex;      // one open at a time, taken before _mutex
    std::uint64_t _version = 0;  // of the record in memory, raised by every copy

    std::mutex _pending_mutex;
    std::condition_variable _pending_done;
    int _pending = 0;  // saves expected or writing

    std::mutex _write_mutex;  // one writer at a time, in version order
    std::uint64_t _written = 0;
    AppPaths _paths;
    TokenCrypter _crypter;
};

}  // namespace quillmar
