#include "app/hero_cover.h"

#include <QFileInfo>
#include <algorithm>

#include "core/imaging.h"
#include "core/json_file.h"
#include "core/paths.h"
#include "ui/detached.h"

namespace quillmar {

namespace {

namespace fs = std::filesystem;

// The cover's own pixels for a window of this size on a screen of this ratio.
QSize pixel_size(QSize size, qreal ratio) {
    return QSize(qRound(size.width() * ratio), qRound(size.height() * ratio));
}

// Where the cover of this size of this very picture is kept: a changed picture or recipe names
// another file.
fs::path kept_cover(const fs::path& folder, const QString& hero_path, QSize size, qreal ratio) {
    const QFileInfo hero(hero_path);
    if (folder.empty() || !hero.exists())
        return {};
    return folder / (imaging::hero_cover_label(size, ratio) + "-" + std::to_string(hero.size()) + "-" +
                     std::to_string(hero.lastModified().toMSecsSinceEpoch()) + ".png");
}

// The cover the program ships beside its picture, made by the same recipe: "" when there is none
// for this size.
fs::path shipped_cover(const QString& hero_path, QSize size, qreal ratio) {
    const auto& ratios = imaging::SHIPPED_COVER_RATIOS;
    if (size != imaging::SHIPPED_COVER_SIZE ||
        std::find(std::begin(ratios), std::end(ratios), ratio) == std::end(ratios) ||
        !hero_path.endsWith(".png"))
        return {};
    const QString stem = hero_path.chopped(4);
    return fs::path((stem + "-" + QString::fromStdString(imaging::hero_cover_label(size, ratio)) + ".png")
                        .toStdU16String());
}

std::optional<QImage> read_kept_cover(const fs::path& file, QSize size, qreal ratio) {
    if (file.empty())
        return std::nullopt;
    const auto bytes = read_file_bytes(file);
    if (!bytes)
        return std::nullopt;
    auto image = imaging::decode_image(*bytes);
    if (!image || image->size() != pixel_size(size, ratio))
        return std::nullopt;
    image->setDevicePixelRatio(ratio);
    return image;
}

// Only the newest cover stays: a window is one size at a time.
void keep_cover(const fs::path& file, const QImage& cover) {
    if (file.empty())
        return;
    try {
        fs::create_directories(file.parent_path());
        write_file_atomic(file, imaging::encode_png(cover));
        std::error_code error;
        for (fs::directory_iterator it(file.parent_path(), error); !error && it != fs::directory_iterator();
             it.increment(error))
            if (it->path() != file && path_utf8(it->path().filename()).starts_with("gate-"))
                fs::remove(it->path(), error);
    } catch (const std::exception&) {
        // built again at the next start: only time is lost
    }
}

}  // namespace

HeroCover::HeroCover(std::optional<QString> hero_path, UiPost post, WorkerPool pool, fs::path cache_dir)
    : _state(std::make_shared<State>()), _post(std::move(post)), _pool(std::move(pool)) {
    _state->hero_path = std::move(hero_path);
    _state->cache_dir = std::move(cache_dir);
}

std::optional<QImage> HeroCover::cover(QSize size, std::function<void(QSize, QImage)> ready, qreal ratio) {
    int forgotten = 0;
    {
        std::lock_guard lock(_state->mutex);
        if (!_state->hero_path || _state->source_failed)
            return std::nullopt;
        if (_state->cached_size == size && _state->cached_ratio == ratio && !_state->cached.isNull())
            return _state->cached;
        if (_state->wanted != size || _state->wanted_ratio != ratio)
            _state->waiting.clear();  // they asked for a size the window has left
        _state->wanted = size;
        _state->wanted_ratio = ratio;
        _state->waiting.push_back(std::move(ready));
        if (_state->building)
            return std::nullopt;
        _state->building = true;
        ++_state->builds;
        forgotten = _state->forgotten;
    }
    // A build that fails leaves the gate on its plain background, and the next size tries again.
    auto forget = [state = _state] {
        std::lock_guard lock(state->mutex);
        state->building = false;
        state->waiting.clear();
    };
    ui::run_pooled(
        _pool, "cover",
        [state = _state, post = _post, size, scale = ratio, forgotten]() mutable {
            for (QSize target = size, pixels;;) {
                pixels = pixel_size(target, scale);
                const fs::path kept = kept_cover(state->cache_dir, *state->hero_path, target, scale);
                std::optional<QImage> built = read_kept_cover(kept, target, scale);
                if (!built)
                    built = read_kept_cover(shipped_cover(*state->hero_path, target, scale), target, scale);
                bool decoded = built.has_value();
                const bool fresh = !built;
                if (fresh) {
                    const QImage source(*state->hero_path);
                    decoded = !source.isNull();
                    if (decoded)
                        built = imaging::cover_hero_photo(source, pixels.width(), pixels.height());
                    if (built)
                        built->setDevicePixelRatio(scale);
                }  // the photo and the build's buffers are gone by here
                {
                    std::lock_guard lock(state->mutex);
                    state->source_failed = !decoded;
                    if (built && state->forgotten == forgotten) {
                        state->cached_size = target;
                        state->cached_ratio = scale;
                        state->cached = *built;
                    }
                    if (built && (state->wanted != target || state->wanted_ratio != scale)) {
                        target = state->wanted;  // the window moved on while this one was built
                        scale = state->wanted_ratio;
                        ++state->builds;
                        continue;
                    }
                    state->building = false;
                    std::vector<std::function<void(QSize, QImage)>> waiting;
                    waiting.swap(state->waiting);
                    if (built)
                        for (auto& ready : waiting)
                            post(
                                [ready = std::move(ready), target, image = *built] { ready(target, image); });
                }
                // Kept once the gate has it: writing the file delays no one.
                if (fresh && built)
                    keep_cover(kept, *built);
                return;
            }
        },
        forget);
    return std::nullopt;
}

void HeroCover::forget() {
    std::lock_guard lock(_state->mutex);
    ++_state->forgotten;
    _state->cached = QImage();
    _state->cached_size = QSize();
}

std::optional<QImage> HeroCover::cached(QSize size, qreal ratio) const {
    std::lock_guard lock(_state->mutex);
    if (_state->cached_size == size && _state->cached_ratio == ratio && !_state->cached.isNull())
        return _state->cached;
    return std::nullopt;
}

int HeroCover::builds_started() const {
    std::lock_guard lock(_state->mutex);
    return _state->builds;
}

}  // namespace quillmar
