#include "account/state_store.h"

namespace quillmar {

bool StateStore::write(const Copy& copy) {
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
