#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "core/clock.h"
#include "provision/provision_sink.h"

namespace quillmar {

// What the play screen shows of the running pipeline.
struct ProgressView {
    struct Bar {
        std::uint64_t value = 0;
        std::uint64_t maximum = 0;  // 0: the total isn't known, the bar only shows that work goes on
    };

    std::string text;
    Tone tone = Tone::ok;
    std::optional<Bar> bar;      // nothing: no bar
    std::uint64_t revision = 0;  // raised by every change, so a reader can skip what it has shown
};

// The pipeline's sink: workers report into it at any rate, and the screen reads the newest
// view on its own timer, so the UI thread sees at most as many updates as it asks for.
class ProgressLine : public ProvisionSink {
  public:
    explicit ProgressLine(Clock& clock) : _clock(clock) {}

    void set_status(const std::string& text, Tone tone) override;
    void progress(const StepProgress& step) override;
    ProgressView view() const;

  private:
    struct Sample {
        Clock::TimePoint at;
        std::uint64_t bytes;
    };

    std::optional<double> bytes_per_second() const;  // under _mutex

    Clock& _clock;
    mutable std::mutex _mutex;
    ProgressView _view;
    std::string _status;
    std::optional<StepProgress> _last;  // since the last status
    std::deque<Sample> _samples;
};

// What is known of the figures in the step's unit, joined: "312/1024 МБ · 14.2 МБ/с · ещё ~50 с",
// "файлов: 12 из 40", "шаг 3 из 7".
std::string progress_figures(const StepProgress& step, std::optional<double> bytes_per_second);

}  // namespace quillmar
