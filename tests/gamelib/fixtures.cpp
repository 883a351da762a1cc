/*
 * Finds and loads test data under the folder the build passes in as QUILLMAR_TEST_FIXTURES. A
 * missing file throws with its relative name, so a test stops there instead of working on empty
 * text.
 */
#include "fixtures.h"

#include <stdexcept>

#include "core/json_file.h"

namespace quillmar::test {

std::filesystem::path fixture_path(const std::string& relative) {
    return std::filesystem::path(QUILLMAR_TEST_FIXTURES) / relative;
}

std::string fixture_text(const std::string& relative) {
    auto bytes = read_file_bytes(fixture_path(relative));
    if (!bytes)
        throw std::runtime_error("missing fixture " + relative);
    return *bytes;
}

Json fixture_json(const std::string& relative) {
    return Json::parse(fixture_text(relative));
}

}  // namespace quillmar::test
