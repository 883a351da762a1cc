/*
 * Answers GET requests under /mojang/ and /forge/ from the in-memory map of game files: an exact
 * path first, then a digest worked out on request for a path ending in .sha1, and otherwise a 404.
 * The handler keeps a reference to the context, which must therefore outlive the router.
 */
#include <thread>

#include "core/hashing.h"
#include "devserver/routes.h"

namespace quillmar::devserver {

void add_game_routes(Router& router, RouteContext& context) {
    // Looked up among the served paths, never on disk, so no path can climb out.
    auto serve = [&context](const httplib::Request& request, httplib::Response& response) {
        const auto& files = context.game.files;
        // The wait comes before the lookup, so digests and 404s are delayed too.
        if (context.game.latency.count() > 0)
            std::this_thread::sleep_for(context.game.latency);
        if (auto found = files.find(request.path); found != files.end()) {
            response.set_content(found->second, "application/octet-stream");
            return;
        }
        const std::string digest_suffix = ".sha1";
        if (request.path.ends_with(digest_suffix)) {
            const std::string file = request.path.substr(0, request.path.size() - digest_suffix.size());
            if (auto found = files.find(file); found != files.end()) {
                response.set_content(sha1_hex(found->second), "text/plain");
                return;
            }
        }
        reply_detail(response, 404, "Not Found");
    };
    router.get("/mojang/.+", serve);
    router.get("/forge/.+", serve);
}

}  // namespace quillmar::devserver
