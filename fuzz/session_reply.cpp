// Replies of the login and session calls: the first byte picks the status, the rest is the
// body. A session is confirmed only for a complete reply of this device, a login succeeds only
// with a token and a name, and every failure carries a sentence the player can read.
#include <cctype>

#include "account/session_api.h"
#include "core/json_input.h"
#include "core/user_error.h"
#include "core/utf8.h"
#include "net/response_message.h"
#include "support/fuzz_support.h"

using namespace quillmar;

namespace {

constexpr int STATUSES[] = {200, 201, 204, 302, 400, 401, 403, 404, 409, 429, 500, 503};
const std::string DEVICE = "6f1c2a3e-8d4b-4c5a-9e7f-0a1b2c3d4e5f";

bool has_text(const Json& reply, const char* key) {
    auto it = reply.find(key);
    return it != reply.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

bool is_unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Without an address of the server's, the one made from the name is a single path segment
// under the avatar folder, whatever the name holds.
void check_avatar_address(const Json& reply, const LauncherState& state) {
    constexpr std::string_view FOLDER = "/api/public/avatar/";
    const auto given = reply.find("avatar_url");
    const bool made = given == reply.end() || given->is_null() ||
                      (given->is_string() && given->get_ref<const std::string&>().find_first_not_of(
                                                 " \t\r\n\v\f") == std::string::npos);
    if (!made || !*state.has_avatar)
        return;
    const std::string& url = *state.avatar_url;
    const std::string suffix = ".png?v=" + std::to_string(*state.avatar_rev);
    fuzz::check(
        url.starts_with(FOLDER) && url.ends_with(suffix) && url.size() > FOLDER.size() + suffix.size(),
        "the avatar address made from the name has the wrong form", url);
    const std::string_view segment =
        std::string_view(url).substr(FOLDER.size(), url.size() - FOLDER.size() - suffix.size());
    for (size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%') {
            fuzz::check(i + 2 < segment.size() && std::isxdigit(static_cast<unsigned char>(segment[i + 1])) &&
                            std::isxdigit(static_cast<unsigned char>(segment[i + 2])),
                        "a broken escape in the avatar address", url);
            i += 2;
        } else {
            fuzz::check(is_unreserved(segment[i]), "the name leaks out of its path segment", url);
        }
    }
}

void check_session(const HttpResponse& response) {
    const SessionCheck check = judge_session_reply(response, DEVICE);
    if (!response.ok()) {
        fuzz::check(check.verdict == SessionVerdict::rejected, "a failed status was not a rejection");
        return;
    }
    const Json parsed = parse_json_limited(response.body);
    if (parsed.is_discarded()) {
        fuzz::check(check.verdict == SessionVerdict::unreachable && check.error_kind == "JSONDecodeError",
                    "a body that isn't JSON was not judged unreachable");
        return;
    }
    if (check.verdict != SessionVerdict::confirmed)
        return;
    fuzz::check(check.reply == parsed, "the confirmed reply is not the body");
    fuzz::check(has_text(parsed, "username") && session_belongs_to_device(parsed, DEVICE),
                "an incomplete or foreign session was confirmed");

    LauncherState state;
    state.username = parsed["username"].get<std::string>();
    store_avatar_meta(state, parsed);
    fuzz::check(state.has_avatar && state.avatar_rev && state.avatar_url, "avatar fields left unset");
    check_avatar_address(parsed, state);
}

void check_login(const HttpResponse& response) {
    try {
        const Json reply = accept_login_reply(response);
        fuzz::check(response.ok() && has_text(reply, "token") && has_text(reply, "username"),
                    "a login without a token or name succeeded");
    } catch (const UserError& error) {
        const std::string_view sentence = error.what();
        fuzz::check(!sentence.empty() && is_valid_utf8(sentence), "a login failure has no readable sentence");
        if (!response.ok())
            fuzz::check(sentence == response_message(response, "Не удалось войти. Повторите попытку."),
                        "a failed login doesn't show the server's message");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    HttpResponse response;
    response.status = STATUSES[data[0] % std::size(STATUSES)];
    response.body = std::string(fuzz::text_of(data + 1, size - 1));
    fuzz::check_depth_rule(response.body);
    check_session(response);
    check_login(response);
    return 0;
}
