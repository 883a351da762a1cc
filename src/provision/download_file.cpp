#include "provision/download_file.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/hashing.h"
#include "core/paths.h"
#include "core/user_error.h"
#include "net/http_status_error.h"
#include "platform/platform.h"
#include "provision/pack_meta.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

// The body on its way to the temporary file: gathered into full blocks, hashed as it passes.
class BlockWriter {
public:
    BlockWriter(fs::path path, const ByteCounter& on_bytes) : _path(std::move(path)), _on_bytes(on_bytes) {
        _block.reserve(DOWNLOAD_CHUNK);
    }

    // Truncates: a repeated request starts the file over.
    void open() {
        _out.close();
        _out.clear();
        errno = 0;
        _out.open(_path, std::ios::binary | std::ios::trunc);
        if (!_out)
            fail("cannot create file");
        _block.clear();
        _hash.hex();
    }

    bool append(std::string_view chunk) {
        while (!chunk.empty()) {
            const size_t take = std::min(chunk.size(), DOWNLOAD_CHUNK - _block.size());
            _block.append(chunk.substr(0, take));
            chunk.remove_prefix(take);
            if (_block.size() == DOWNLOAD_CHUNK)
                flush_block();
        }
        return true;
    }

    // The digest of everything written.
    std::string finish() {
        flush_block();
        _out.close();
        if (!_out)
            fail("cannot write file");
        return _hash.hex();
    }

private:
    void flush_block() {
        if (_block.empty())
            return;
        _out.write(_block.data(), static_cast<std::streamsize>(_block.size()));
        if (!_out)
            fail("cannot write file");
        _hash.update(_block);
        if (_on_bytes)
            _on_bytes(_block.size());
        _block.clear();
    }

    [[noreturn]] void fail(const char* what) {
        const int error = errno ? errno : EIO;
        throw fs::filesystem_error(what, _path, std::error_code(error, std::generic_category()));
    }

    fs::path _path;
    const ByteCounter& _on_bytes;
    std::ofstream _out;
    std::string _block;
    Sha256Stream _hash;
};

bool is_busy(int status) {
    return status == 429 || status == 503;
}

}  // namespace

void _download_file(HttpSession& http, Clock& clock, const std::string& url, const fs::path& target,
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
        raise_for_status(response, url);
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
