/*
 * Serves the server list, the public status, avatars, banners and a small landing page. Only the
 * server list needs a session; the rest answers without a token. Pictures come from the maps
 * already loaded into the context, so the handlers must not outlive it.
 */
#include <algorithm>
#include <cctype>

#include "devserver/demo_accounts.h"
#include "devserver/demo_catalogue.h"
#include "devserver/routes.h"

namespace quillmar::devserver {

namespace {

// std::tolower is undefined for negative values, which bytes of non-ASCII text can be as plain
// char, hence the unsigned parameter.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void reply_picture(httplib::Response& response, const std::map<std::string, std::string>& pictures,
                   const std::string& key, const std::string& missing) {
    auto found = pictures.find(key);
    if (found == pictures.end()) {
        reply_detail(response, 404, missing);
        return;
    }
    response.set_content(found->second, "image/png");
}

}  // namespace

void add_catalogue_routes(Router& router, RouteContext& context) {
    router.get("/api/servers", [&context](const httplib::Request& request, httplib::Response& response) {
        auto binding = context.sessions.find(bearer_token(request));
        // A game ticket is also found in the session store, but it doesn't open the server list.
        if (!binding || binding->game_ticket) {
            reply_detail(response, 401, "Сессия не найдена или истекла.");
            return;
        }
        reply_json(response, {{"servers", demo_servers(context.base_url)}});
    });
    router.get("/api/public/status", [](const httplib::Request&, httplib::Response& response) {
        reply_json(response, public_status());
    });
    // With or without ".png": the launcher asks for both forms.
    router.get(R"(/api/public/avatar/([^/]+))",
               [&context](const httplib::Request& request, httplib::Response& response) {
                   std::string name = request.matches[1];
                   // "Steve.png" and "Steve" both end up as the key "steve". A name that is just
                   // ".png" is left whole, so the key is not cut down to nothing.
                   if (name.size() > 4 && name.ends_with(".png"))
                       name.resize(name.size() - 4);
                   reply_picture(response, context.data.avatars, lower(name), "Аватар не найден.");
               });
    // The group leaves the extension out: "1.png" looks up the key "1", the server's id as text.
    router.get(R"(/api/public/banners/([^/]+)\.png)",
               [&context](const httplib::Request& request, httplib::Response& response) {
                   reply_picture(response, context.data.banners, request.matches[1], "Баннер не найден.");
               });
    router.get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<!doctype html><html lang=\"ru\"><meta charset=\"utf-8\"><title>Quillmar</title>"
            "<h1>Quillmar</h1><p>Локальный стенд сообщества для разработки лаунчера.</p></html>",
            "text/html; charset=utf-8");
    });
}

}  // namespace quillmar::devserver
