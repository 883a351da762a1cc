#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "app/launcher.h"
#include "devserver/dev_server.h"
#include "launch/play_setup.h"

namespace quillmar {

// Grabs the window into folder/name once its cover and layout have settled.
bool save(Launcher& launcher, const QString& folder, const char* name);

// A launcher signed in as Steve against the stand-in, shown once its cards and avatar are there.
// Plays take Java from the machine and the rest from the stand-in, unless `sources` says otherwise.
std::unique_ptr<Launcher> signed_in(devserver::DevServer& server, const QString& app_dir, const char* name,
                                    std::optional<PlaySources> sources = std::nullopt);

// The text of the status line on the screen now shown.
QString status_text(Launcher& launcher);

}  // namespace quillmar
