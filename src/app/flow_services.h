#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/status_line.h"
#include "core/tone.h"
#include "core/worker_pool.h"
#include "session/context.h"
#include "ui/scheduler.h"
#include "ui/ui_post.h"

namespace quillmar {

// What the window lends each flow. The flows run on the UI thread; their workers get only data
// and an OwnerPost made from `post`.
struct FlowServices {
    std::shared_ptr<Context> ctx;
    UiPost post;  // the window's: closed when the window goes
    const Scheduler& scheduler;
    const WorkerPool& pictures;  // pictures, banners, avatars: one queue for the whole window
    StatusLine& status;
    QWidget* window;  // the parent of the flows' dialogs
    std::function<void(const std::string& message, Tone tone, std::optional<int> ms)> toast;
};

}  // namespace quillmar
