#include "app/hero_cover.h"

#include "core/imaging.h"
#include "ui/detached.h"

namespace quillmar {

HeroCover::HeroCover(std::optional<QString> hero_path, UiPost post)
    : _state(std::make_shared<State>()), _post(std::move(post)) {
    _state->hero_path = std::move(hero_path);
}

std::optional<QImage> HeroCover::cover(QSize size, std::function<void(QSize, QImage)> ready) {
    {
        std::lock_guard lock(_state->mutex);
        if (!_state->hero_path || _state->source_failed)
            return std::nullopt;
        if (_state->cached_size == size && !_state->cached.isNull())
            return _state->cached;
        if (_state->building == size) {
            _state->waiting.push_back(std::move(ready));
            return std::nullopt;
        }
        _state->building = size;
        _state->waiting = {std::move(ready)};
    }
    // A build that fails leaves the gate on its plain background, and the next size tries again.
    auto forget = [state = _state, size] {
        std::lock_guard lock(state->mutex);
        if (state->building == size) {
            state->building = QSize();
            state->waiting.clear();
        }
    };
    ui::run_detached(
        "cover",
        [state = _state, post = _post, size] {
            QImage source;
            {
                std::lock_guard lock(state->mutex);
                if (state->source.isNull() && !state->source_failed) {
                    state->source = QImage(*state->hero_path);
                    state->source_failed = state->source.isNull();
                }
                source = state->source;
            }
            std::optional<QImage> built;
            if (!source.isNull())
                built = imaging::cover_hero_photo(source, size.width(), size.height());
            std::lock_guard lock(state->mutex);
            // A build for another size has started since: its own waiters get that one.
            std::vector<std::function<void(QSize, QImage)>> waiting;
            if (state->building == size) {
                state->building = QSize();
                waiting.swap(state->waiting);
            }
            if (!built)
                return;
            state->cached_size = size;
            state->cached = *built;
            for (auto& ready : waiting)
                post([ready = std::move(ready), size, image = *built] { ready(size, image); });
        },
        forget);
    return std::nullopt;
}

}  // namespace quillmar
