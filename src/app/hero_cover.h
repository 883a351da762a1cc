#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/worker_pool.h"
#include "ui/ui_post.h"

namespace quillmar {

// Builds the gates' cover picture off the UI thread and keeps the last one, so that moving
// from one gate to the next (same window size) costs nothing. The hero file is decoded for each
// build and dropped after it: sizes change rarely, and the decoded photo is twice the cover.
// Each cover built is also kept in `cache_dir` (when given) under a name that holds the size and
// the device pixel ratio, the recipe's version and the picture's own size and time, so a later start reads a
// small file of the display's size instead of building it again. Before that, a cover shipped
// beside the picture (imaging::SHIPPED_COVER_SIZE) is read instead of built.
class HeroCover {
  public:
    // Builds run on `pool`.
    HeroCover(std::optional<QString> hero_path, UiPost post, WorkerPool pool,
              std::filesystem::path cache_dir = {});

    // The cover for this size if it is ready; otherwise has it built and calls `ready` on the
    // UI thread when done (not at all when the picture can't be made, or when a newer size was
    // asked for meanwhile). One build runs at a time: sizes asked for during it are coalesced
    // into one more build, for the newest. The cover is made at `ratio` device pixels per pixel
    // of `size` and carries that ratio, so it draws at `size` on a scaled screen.
    std::optional<QImage> cover(QSize size, std::function<void(QSize, QImage)> ready, qreal ratio = 1.0);

    // Lets the finished cover go; a build under way still delivers to those waiting for it, and
    // then lets it go too (the shell may follow a gate before its cover is done).
    void forget();

    // The cover for this size if it is ready; never starts a build.
    std::optional<QImage> cached(QSize size, qreal ratio = 1.0) const;

    bool has_picture() const { return _state->hero_path.has_value(); }
    int builds_started() const;

  private:
    struct State {
        std::optional<QString> hero_path;
        std::filesystem::path cache_dir;
        std::mutex mutex;
        bool source_failed = false;
        QSize cached_size;
        qreal cached_ratio = 1.0;
        QImage cached;
        bool building = false;
        QSize wanted;  // the newest size asked for
        qreal wanted_ratio = 1.0;
        std::vector<std::function<void(QSize, QImage)>> waiting;  // for `wanted`
        int builds = 0;                                           // started so far
        int forgotten = 0;                                        // forget() calls so far
    };
    std::shared_ptr<State> _state;
    UiPost _post;
    WorkerPool _pool;
};

}  // namespace quillmar
