#include "launch/progress_line.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/text.h"

namespace quillmar {

namespace {

constexpr double MIB = 1024.0 * 1024.0;
// Long enough to smooth out the bursts of parallel downloads, short enough to follow a change.
constexpr auto SPEED_WINDOW = std::chrono::seconds(3);
constexpr auto SPEED_MIN_SPAN = std::chrono::milliseconds(800);

std::string mebibytes(std::uint64_t done, std::uint64_t total) {
    // Small downloads would read "0 / 3 МБ" for most of their time without the decimal.
    const int decimals = total < 10 * MIB ? 1 : 0;
    return fixed_point(static_cast<double>(done) / MIB, decimals) + " / " +
           fixed_point(static_cast<double>(total) / MIB, decimals) + " МБ";
}

std::string time_left(double seconds) {
    if (seconds < 90)
        return "ещё ~" + std::to_string(std::max(1L, std::lround(seconds))) + " с";
    return "ещё ~" + std::to_string(static_cast<long>(std::ceil(seconds / 60))) + " мин";
}

std::string join(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : " · ") + part;
    return text;
}

bool is_pack(StepProgress::Stage stage) {
    return stage == StepProgress::Stage::bootstrap || stage == StepProgress::Stage::files;
}

}  // namespace

std::string progress_figures(const StepProgress& step, std::optional<double> bytes_per_second) {
    std::vector<std::string> parts;
    if (step.bytes_total > 0)
        parts.push_back(mebibytes(std::min(step.bytes_done, step.bytes_total), step.bytes_total));
    else if (step.files_total > 0)
        parts.push_back(std::to_string(step.files_done) + " / " + std::to_string(step.files_total) +
                        " файлов");
    else if (step.bytes_done > 0)
        parts.push_back(fixed_point(static_cast<double>(step.bytes_done) / MIB, 1) + " МБ");
    if (bytes_per_second && *bytes_per_second > 0) {
        parts.push_back(fixed_point(*bytes_per_second / MIB, 1) + " МБ/с");
        if (step.bytes_total > step.bytes_done)
            parts.push_back(
                time_left(static_cast<double>(step.bytes_total - step.bytes_done) / *bytes_per_second));
    }
    return join(parts);
}

void ProgressLine::set_status(const std::string& text, Tone tone) {
    std::lock_guard lock(_mutex);
    _status = text;
    _stage.reset();
    _samples.clear();
    _view.text = text;
    _view.tone = tone;
    _view.bar.reset();
    ++_view.revision;
}

void ProgressLine::progress(const StepProgress& step) {
    std::lock_guard lock(_mutex);
    if (_stage != step.stage) {
        _stage = step.stage;
        _samples.clear();
    }
    const auto now = _clock.now();
    _samples.push_back({now, step.bytes_done});
    while (_samples.size() > 2 && now - _samples[1].at >= SPEED_WINDOW)
        _samples.pop_front();

    const std::string figures = progress_figures(step, bytes_per_second());
    const std::string base = is_pack(step.stage) ? "Скачиваем сборку…" : _status;
    _view.text = figures.empty() ? base : base + " " + figures;
    _view.tone = Tone::ok;
    if (step.bytes_total > 0)
        _view.bar = ProgressView::Bar{std::min(step.bytes_done, step.bytes_total), step.bytes_total};
    else if (step.files_total > 0)
        _view.bar = ProgressView::Bar{static_cast<std::uint64_t>(step.files_done),
                                      static_cast<std::uint64_t>(step.files_total)};
    else
        _view.bar = ProgressView::Bar{};
    ++_view.revision;
}

std::optional<double> ProgressLine::bytes_per_second() const {
    if (_samples.size() < 2)
        return std::nullopt;
    const auto span = _samples.back().at - _samples.front().at;
    if (span < SPEED_MIN_SPAN || _samples.back().bytes < _samples.front().bytes)
        return std::nullopt;
    const double seconds = std::chrono::duration<double>(span).count();
    return static_cast<double>(_samples.back().bytes - _samples.front().bytes) / seconds;
}

ProgressView ProgressLine::view() const {
    std::lock_guard lock(_mutex);
    return _view;
}

}  // namespace quillmar
