/*
 * Serves the runtime listing and the archives it links to. Both routes take name and bytes from
 * the same two functions, so the listed checksum and size match the download.
 */
#include "devserver/java_runtime.h"
#include "devserver/routes.h"

namespace quillmar::devserver {

void add_java_routes(Router& router, RouteContext& context) {
    router.get(JAVA_ASSETS_PATH, [&context](const httplib::Request& request, httplib::Response& response) {
        const std::string os = request.has_param("os") ? request.get_param_value("os") : "linux";
        const std::string arch =
            request.has_param("architecture") ? request.get_param_value("architecture") : "x64";
        // Other systems get a successful reply with an empty list, not an error.
        if (os != "linux" && os != "windows") {
            reply_json(response, Json::array());
            return;
        }
        reply_json(response, java_assets_reply(context.base_url, os, arch));
    });
    // Served only under the names the stand-in makes, never from disk.
    router.get(R"(/java/([^/]+))", [](const httplib::Request& request, httplib::Response& response) {
        // Tries the four names two systems and two layouts give; an archive is requested only once
        // its name matches.
        for (const char* os : {"linux", "windows"})
            for (JavaLayout layout : {JavaLayout::top_folder, JavaLayout::flat})
                if (request.matches[1] == java_archive_name(os, layout)) {
                    response.set_content(java_runtime_archive(os, layout), "application/octet-stream");
                    return;
                }
        reply_detail(response, 404, "Not Found");
    });
}

}  // namespace quillmar::devserver
