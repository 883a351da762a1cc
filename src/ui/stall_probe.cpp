#include "ui/stall_probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quillmar::ui {

namespace {

constexpr int TICK_MS = 5;
constexpr size_t KEPT = 3;

}  // namespace

StallProbe::StallProbe(QObject* watched, const Clock& clock)
    : QObject(watched), _clock(clock), _last(clock.now()) {
    watched->installEventFilter(this);
    _tick.setInterval(TICK_MS);
    _tick.start();
}

StallProbe* StallProbe::install_from_environment(QCoreApplication& app) {
    const char* target = std::getenv("QUILLMAR_STALL_PROBE");
    if (!target || !*target)
        return nullptr;
    auto* probe = new StallProbe(&app);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, probe,
                     [probe, path = std::string(target)] { std::ofstream(path) << probe->report(); });
    return probe;
}

bool StallProbe::eventFilter(QObject* receiver, QEvent* event) {
    const auto now = _clock.now();
    note(std::chrono::duration<double, std::milli>(now - _last).count());
    _last = now;
    _last_class = receiver->metaObject()->className();
    _last_name = receiver->objectName();
    _last_type = static_cast<int>(event->type());
    return false;
}

void StallProbe::note(double ms) {
    if (_longest.size() == KEPT && ms <= _longest.back().ms)
        return;
    std::string what = _last_class;
    if (!_last_name.isEmpty())
        what += " \"" + _last_name.toStdString() + "\"";
    what += " event " + std::to_string(_last_type);
    _longest.push_back({ms, std::move(what)});
    std::sort(_longest.begin(), _longest.end(), [](const Stall& a, const Stall& b) { return a.ms > b.ms; });
    if (_longest.size() > KEPT)
        _longest.pop_back();
}

std::string StallProbe::report() const {
    std::ostringstream out;
    out << "ui_stall_max_ms: " << (_longest.empty() ? 0.0 : _longest.front().ms) << "\n";
    for (size_t i = 0; i < _longest.size(); ++i)
        out << "ui_stall_" << i + 1 << "_ms: " << _longest[i].ms << " (" << _longest[i].what << ")\n";
    return out.str();
}

}  // namespace quillmar::ui
