#include <gtest/gtest.h>

#include "net/response_message.h"

namespace quillmar {
namespace {

TEST(ResponseMessage, TakesDetailOnlyWhenItIsANonEmptyString) {
    struct Case {
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"detail": "Неверный ник или пароль."})", "Неверный ник или пароль."},
        {R"({"detail": " "})", " "},
        {R"({"detail": ""})", "fallback"},
        {R"({"detail": [{"loc": ["body", "username"], "msg": "field required"}]})", "fallback"},
        {R"({"detail": 5})", "fallback"},
        {R"({"detail": null})", "fallback"},
        {R"({"message": "no detail here"})", "fallback"},
        {R"(["detail", "in a list"])", "fallback"},
        {R"("detail")", "fallback"},
        {"<html>502 Bad Gateway</html>", "fallback"},
        {"", "fallback"},
        {"{\"detail\": \"\xff\xfe\"}", "fallback"},  // not UTF-8, so not JSON
        // a server's words can't reorder the screen
        {R"({"detail": "Бан до \u202e2202 \u2067x\u2069"})", "Бан до 2202 x"},
        {R"({"detail": "\u200b\ufeff"})", "fallback"},
    };
    for (const auto& c : cases) {
        HttpResponse response;
        response.status = 400;
        response.body = c.body;
        EXPECT_EQ(response_message(response, "fallback"), c.expected) << c.body;
    }
}

}  // namespace
}  // namespace quillmar
