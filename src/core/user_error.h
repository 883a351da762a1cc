#pragma once

#include <stdexcept>
#include <string>

namespace quillmar {

// What went wrong, for callers that react differently (a network failure may fall back to
// what is installed; a refused file never may).
enum class ErrorKind {
    network,    // no usable answer from a server
    integrity,  // bytes that are not what they must be (digest, size, archive)
    disk,       // the file system refused
    refused,    // input or a state the launcher will not act on
};

// The one failure the player sees: what() is the sentence to show, as it stands.
class UserError : public std::runtime_error {
  public:
    explicit UserError(const std::string& message, ErrorKind kind = ErrorKind::refused)
        : std::runtime_error(message), _kind(kind) {}

    ErrorKind kind() const { return _kind; }

  private:
    ErrorKind _kind;
};

}  // namespace quillmar
