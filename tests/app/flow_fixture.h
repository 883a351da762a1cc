#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/flow_services.h"
#include "support/fake_clock.h"
#include "support/fake_crypter.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

namespace quillmar::test {

inline constexpr int FLOW_WAIT_MS = 60000;

// A flow alone against the stand-in: a bare window for its dialogs, a status line without a
// screen, and toasts written down instead of shown.
class FlowTest : public StandInTest {
  protected:
    struct Toast {
        std::string text;
        Tone tone;
    };

    TempDir dir;
    // Workers may still be mid-request when a test ends; the clock their session waits on must
    // outlive them.
    FakeClock& clock = *new FakeClock;
    std::shared_ptr<HttpSession> http = std::make_shared<HttpSession>(clock, server.ca_file().string());
    std::string device_id = "0d6c6f7e-1111-4222-8333-944455556666";
    QWidget window;
    UiPost post{&window};
    Scheduler scheduler{0.01};
    WorkerPool pictures{1};
    StatusLine status;
    std::vector<Toast> toasts;
    std::shared_ptr<Context> ctx;

    ~FlowTest() override { post.close(); }

    // Signed in as Steve unless `token` says otherwise ("" for no token).
    void make_context(std::optional<std::string> token = std::nullopt, std::string api_base = "") {
        LauncherState state;
        state.device_id = device_id;
        state.username = "Steve";
        state.set_auth_token(token ? *token : server.sessions().open("Steve", device_id));
        const std::string stored = state.auth_token();
        ctx = std::make_shared<Context>(std::move(state), AppPaths::under(dir / "app"), fake_crypter(), http,
                                        api_base.empty() ? server.base_url() : api_base, system_clock());
        ctx->authenticated = !stored.empty();
    }
    FlowServices services() {
        if (!ctx)
            make_context();
        return {.ctx = ctx,
                .post = post,
                .scheduler = scheduler,
                .pictures = pictures,
                .status = status,
                .window = &window,
                .toast = [this](const std::string& text, Tone tone, std::optional<int>) {
                    toasts.push_back({text, tone});
                }};
    }
    std::string last_toast() const { return toasts.empty() ? std::string() : toasts.back().text; }
};

}  // namespace quillmar::test
