#include "core/exception_text.h"

namespace quillmar {

std::string exception_text(const std::exception_ptr& failure, std::string_view fallback) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        std::string text = error.what();
        if (!text.empty())
            return text;
    } catch (...) {
    }
    return std::string(fallback);
}

}  // namespace quillmar
