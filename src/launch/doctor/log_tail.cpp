#include "launch/doctor/log_tail.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/text.h"
#include "core/utf8.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::make_error_code(std::errc::io_error));
}

// The first LOG_LINE_MAX_BYTES of the line whose bytes are `head` followed by the earlier
// blocks' unfinished `parts` (kept in reverse order, so that a line spanning many blocks costs no
// repeated copying).
std::string join_line(std::string_view head, std::vector<std::string>& parts) {
    std::string line(head.substr(0, LOG_LINE_MAX_BYTES));
    for (auto it = parts.rbegin(); it != parts.rend() && line.size() < LOG_LINE_MAX_BYTES; ++it)
        line.append(*it, 0, LOG_LINE_MAX_BYTES - line.size());
    parts.clear();
    return line;
}

bool follows_line_break(std::ifstream& in, std::uint64_t position) {
    char before = 0;
    in.seekg(static_cast<std::streamoff>(position - 1));
    return in.get(before) && (before == '\n' || before == '\r');
}

}  // namespace

bool is_chat_line(std::string_view line) {
    return line.find("[CHAT]") != std::string_view::npos;
}

std::optional<std::string_view> log_level(std::string_view line) {
    // A launcher may put its own prefix before the logger's ("[J] ", "info: "): the level is
    // looked for among the first few bracketed groups near the start.
    constexpr std::size_t LOOK_CHARS = 120;
    constexpr int GROUPS = 4;
    struct Word {
        std::string_view text;
        std::string_view level;
    };
    static constexpr Word WORDS[] = {{"TRACE", "TRACE"},  {"DEBUG", "DEBUG"},  {"INFO", "INFO"},
                                     {"WARN", "WARN"},    {"WARNING", "WARN"}, {"ERROR", "ERROR"},
                                     {"SEVERE", "ERROR"}, {"FATAL", "FATAL"}};
    const std::string_view head = line.substr(0, LOOK_CHARS);
    std::optional<std::string_view> level;
    std::size_t at = 0;
    for (int group = 0; group < GROUPS; ++group) {
        const std::size_t open = head.find('[', at);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = head.find(']', open);
        if (close == std::string_view::npos)
            break;
        const std::string_view inside = head.substr(open + 1, close - open - 1);
        if (level && (inside == "STDERR/" || inside == "STDERR"))
            return "ERROR";
        if (!level) {
            const std::size_t split = inside.find_last_of("/ ");
            const std::string_view word = split == std::string_view::npos ? inside : inside.substr(split + 1);
            for (const Word& w : WORDS)
                if (word == w.text)
                    level = w.level;
        }
        at = close + 1;
    }
    return level;
}

void visit_lines_backwards(const fs::path& path, const std::function<bool(const std::string&)>& visit,
                           std::size_t block_bytes, std::size_t max_bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("can't open the file", path);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        fail("can't read the file", path);

    // Line breaks are plain ASCII bytes that never occur inside a UTF-8 sequence, so every line
    // decodes on its own, whichever block boundary it straddled.
    auto offer = [&](std::string_view bytes) {
        const std::string line = trim(strip_format_characters(replace_invalid_utf8(bytes)));
        return line.empty() || visit(line);
    };

    std::vector<std::string> unfinished;  // the start of the newest line not yet complete, by block
    std::string block;
    auto position = static_cast<std::uint64_t>(size);
    const std::uint64_t window_start = position - std::min<std::uint64_t>(position, max_bytes);
    block_bytes = std::max<std::size_t>(block_bytes, 1);
    while (position > window_start) {
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(block_bytes, position - window_start));
        position -= length;
        block.resize(length);
        in.seekg(static_cast<std::streamoff>(position));
        if (!in.read(block.data(), static_cast<std::streamsize>(length)))
            fail("can't read the file", path);

        std::size_t end = block.size();
        for (;;) {
            const std::size_t brk = end == 0 ? std::string::npos : block.find_last_of("\r\n", end - 1);
            if (brk == std::string::npos)
                break;
            const std::string line =
                join_line(std::string_view(block).substr(brk + 1, end - brk - 1), unfinished);
            if (!offer(line))
                return;
            end = brk;
        }
        unfinished.push_back(block.substr(0, end));
    }
    if (window_start == 0 || follows_line_break(in, window_start))
        offer(join_line({}, unfinished));
}

}  // namespace quillmar
