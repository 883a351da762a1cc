#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/flow_services.h"
#include "launch/exit_report.h"
#include "provision/java/java_discovery.h"
#include "ui/owner_post.h"

namespace quillmar {

inline constexpr const char* SUPPORT_BUNDLE_LABEL = "Скопировать отчёт для поддержки";

// "Скопировать отчёт для поддержки": the support bundle is written on a worker (with the hardware
// report, gathered there when none is given), then its path and a one-line summary go to the
// clipboard and a toast says where it lies.
class SupportFlow {
  public:
    SupportFlow(FlowServices services, std::function<JavaSearch()> java_search);

    // After a game's end: the exit report as it was shown.
    void copy_after_game(const GameExitReport& report);
    // From the hardware report's box: that report, no game's verdict.
    void copy_with_diagnostics(const std::string& diagnostics);
    bool busy() const { return _busy; }

  private:
    void start(std::string verdict, std::filesystem::path output_log, std::optional<std::string> diagnostics);
    void done(const std::string& clipboard, const std::string& message, bool ok);

    FlowServices _services;
    std::function<JavaSearch()> _java_search;
    bool _busy = false;
    Reachable<SupportFlow> _reach;
};

}  // namespace quillmar
