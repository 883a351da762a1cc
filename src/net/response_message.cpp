#include "net/response_message.h"

#include "core/json_input.h"

namespace quillmar {

std::string response_message(const HttpResponse& response, std::string_view fallback) {
    const Json body = parse_json_limited(response.body);
    if (body.is_object()) {
        auto detail = body.find("detail");
        if (detail != body.end() && detail->is_string() && !detail->get_ref<const std::string&>().empty())
            return detail->get<std::string>();
    }
    return std::string(fallback);
}

}  // namespace quillmar
