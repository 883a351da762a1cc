/*
 * Serves the pack list, the bootstrap archive and the pack's files. Each handler reads the shared
 * context when a request comes in, not at registration, so base_url may be filled in after the
 * routes are added. If a disk pack is set, the list and the files come from it and are streamed in
 * blocks; otherwise both come from the demo data in memory. The bootstrap route uses the demo data
 * in either case.
 */
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "devserver/demo_catalogue.h"
#include "devserver/routes.h"

namespace quillmar::devserver {

namespace {

Json disk_pack_json(const DiskPack& pack, const std::string& base_url) {
    Json files = Json::array();
    for (const auto& file : pack.files)
        files.push_back({{"path", file.path},
                         {"url", base_url + "/downloads/files/" + file.path},
                         {"sha256", file.sha256},
                         {"size", file.size}});
    return {{"version", pack.version}, {"files", files}};
}

// Streamed from disk: a disk pack is too big to hold in memory.
void reply_disk_file(httplib::Response& response, const DiskPack& pack, const PackFile& file) {
    struct Reader {
        std::ifstream in;
        std::vector<char> block = std::vector<char>(256 * 1024);
    };
    // The content provider runs after this function has returned and sits in a copyable
    // std::function, while an ifstream can't be copied. The shared pointer solves both and closes
    // the file with the last copy.
    auto reader = std::make_shared<Reader>();
    reader->in.open(pack.root / file.path, std::ios::binary);
    if (!reader->in) {
        reply_detail(response, 404, "Not Found");
        return;
    }
    response.set_content_provider(
        file.size, "application/octet-stream",
        [reader](size_t offset, size_t length, httplib::DataSink& sink) {
            // Each call sends at most one block and the server calls again with a higher offset:
            // 600,000 bytes go out as 262,144, 262,144 and 75,712. Seeking every time also lets a
            // transfer start in the middle.
            reader->in.seekg(static_cast<std::streamoff>(offset));
            reader->in.read(reader->block.data(),
                            static_cast<std::streamsize>(std::min(length, reader->block.size())));
            const auto got = reader->in.gcount();
            // Returning false ends the transfer, both when the client is gone and when the file
            // turns out shorter than its listed size.
            return got > 0 && sink.write(reader->block.data(), static_cast<size_t>(got));
        });
}

}  // namespace

void add_download_routes(Router& router, RouteContext& context) {
    router.get("/downloads/pack.json", [&context](const httplib::Request&, httplib::Response& response) {
        if (context.disk_pack)
            reply_json(response, disk_pack_json(*context.disk_pack, context.base_url));
        else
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
                   if (context.disk_pack) {
                       // The wait comes before the lookup, so an unknown path is answered just as
                       // late as a known one.
                       if (context.disk_pack->latency.count() > 0)
                           std::this_thread::sleep_for(context.disk_pack->latency);
                       if (const PackFile* file = context.disk_pack->find(request.matches[1]))
                           reply_disk_file(response, *context.disk_pack, *file);
                       else
                           reply_detail(response, 404, "Not Found");
                       return;
                   }
                   auto found = context.data.file_bytes.find(request.matches[1]);
                   if (found == context.data.file_bytes.end()) {
                       reply_detail(response, 404, "Not Found");
                       return;
                   }
                   response.set_content(found->second, "application/octet-stream");
               });
}

}  // namespace quillmar::devserver
