#pragma once

#include <filesystem>
#include <string>

#include "core/json_rules.h"

namespace quillmar::test {

// A file of tests/fixtures, by its path there.
std::filesystem::path fixture_path(const std::string& relative);
Json fixture_json(const std::string& relative);
std::string fixture_text(const std::string& relative);

}  // namespace quillmar::test
