#include "provision/download_file.h"

#include <stdexcept>
#include <system_error>

#include "core/hashing.h"
#include "core/paths.h"
#include "core/user_error.h"
#include "net/http_status_error.h"
#include "platform/platform.h"
#include "provision/block_writer.h"
#include "provision/pack_meta.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

bool is_busy(int status) {
    return status == 429 || status == 503;
}

}  // namespace

void download_file(HttpSession& http, Clock& clock, const std::string& url, const fs::path& target,
                    const std::string& digest, const ByteCounter& on_bytes) {
    const std::string name = path_utf8(target.filename());
    // Nothing downloaded could be verified, so nothing is downloaded.
    if (!is_valid_sha256(digest))
        throw UserError("Нет sha256 для файла: " + name);

    fs::create_directories(target.parent_path());
    fs::path part = target;
    part += ".part";
    try {
        // Closed before the handler below runs, so the file can be deleted on every system.
        BlockWriter writer(part, on_bytes);
        const HttpRequest request = HttpRequest::get(url);
        auto receive = [&] {
            writer.open();
            return http.stream(request, [&](std::string_view chunk) { return writer.append(chunk); });
        };
        HttpResponse response = receive();
        if (is_busy(response.status)) {
            clock.sleep_for(BUSY_WAIT);
            response = receive();
        }
        require_success(response, url);
        if (writer.finish() != digest)
            throw UserError("Патч повреждён: " + name);
        if (auto error = platform::replace_file(part, target))
            throw std::runtime_error("cannot rename " + path_utf8(part) + " to " + path_utf8(target) + ": " +
                                     *error);
    } catch (...) {
        std::error_code ignored;
        fs::remove(part, ignored);
        throw;
    }
}

}  // namespace quillmar
