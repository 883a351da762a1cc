#include "net/request_error.h"

namespace quillmar {

RequestError::RequestError(std::string kind, const std::string& detail)
    : std::runtime_error(kind + ": " + detail), _kind(std::move(kind)), _detail(detail) {}

}  // namespace quillmar
