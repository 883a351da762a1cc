#include "launch/progress_line.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/byte_text.h"

namespace quillmar {

namespace {

using Unit = StepProgress::Unit;

// Long enough to smooth out the bursts of parallel downloads, short enough to follow a change.
constexpr auto SPEED_WINDOW = std::chrono::seconds(3);
constexpr auto SPEED_MIN_SPAN = std::chrono::milliseconds(800);

std::string time_left(double seconds) {
    if (seconds < 90)
        return "ещё ~" + std::to_string(std::max(1L, std::lround(seconds))) + " с";
    return "ещё ~" + std::to_string(static_cast<long>(std::ceil(seconds / 60))) + " мин";
}

// Under a twentieth of a МБ/с the figure would round to "0.0 МБ/с", which reads as a stall.
std::string speed_text(double bytes_per_second) {
    const auto bytes = static_cast<std::uint64_t>(bytes_per_second);
    if (std::string text = byte_figure(bytes, MIB, 1); text != "0.0")
        return text + " МБ/с";
    if (bytes < KIB)
        return "< 1 КБ/с";
    return byte_figure(bytes, KIB, 0) + " КБ/с";
}

std::string join(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : " · ") + part;
    return text;
}

// The same count again, or one that climbs: anything else is another run of the step.
bool continues(const std::optional<StepProgress>& last, const StepProgress& step) {
    return last && last->unit == step.unit && last->total == step.total && last->caption == step.caption &&
           last->done <= step.done;
}

}  // namespace

std::string progress_figures(const StepProgress& step, std::optional<double> bytes_per_second) {
    std::vector<std::string> parts;
    switch (step.unit) {
        case Unit::bytes:
            if (step.total > 0)
                parts.push_back(mebibytes_of(std::min(step.done, step.total), step.total));
            else if (step.done > 0)
                parts.push_back(byte_figure(step.done, MIB, 1) + " МБ");
            if (bytes_per_second && *bytes_per_second > 0) {
                parts.push_back(speed_text(*bytes_per_second));
                if (step.total > step.done)
                    parts.push_back(
                        time_left(static_cast<double>(step.total - step.done) / *bytes_per_second));
            }
            break;
        case Unit::files:
            if (step.total > 0)
                parts.push_back("файлов: " + std::to_string(std::min(step.done, step.total)) + " из " +
                                std::to_string(step.total));
            break;
        case Unit::steps:
            // The step under way; all of them done reads as the last.
            if (step.total > 0)
                parts.push_back("шаг " + std::to_string(std::min(step.done + 1, step.total)) + " из " +
                                std::to_string(step.total));
            break;
    }
    return join(parts);
}

void ProgressLine::set_status(const std::string& text, Tone tone) {
    std::lock_guard lock(_mutex);
    _status = text;
    _last.reset();
    _samples.clear();
    _view.text = text;
    _view.tone = tone;
    _view.bar.reset();
    ++_view.revision;
}

void ProgressLine::progress(const StepProgress& step) {
    std::lock_guard lock(_mutex);
    if (!continues(_last, step))
        _samples.clear();
    _last = step;
    if (step.unit == Unit::bytes) {
        const auto now = _clock.now();
        _samples.push_back({now, step.done});
        while (_samples.size() > 2 && now - _samples[1].at >= SPEED_WINDOW)
            _samples.pop_front();
    }

    const std::string figures = progress_figures(step, bytes_per_second());
    const std::string base = step.caption.empty() ? _status : std::string(step.caption);
    _view.text = figures.empty() ? base : base + " " + figures;
    _view.tone = Tone::ok;
    _view.bar =
        step.total > 0 ? ProgressView::Bar{std::min(step.done, step.total), step.total} : ProgressView::Bar{};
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
