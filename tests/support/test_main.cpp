#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef QUILLMAR_TEST_GUI
#include <QApplication>
#endif

int main(int argc, char** argv) {
    // libarchive needs a UTF-8 locale for non-ASCII member names.
    const char* locale = std::setlocale(LC_ALL, "");
    if (!locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0)
        std::setlocale(LC_ALL, "C.UTF-8");
#ifndef _WIN32
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        auto runtime = std::filesystem::temp_directory_path() / ("quillmar-xdg-" + std::to_string(getuid()));
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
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
    std::_Exit(result);
}
