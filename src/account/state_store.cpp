#include "account/state_store.h"

#include <utility>

namespace quillmar {

void StateStore::open_sealed_token() {
    const std::lock_guard opening(_open_mutex);
    auto [sealed, device_id] = with([](LauncherState& s) {
        return std::pair{s.sealed_token(), s.device_id};
    });
    if (sealed.empty())
        return;
    std::string token = unprotect_token(sealed, _crypter, device_id);
    const std::lock_guard lock(_mutex);
    if (_state.sealed_token() == sealed)
        _state.set_auth_token(std::move(token));
}

std::shared_ptr<void> StateStore::expect_save() {
    {
        const std::lock_guard lock(_pending_mutex);
        ++_pending;
    }
    return std::shared_ptr<void>(nullptr, [this](void*) {
        {
            const std::lock_guard lock(_pending_mutex);
            --_pending;
        }
        _pending_done.notify_all();
    });
}

bool StateStore::wait_for_saves(std::chrono::milliseconds limit) {
    std::unique_lock lock(_pending_mutex);
    return _pending_done.wait_for(lock, limit, [this] { return _pending == 0; });
}

bool StateStore::write(const Copy& copy) {
    const auto writing = expect_save();
    std::lock_guard lock(_write_mutex);
    if (copy.version <= _written)
        return true;  // a later copy, which holds this one's changes, is on the disk already
    try {
        save_state(copy.state, _paths, _crypter);
        _written = copy.version;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quillmar
