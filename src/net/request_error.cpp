/*
 * Joins kind and detail into the message and keeps both separately.
 */
#include "net/request_error.h"

namespace quillmar {

RequestError::RequestError(std::string kind, const std::string& detail)
    : UserError(kind + ": " + detail, ErrorKind::network), _kind(std::move(kind)), _detail(detail) {}

}  // namespace quillmar
