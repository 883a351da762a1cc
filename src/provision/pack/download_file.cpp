#include "provision/pack/download_file.h"

#include "core/paths.h"
#include "core/user_error.h"
#include "net/http_status_error.h"

namespace quillmar {

namespace fs = std::filesystem;

void download_file(HttpSession& http, Clock& clock, const std::string& url, const fs::path& target,
                   const std::string& digest, const ByteCounter& on_bytes, std::optional<std::uint64_t> size,
                   std::stop_token stop, Flush flush) {
    const std::string name = path_utf8(target.filename());
    // Nothing downloaded could be verified, so nothing is downloaded.
    if (!is_sha256_hex(digest))
        throw UserError("Нет sha256 для файла: " + name, ErrorKind::integrity);
    // The listed size is a ceiling, not a promise: the digest decides.
    DownloadSpec spec{url,
                      target,
                      Digest::sha256(digest),
                      std::nullopt,
                      size.value_or(DOWNLOAD_CEILING),
                      {},
                      "Патч повреждён: " + name};
    spec.flush = flush;
    try {
        download_verified(http, spec, on_bytes, stop);
    } catch (const HttpStatusError& error) {
        if (error.status() != 429 && error.status() != 503)
            throw;
        if (!clock.wait_for(BUSY_WAIT, stop))
            throw;
        download_verified(http, spec, on_bytes, stop);
    }
}

}  // namespace quillmar
