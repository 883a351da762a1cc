#pragma once

#include "core/json_rules.h"

namespace quillmar::gamelib {

// A child version ("inheritsFrom") laid over its parent: the child's scalars win, libraries
// are the child's then the parent's, arguments the parent's then the child's, and objects the
// child leaves empty (Forge's "logging": {}) keep the parent's. The result has no
// "inheritsFrom".
Json merge_versions(const Json& parent, const Json& child);

}  // namespace quillmar::gamelib
