#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmar {

// A pattern for one line of a game's log: literal text with named captures. "{name}" takes a
// word (no blank, no quote), "{name#}" a number (digits and dots, as a version or a class-file
// version is written) and "{name*}" any text; each takes as little as lets the literal after it
// follow, or what remains of the line when it is last. A pattern begins with literal
// text. Lines come from other players' chat as much as from the game, so matching is bounded:
// captures are short and only the first few places where the pattern could begin are tried.
class LinePattern {
  public:
    using Captures = std::vector<std::pair<std::string, std::string>>;

    // Throws std::invalid_argument for a malformed pattern (no leading literal, an unclosed or
    // empty brace, two captures side by side).
    explicit LinePattern(std::string_view pattern);

    std::optional<Captures> match(std::string_view line) const;
    std::vector<std::string> capture_names() const;

    static constexpr std::size_t MAX_WORD = 128;
    static constexpr std::size_t MAX_TEXT = 200;
    static constexpr std::size_t MAX_STARTS = 32;

  private:
    enum class Kind { literal, word, number, text };
    struct Piece {
        std::string text;  // the literal, or the capture's name
        Kind kind = Kind::literal;
    };
    std::optional<Captures> match_at(std::string_view line, std::size_t at) const;

    std::vector<Piece> _pieces;
};

}  // namespace quillmar
