#include "account/state_store.h"

namespace quillmar {

bool StateStore::save_locked() {
    try {
        save_state(_state, _paths, _crypter);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quillmar
