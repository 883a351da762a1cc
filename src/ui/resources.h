#pragma once

#include <QString>

namespace quillmar {

// The absolute path of one of the program's read-only files (e.g. "assets/quillmar.ico"),
// whether or not it exists. The resource root is the executable's folder (the build copies
// assets/ beside it); QUILLMAR_RESOURCE_ROOT overrides it.
QString resource_path(const QString& relative);

}  // namespace quillmar
