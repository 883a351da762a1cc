#pragma once

#include <mutex>
#include <utility>

#include "account/launcher_state.h"

namespace quillmar {

// The one live LauncherState of a run. Every read-modify-write and every save happens under
// one mutex, so workers and the UI thread never interleave. Never hold it across a network
// call, a process start or a post that waits.
class StateStore {
  public:
    StateStore(LauncherState state, AppPaths paths, TokenCrypter crypter)
        : _state(std::move(state)), _paths(std::move(paths)), _crypter(std::move(crypter)) {}

    // Runs f(state) under the lock and returns its result.
    template <typename F>
    auto with(F&& f) {
        std::lock_guard lock(_mutex);
        return f(_state);
    }

    // Runs f(state) and saves, both under the lock. Returns whether the save reached the disk.
    template <typename F>
    bool update(F&& f) {
        std::lock_guard lock(_mutex);
        f(_state);
        return save_locked();
    }

    // Saves the record as it stands; false when the file couldn't be written (the record in
    // memory stays authoritative).
    bool save() {
        std::lock_guard lock(_mutex);
        return save_locked();
    }

    LauncherState snapshot() {
        std::lock_guard lock(_mutex);
        return _state;
    }

    const AppPaths& paths() const { return _paths; }

  private:
    bool save_locked();

    std::mutex _mutex;
    LauncherState _state;
    AppPaths _paths;
    TokenCrypter _crypter;
};

}  // namespace quillmar
