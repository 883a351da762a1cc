#include "launch/doctor/line_pattern.h"

#include <stdexcept>

namespace quillmar {

namespace {

bool word_char(char c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\'' && c != '"';
}

}  // namespace

LinePattern::LinePattern(std::string_view pattern) {
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find('{', at);
        if (open != at) {
            const std::size_t end = open == std::string_view::npos ? pattern.size() : open;
            _pieces.push_back({std::string(pattern.substr(at, end - at))});
            at = end;
            continue;
        }
        const std::size_t close = pattern.find('}', open);
        if (close == std::string_view::npos)
            throw std::invalid_argument("unclosed capture in a line pattern");
        std::string name(pattern.substr(open + 1, close - open - 1));
        const bool any_text = !name.empty() && name.back() == '*';
        if (any_text)
            name.pop_back();
        if (name.empty())
            throw std::invalid_argument("a capture without a name in a line pattern");
        if (_pieces.empty() || _pieces.back().capture)
            throw std::invalid_argument("a line pattern's capture must follow literal text");
        _pieces.push_back({std::move(name), true, any_text});
        at = close + 1;
    }
    if (_pieces.empty() || _pieces.front().capture)
        throw std::invalid_argument("a line pattern must begin with literal text");
}

std::vector<std::string> LinePattern::capture_names() const {
    std::vector<std::string> names;
    for (const Piece& piece : _pieces)
        if (piece.capture)
            names.push_back(piece.text);
    return names;
}

std::optional<LinePattern::Captures> LinePattern::match(std::string_view line) const {
    const std::string& first = _pieces.front().text;
    std::size_t at = line.find(first);
    for (std::size_t starts = 0; at != std::string_view::npos && starts < MAX_STARTS; ++starts) {
        if (auto captures = match_at(line, at))
            return captures;
        at = line.find(first, at + 1);
    }
    return std::nullopt;
}

std::optional<LinePattern::Captures> LinePattern::match_at(std::string_view line, std::size_t at) const {
    Captures captures;
    for (std::size_t i = 0; i < _pieces.size(); ++i) {
        const Piece& piece = _pieces[i];
        if (!piece.capture) {
            if (line.substr(at, piece.text.size()) != piece.text)
                return std::nullopt;
            at += piece.text.size();
            continue;
        }
        const std::size_t limit = piece.any_text ? MAX_TEXT : MAX_WORD;
        const std::string* next = i + 1 < _pieces.size() ? &_pieces[i + 1].text : nullptr;
        std::size_t end = at;
        bool found = false;
        while (end < line.size() && end - at < limit && (piece.any_text || word_char(line[end]))) {
            ++end;
            if (next && line.substr(end, next->size()) == *next) {
                found = true;
                break;
            }
        }
        if (end == at || (next && !found))
            return std::nullopt;
        if (!next && end < line.size() && !piece.any_text && word_char(line[end]))
            return std::nullopt;  // a word longer than a capture may hold
        captures.emplace_back(piece.text, std::string(line.substr(at, end - at)));
        at = end;
    }
    return captures;
}

}  // namespace quillmar
