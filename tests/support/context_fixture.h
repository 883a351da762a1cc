#pragma once

#include <functional>
#include <memory>

#include "session/context.h"
#include "support/fake_clock.h"
#include "support/fake_crypter.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace quillmar::test {

// A launcher context against the stand-in: its own app folder, a fake clock for retry waits and
// a signed-in state for the demo account Steve.
class ContextTest : public StandInTest {
  protected:
    TempDir dir;
    // Workers the test started may still be mid-request when it ends; the clock their session
    // waits on must outlive them.
    FakeClock& clock = *new FakeClock;
    std::shared_ptr<HttpSession> http = std::make_shared<HttpSession>(clock, server.ca_file().string());
    std::string device_id = "0d6c6f7e-1111-4222-8333-944455556666";
    std::unique_ptr<Context> ctx;

    void SetUp() override { ctx = make_context(); }

    // Steve's signed-in state, as `change` leaves it.
    std::unique_ptr<Context> make_context(const std::function<void(LauncherState&)>& change = {}) {
        LauncherState state;
        state.device_id = device_id;
        state.set_auth_token(server.sessions().open("Steve", device_id));
        state.username = "Steve";
        if (change)
            change(state);
        // The pack's downloads wait and its metadata ages in real time, as in the launcher.
        return std::make_unique<Context>(std::move(state), AppPaths::under(dir / "app"), fake_crypter(), http,
                                         server.base_url(), system_clock());
    }
};

}  // namespace quillmar::test
