#include "net/response_message.h"

#include "core/json_input.h"
#include "core/utf8.h"

namespace quillmar {

std::string response_message(const HttpResponse& response, std::string_view fallback) {
    const Json body = parse_json_limited(response.body);
    if (body.is_object()) {
        auto detail = body.find("detail");
        if (detail != body.end() && detail->is_string()) {
            std::string shown = strip_format_characters(detail->get_ref<const std::string&>());
            if (!shown.empty())
                return shown;
        }
    }
    return std::string(fallback);
}

}  // namespace quillmar
