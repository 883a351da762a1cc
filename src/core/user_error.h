#pragma once

#include <stdexcept>
#include <string>

namespace quillmar {

// A failure the player sees: what() is the sentence to show, as it stands.
class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quillmar
