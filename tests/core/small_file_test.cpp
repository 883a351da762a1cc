#include "core/small_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/json_file.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

// Whatever stands at the path, a read answers at once: a FIFO nobody writes to and a device
// that never ends are refused before a byte is read (a blocking open would wait for a writer
// for ever), and so is a file over the limit.
TEST(SmallFile, OnlyRegularFilesWithinTheLimitAreRead) {
    test::TempDir dir;
    const std::string fitting(16, 'x');
    test::write_text(dir / "fits.txt", fitting);
    test::write_text(dir / "too-big.txt", fitting + "y");
    fs::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "fits.txt", dir / "link-to-file");
    fs::create_symlink("fifo", dir / "link-to-fifo");
    fs::create_symlink("/dev/zero", dir / "link-to-device");
    fs::create_symlink("nowhere", dir / "dangling");

    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        std::errc error = {};
    };
    const Case cases[] = {
        {"fits.txt", fitting},
        {"link-to-file", fitting},
        {"missing", std::nullopt},
        {"dangling", std::nullopt},
        {"no-folder/missing", std::nullopt},
        {"too-big.txt", {}, std::errc::file_too_large},
        {"folder", {}, std::errc::is_a_directory},
        {"fifo", {}, std::errc::invalid_argument},
        {"link-to-fifo", {}, std::errc::invalid_argument},
        {"link-to-device", {}, std::errc::invalid_argument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error == std::errc{}) {
            EXPECT_EQ(read_small_file(dir / c.name, fitting.size()), c.bytes);
            continue;
        }
        try {
            read_small_file(dir / c.name, fitting.size());
            ADD_FAILURE() << "read";
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::make_error_code(c.error));
            EXPECT_EQ(error.path1(), dir / c.name);
        }
        // The lenient reader of the launcher's own files says "nothing" for what isn't a file.
        if (c.error != std::errc::file_too_large)
            EXPECT_EQ(read_file_bytes(dir / c.name), std::nullopt);
    }
}

}  // namespace
}  // namespace quillmar
