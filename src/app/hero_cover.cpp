/*
 * Builds a cover for one size on a worker pool and hands it to those who asked. cover() records
 * the newest size and its callbacks, and starts a worker only when none is running; the worker
 * loops until what it built matches the newest size, then posts the callbacks. The sizes, flags
 * and callbacks they exchange sit in State behind one mutex, and the worker shares ownership of
 * State, so it stays valid even if the HeroCover goes first.
 */
#include "app/hero_cover.h"

#include "core/imaging.h"
#include "ui/detached.h"

namespace quillmar {

HeroCover::HeroCover(std::optional<QString> hero_path, UiPost post, WorkerPool pool)
    : _state(std::make_shared<State>()), _post(std::move(post)), _pool(std::move(pool)) {
    _state->hero_path = std::move(hero_path);
}

std::optional<QImage> HeroCover::cover(QSize size, std::function<void(QSize, QImage)> ready) {
    {
        std::lock_guard lock(_state->mutex);
        // Once the file has failed to decode, no further build starts, so nothing sets
        // source_failed back and `ready` is dropped.
        if (!_state->hero_path || _state->source_failed)
            return std::nullopt;
        if (_state->cached_size == size && !_state->cached.isNull())
            return _state->cached;
        if (_state->wanted != size)
            _state->waiting.clear();  // they asked for a size the window has left
        _state->wanted = size;
        _state->waiting.push_back(std::move(ready));
        if (_state->building)
            return std::nullopt;
        _state->building = true;
        ++_state->builds;
    }
    // A build that fails leaves the gate on its plain background, and the next size tries again.
    auto forget = [state = _state] {
        std::lock_guard lock(state->mutex);
        // If `building` stayed true, later calls to cover() would only queue their callbacks and
        // never start a worker.
        state->building = false;
        state->waiting.clear();
    };
    ui::run_pooled(
        _pool, "cover",
        [state = _state, post = _post, size] {
            for (QSize target = size;;) {
                std::optional<QImage> built;
                bool decoded = false;
                {
                    // Decoding and scaling run without the lock, so cover() and cached() don't
                    // wait for them. hero_path needs no lock because only the constructor sets it.
                    const QImage source(*state->hero_path);
                    decoded = !source.isNull();
                    if (decoded)
                        built = imaging::cover_hero_photo(source, target.width(), target.height());
                }
                std::lock_guard lock(state->mutex);
                state->source_failed = !decoded;
                if (built) {
                    state->cached_size = target;
                    state->cached = *built;
                }
                // Say 1000 × 700 and then 1200 × 800 are asked for while 800 × 600 is being built:
                // only the last is still wanted, so the loop goes round once more, for 1200 × 800,
                // and two builds are counted.
                if (built && state->wanted != target) {
                    target = state->wanted;  // the window moved on while this one was built
                    ++state->builds;
                    continue;
                }
                // Cleared under the same lock that compared `wanted`, so a new request is either
                // seen by this loop or finds `building` false and starts its own worker.
                state->building = false;
                std::vector<std::function<void(QSize, QImage)>> waiting;
                waiting.swap(state->waiting);
                if (built)
                    for (auto& ready : waiting)
                        post([ready = std::move(ready), target, image = *built] { ready(target, image); });
                return;
            }
        },
        forget);
    return std::nullopt;
}

void HeroCover::forget() {
    std::lock_guard lock(_state->mutex);
    // QImage copies share their pixels, so the memory is freed only when no canvas still holds
    // this cover.
    _state->cached = QImage();
    _state->cached_size = QSize();
}

std::optional<QImage> HeroCover::cached(QSize size) const {
    std::lock_guard lock(_state->mutex);
    if (_state->cached_size == size && !_state->cached.isNull())
        return _state->cached;
    return std::nullopt;
}

int HeroCover::builds_started() const {
    std::lock_guard lock(_state->mutex);
    return _state->builds;
}

}  // namespace quillmar
