#pragma once

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "core/hashing.h"
#include "provision/download_file.h"

namespace quillmar {

// A streamed body on its way to a file: gathered into full DOWNLOAD_CHUNK blocks, hashed as it
// passes; `on_bytes` hears of each block once it is on disk.
class BlockWriter {
  public:
    BlockWriter(std::filesystem::path path, const ByteCounter& on_bytes)
        : _path(std::move(path)), _on_bytes(on_bytes) {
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
        throw std::filesystem::filesystem_error(what, _path, std::error_code(error, std::generic_category()));
    }

    std::filesystem::path _path;
    const ByteCounter& _on_bytes;
    std::ofstream _out;
    std::string _block;
    Sha256Stream _hash;
};

}  // namespace quillmar
