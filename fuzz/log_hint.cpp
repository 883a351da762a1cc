// The game's latest.log as the game left it: the first byte picks a tiny block size for reading
// backwards, the rest is the log. Read backwards, the lines are the ones a plain forward split
// gives, and the exit report's hint is the newest telling line among the last ones that is no
// chat line, cut to whole UTF-8 characters.
#include <algorithm>

#include "core/text.h"
#include "core/utf8.h"
#include "launch/doctor/log_tail.h"
#include "launch/exit_report.h"
#include "support/fuzz_support.h"

using namespace quillmar;
namespace fs = std::filesystem;

namespace {

// Non-blank lines, oldest first, each trimmed with its undecodable bytes replaced and its
// invisible format characters dropped.
std::vector<std::string> forward_lines(std::string_view log) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (true) {
        const size_t end = std::min(log.find_first_of("\r\n", at), log.size());
        std::string line = trim(strip_format_characters(replace_invalid_utf8(log.substr(at, end - at))));
        if (!line.empty())
            lines.push_back(std::move(line));
        if (end == log.size())
            return lines;
        at = end + 1;
    }
}

std::string expected_hint(const std::vector<std::string>& lines) {
    const size_t first = lines.size() > LOG_HINT_LINES ? lines.size() - LOG_HINT_LINES : 0;
    for (size_t i = lines.size(); i-- > first;) {
        const std::string& line = lines[i];
        if (line.find("[CHAT]") != std::string::npos)
            continue;  // another player's words
        if (std::none_of(LOG_ERROR_MARKERS.begin(), LOG_ERROR_MARKERS.end(),
                         [&](std::string_view marker) { return line.find(marker) != std::string::npos; }))
            continue;
        const size_t colon = line.find("]:");
        const std::string hint =
            colon == std::string::npos ? line : trim(std::string_view(line).substr(colon + 2));
        return std::string(utf8_prefix(hint, LOG_HINT_MAX_CHARS));
    }
    return {};
}

size_t characters(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); ++count)
        at += std::max<size_t>(utf8_sequence_length(text, at), 1);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Scratch scratch("log_hint");
    if (size == 0)
        return 0;
    const size_t block = 1 + data[0] % 16;
    const std::string_view log = fuzz::text_of(data + 1, size - 1);
    const fs::path game = scratch.fresh();
    fuzz::write_bytes(game / "logs" / "latest.log", log);

    std::vector<std::string> backwards;
    visit_lines_backwards(
        game / "logs" / "latest.log",
        [&](const std::string& line) {
            backwards.push_back(line);
            return true;
        },
        block);
    std::reverse(backwards.begin(), backwards.end());
    const std::vector<std::string> lines = forward_lines(log);
    fuzz::check(backwards == lines, "reading backwards gives other lines");

    const std::string hint = latest_log_error_hint(game);
    fuzz::check(is_valid_utf8(hint) && characters(hint) <= LOG_HINT_MAX_CHARS, "hint is not short UTF-8",
                hint);
    fuzz::check(hint == expected_hint(lines), "hint is not the newest telling line", hint);
    return 0;
}
