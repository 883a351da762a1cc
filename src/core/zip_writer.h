#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar {

// A ZIP archive built in memory, member by member (deflated, UTF-8 names), for files the
// launcher hands on whole: the support bundle, and test jars.
class ZipWriter {
  public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Throws std::runtime_error with libarchive's text when the member can't be added.
    void add(std::string_view name, std::string_view bytes, std::int64_t modified = 0);
    // The archive's bytes; nothing can be added after.
    std::string finish();

  private:
    struct Handle;
    std::unique_ptr<Handle> _handle;
};

}  // namespace quillmar
