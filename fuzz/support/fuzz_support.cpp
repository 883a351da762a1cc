#include "support/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "core/json_input.h"

namespace quillmar::fuzz {

namespace fs = std::filesystem;

void fail(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty())
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

Scratch::Scratch(std::string_view target)
    : _path(fs::temp_directory_path() /
            ("quillmar-fuzz-" + std::string(target) + "-" + std::to_string(::getpid()))) {
    fs::remove_all(_path);
    fs::create_directories(_path);
}

Scratch::~Scratch() {
    std::error_code ignored;
    fs::remove_all(_path, ignored);
}

const fs::path& Scratch::fresh() {
    // A previous input may have left a read-only folder or a link loop behind: nothing in it
    // may survive into the next input.
    std::error_code error;
    fs::remove_all(_path, error);
    if (error)
        fail("cannot empty the scratch folder", error.message());
    fs::create_directories(_path);
    return _path;
}

void write_bytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        fail("cannot write", path.string());
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read", path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int json_depth(const Json& value) {
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> open{{&value, 0}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        if (!node->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        for (const Json& child : *node)
            open.emplace_back(&child, depth + 1);
    }
    return deepest;
}

void check_depth_rule(std::string_view text) {
    // Inputs are a few KiB, so the library's value is at most that deep: safe to build here.
    // The library stops reading at a NUL; the launcher refuses such text outright.
    const Json plain = Json::parse(text, nullptr, false);
    const bool allowed = text.find('\0') == std::string_view::npos && !plain.is_discarded() &&
                         json_depth(plain) <= JSON_DEPTH_LIMIT;
    const Json limited = parse_json_limited(text);
    check(limited.is_discarded() == !allowed,
          allowed ? "text within the depth limit was refused" : "text past the depth limit was taken");
    if (allowed)
        check(limited == plain, "the limited parse gave another value");
    bool thrown = false;
    try {
        parse_json_limited(text, OnMalformed::raise);
    } catch (const Json::parse_error&) {
        thrown = true;
    }
    check(thrown == !allowed, "the throwing form disagrees with the other");
}

TokenCrypter marker_crypter() {
    constexpr std::string_view MARKER = "fz1";
    return [=](std::string_view bytes, platform::CryptDirection direction) -> std::optional<std::string> {
        if (direction == platform::CryptDirection::protect) {
            std::string blob(MARKER);
            for (char c : bytes)
                blob.push_back(static_cast<char>(c ^ 0x5a));
            return blob;
        }
        if (!bytes.starts_with(MARKER))
            return std::nullopt;
        std::string plain;
        for (char c : bytes.substr(MARKER.size()))
            plain.push_back(static_cast<char>(c ^ 0x5a));
        return plain;
    };
}

}  // namespace quillmar::fuzz
