#include "launch/doctor/line_pattern.h"

#include <stdexcept>

namespace quillmar {

namespace {

bool word_char(char c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\'' && c != '"';
}

bool number_char(char c) {
    return (c >= '0' && c <= '9') || c == '.';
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
        Kind kind = Kind::word;
        if (!name.empty() && (name.back() == '*' || name.back() == '#')) {
            kind = name.back() == '*' ? Kind::text : Kind::number;
            name.pop_back();
        }
        if (name.empty())
            throw std::invalid_argument("a capture without a name in a line pattern");
        if (_pieces.empty() || _pieces.back().kind != Kind::literal)
            throw std::invalid_argument("a line pattern's capture must follow literal text");
        _pieces.push_back({std::move(name), kind});
        at = close + 1;
    }
    if (_pieces.empty() || _pieces.front().kind != Kind::literal)
        throw std::invalid_argument("a line pattern must begin with literal text");
}

std::vector<std::string> LinePattern::capture_names() const {
    std::vector<std::string> names;
    for (const Piece& piece : _pieces)
        if (piece.kind != Kind::literal)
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
        if (piece.kind == Kind::literal) {
            if (line.substr(at, piece.text.size()) != piece.text)
                return std::nullopt;
            at += piece.text.size();
            continue;
        }
        const bool any_text = piece.kind == Kind::text;
        const auto takes = [&](char c) {
            return any_text || (piece.kind == Kind::number ? number_char(c) : word_char(c));
        };
        const std::size_t limit = any_text ? MAX_TEXT : MAX_WORD;
        const std::string* next = i + 1 < _pieces.size() ? &_pieces[i + 1].text : nullptr;
        std::size_t end = at;
        bool found = false;
        while (end < line.size() && end - at < limit && takes(line[end])) {
            ++end;
            if (next && line.substr(end, next->size()) == *next) {
                found = true;
                break;
            }
        }
        if (end == at || (next && !found))
            return std::nullopt;
        if (!next && end < line.size() && !any_text && takes(line[end]))
            return std::nullopt;  // a word longer than a capture may hold
        captures.emplace_back(piece.text, std::string(line.substr(at, end - at)));
        at = end;
    }
    return captures;
}

}  // namespace quillmar
