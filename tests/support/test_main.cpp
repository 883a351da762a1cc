#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#ifdef QUILLMAR_TEST_GUI
#include <QApplication>
#endif

namespace {

// This process's offscreen screens, removed at its end.
std::filesystem::path screens_file;

}  // namespace

int main(int argc, char** argv) {
    // libarchive needs a UTF-8 locale for non-ASCII member names.
    const char* locale = std::setlocale(LC_ALL, "");
    if (!locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0)
        std::setlocale(LC_ALL, "C.UTF-8");
#ifndef _WIN32
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        auto runtime = std::filesystem::temp_directory_path() / ("quillmar-xdg-" + std::to_string(getuid()));
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    // The window fits itself to its screen: the offscreen one is 800 × 600 unless told, so the
    // tests get a common desktop's (or QUILLMAR_TEST_SCREEN's, "WIDTHxHEIGHT").
    if (!std::getenv("QT_QPA_PLATFORM")) {
        int width = 1920, height = 1080;
        if (const char* screen = std::getenv("QUILLMAR_TEST_SCREEN"))
            std::sscanf(screen, "%dx%d", &width, &height);
        // One file a process: a file shared by tests running side by side was once not there
        // when one of them looked.
        static const auto config = std::filesystem::path(std::getenv("XDG_RUNTIME_DIR")) /
                                   ("quillmar-screens-" + std::to_string(width) + "x" +
                                    std::to_string(height) + "-" + std::to_string(getpid()) + ".json");
        if (FILE* file = std::fopen(config.c_str(), "w")) {
            std::fprintf(file,
                         R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %d, "height": %d,)"
                         R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},)"
                         // beside it, one of twice the pixels, for moving the window to
                         R"( {"name": "sharp", "x": %d, "y": 0, "width": %d, "height": %d,)"
                         R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}]})",
                         width, height, width, width, height);
            std::fclose(file);
            screens_file = config;
        }
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    }
    // Pictures and icons come from the source tree's assets/.
    setenv("QUILLMAR_RESOURCE_ROOT", QUILLMAR_SOURCE_DIR, 0);
#endif
    testing::InitGoogleTest(&argc, argv);
#ifdef QUILLMAR_TEST_GUI
    // Listing the tests (ctest's discovery) must not need a display.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return RUN_ALL_TESTS();
    QApplication app(argc, argv);
#endif
    const int result = RUN_ALL_TESTS();
    // As the launcher does: end at once, without waiting for workers a test left running
    // (static destructors would pull libraries out from under them).
    std::fflush(nullptr);
    if (!screens_file.empty()) {
        std::error_code ignored;
        std::filesystem::remove(screens_file, ignored);  // Qt has read it long since
    }
    std::_Exit(result);
}
