#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "provision/provision_sink.h"

namespace quillmar::test {

// Keeps every status line and progress report, from whichever thread they come.
class RecordingSink : public ProvisionSink {
  public:
    using Line = std::pair<std::string, Tone>;

    void set_status(const std::string& text, Tone tone) override {
        std::lock_guard lock(_mutex);
        _lines.emplace_back(text, tone);
    }
    void progress(const StepProgress& progress) override {
        std::lock_guard lock(_mutex);
        _reports.push_back(progress);
    }

    std::vector<Line> lines() const {
        std::lock_guard lock(_mutex);
        return _lines;
    }
    std::vector<std::string> statuses() const {
        std::lock_guard lock(_mutex);
        std::vector<std::string> texts;
        for (const auto& line : _lines)
            texts.push_back(line.first);
        return texts;
    }
    void clear() {
        std::lock_guard lock(_mutex);
        _lines.clear();
        _reports.clear();
    }
    std::vector<StepProgress> reports() const {
        std::lock_guard lock(_mutex);
        return _reports;
    }

  private:
    mutable std::mutex _mutex;
    std::vector<Line> _lines;
    std::vector<StepProgress> _reports;
};

}  // namespace quillmar::test
