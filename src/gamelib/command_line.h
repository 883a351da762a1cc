#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/json_rules.h"
#include "gamelib/environment.h"
#include "gamelib/launch_options.h"

namespace quillmar::gamelib {

// Answers whether a file exists; the real one asks the disk, tests may ask a list.
using FileCheck = std::function<bool(const std::string& path)>;

// The full command line for a merged version (see version_merge.h), Java first:
//   java, the launcher's JVM options, the version's JVM arguments (or, for the old
//   "minecraftArguments" form, the usual defaults), the logging argument, the main class and
//   the game arguments. Paths are written for `environment`. The classpath holds every
//   selected library once and the client jar versions/<id>/<id>.jar last (or that of "jar");
//   a file of it, or the log configuration, that `exists` doesn't find fails with a UserError
//   that names it.
std::vector<std::string> build_command_line(const Json& version, const LaunchOptions& options,
                                            const Environment& environment, const FileCheck& exists);

}  // namespace quillmar::gamelib
