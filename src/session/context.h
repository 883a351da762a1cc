#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "account/state_store.h"
#include "core/clock.h"
#include "net/http_session.h"
#include "provision/pack/pack_meta_cache.h"
#include "servers/server_catalogue.h"

namespace quillmar {

// What the launcher's workers share: the live state, the HTTP session, where things are, the
// clock and the pack metadata last fetched. Workers hold it by shared pointer, so a worker that
// outlives its window still finds it.
struct Context {
    Context(LauncherState state, AppPaths paths, TokenCrypter crypter, std::shared_ptr<HttpSession> http,
            std::string api_base, Clock& clock)
        : state(std::move(state), paths, std::move(crypter)),
          paths(std::move(paths)),
          http(std::move(http)),
          api_base(std::move(api_base)),
          clock(clock),
          pack_meta(clock) {}

    StateStore state;
    const AppPaths paths;
    const std::shared_ptr<HttpSession> http;
    const std::string api_base;
    Clock& clock;  // the downloads' busy wait and the pack metadata's age
    // One fetch of the pack's list serves the server dialog's figures and the play after it.
    PackMetaCache pack_meta;

    ServerCatalogue servers;

    // The sign-in of this run: the token was confirmed by a check or a login. Written by
    // session/sign_in alone.
    std::atomic<bool> authenticated{false};

    // "" until the start-up worker has opened a sealed token (StateStore::open_sealed_token).
    std::string auth_token() {
        return state.with([](LauncherState& s) { return s.auth_token(); });
    }
};

}  // namespace quillmar
