#pragma once

#include <QString>
#include <QTemporaryDir>

#include "devserver/dev_server.h"

namespace quillmar {

// When a play goes wrong: one mid-download with "Отмена" (play-cancel.png) and after it
// (play-cancelled.png), one refused for want of disk space (play-no-space.png), and the file
// check's summary after damaged files were repaired (settings-repair.png).
bool rescue_shots(devserver::DevServer& server, const QTemporaryDir& appdata, const QString& folder);

}  // namespace quillmar
