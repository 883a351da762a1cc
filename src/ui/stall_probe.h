#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

class QCoreApplication;

#include "core/clock.h"

namespace quillmar::ui {

// Measures how long the UI loop goes without handling anything: the time from one event to the
// next, each stretch blamed on the event that was being handled when it began. A short timer
// keeps the loop waking, so an idle loop never counts as a stall. Switched on only by
// QUILLMAR_STALL_PROBE (the file to write the report to when the loop ends); otherwise nothing is
// installed and nothing costs.
class StallProbe : public QObject {
  public:
    struct Stall {
        double ms = 0;
        std::string what;  // the receiver's class and name, and the event's type
    };

    explicit StallProbe(QObject* watched, const Clock& clock = system_clock());

    // A probe on the application when the variable is set, else nothing.
    static StallProbe* install_from_environment(QCoreApplication& app);

    // The longest stalls so far, longest first (at most three).
    std::vector<Stall> longest() const { return _longest; }
    // "ui_stall_max_ms: …" and the three longest with what ran, one "name: value" a line.
    std::string report() const;

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    void note(double ms);

    const Clock& _clock;
    QTimer _tick;
    Clock::TimePoint _last;
    const char* _last_class = "";
    QString _last_name;
    int _last_type = 0;
    std::vector<Stall> _longest;
};

}  // namespace quillmar::ui
