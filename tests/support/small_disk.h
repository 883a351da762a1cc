#pragma once

#include <cstdint>
#include <filesystem>

namespace quillmar::test {

// A memory file system of a few bytes mounted over a fresh folder, so that a write runs into a
// real full disk. Mounting needs root (CI runs as root); elsewhere mounted() is false and the
// test skips.
class SmallDisk {
  public:
    SmallDisk(const std::filesystem::path& folder, std::uint64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return _mounted; }
    // Room made or taken away, what is on it kept.
    bool resize(std::uint64_t bytes);
    const std::filesystem::path& path() const { return _folder; }

  private:
    std::filesystem::path _folder;
    bool _mounted = false;
};

}  // namespace quillmar::test
