#include "devserver/demo_catalogue.h"
#include "devserver/routes.h"

namespace quillmar::devserver {

void add_download_routes(Router& router, RouteContext& context) {
    router.get("/downloads/pack.json", [&context](const httplib::Request&, httplib::Response& response) {
        reply_json(response, pack_json(context.data, context.base_url));
    });
    router.get(R"(/downloads/bootstrap/([^/]+))",
               [&context](const httplib::Request& request, httplib::Response& response) {
                   if (request.matches[1] != context.data.bootstrap_name) {
                       reply_detail(response, 404, "Not Found");
                       return;
                   }
                   response.set_content(context.data.bootstrap_zip, "application/zip");
               });
    // Looked up among the pack's paths, never on disk, so no path can climb out.
    router.get(R"(/downloads/files/(.+))",
               [&context](const httplib::Request& request, httplib::Response& response) {
                   auto found = context.data.file_bytes.find(request.matches[1]);
                   if (found == context.data.file_bytes.end()) {
                       reply_detail(response, 404, "Not Found");
                       return;
                   }
                   response.set_content(found->second, "application/octet-stream");
               });
}

}  // namespace quillmar::devserver
