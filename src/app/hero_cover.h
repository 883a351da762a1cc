#pragma once

#include <QImage>
#include <QSize>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ui/ui_post.h"

namespace quillmar {

// Builds the gates' cover picture off the UI thread and keeps the last one, so that moving
// from one gate to the next (same window size) costs nothing. The hero file is decoded once.
class HeroCover {
  public:
    HeroCover(std::optional<QString> hero_path, UiPost post);

    // The cover for this size if it is ready; otherwise starts building it and calls `ready`
    // on the UI thread when done (not at all when the picture can't be made).
    std::optional<QImage> cover(QSize size, std::function<void(QSize, QImage)> ready);

    bool has_picture() const { return _state->hero_path.has_value(); }

  private:
    struct State {
        std::optional<QString> hero_path;
        std::mutex mutex;
        QImage source;  // decoded on first use
        bool source_failed = false;
        QSize cached_size;
        QImage cached;
        QSize building;
        std::vector<std::function<void(QSize, QImage)>> waiting;  // for the size being built
    };
    std::shared_ptr<State> _state;
    UiPost _post;
};

}  // namespace quillmar
