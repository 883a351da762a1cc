#include "launch/diagnostics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>
#include <vector>

#include "core/constants.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& report) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = report.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(report.substr(start, end - start));
    lines.push_back(report.substr(start));
    return lines;
}

TEST(Diagnostics, EightGibWithoutJavaOrDiskFigure) {
    const fs::path game = "/home/player/.quillmar/game";
    const auto lines = lines_of(diagnostics_report({.total_mb = 8192, .game_dir = game}));
    const std::vector<std::string> expected = {
        "Лаунчер " + std::string(LAUNCHER_VERSION),
        "ОЗУ ПК: ~8 ГБ",
        "Авто -Xmx: 5120 МБ · потолок: 4096 МБ",
        "Java: не найдена",
        "Диск: диск недоступен",
        "Папка игры: нет — /home/player/.quillmar/game",
        "Журналы игры: /home/player/.quillmar/game/logs (game-output-…: вывод последних запусков)",
        "",
        "Если игра падает с OutOfMemory — поставь Комфорт/Ульт или включи Авто-RAM.",
        "Если файлы битые — удали папку game и нажми «Играть» (перекачка).",
    };
    EXPECT_EQ(lines, expected);
}

TEST(Diagnostics, FiguresAreRoundedAsTheReportPromises) {
    const auto lines = lines_of(diagnostics_report({
        .total_mb = 16269,
        .java = DiagnosticsJava{"/opt/jre/bin/java", 17},
        .free_bytes = static_cast<std::uint64_t>(120.5 * 1073741824.0),
        .game_dir_exists = true,
        .game_dir = "/g",
    }));
    EXPECT_EQ(lines[1], "ОЗУ ПК: ~16 ГБ");
    EXPECT_EQ(lines[2], "Авто -Xmx: 6144 МБ · потолок: 10125 МБ");
    EXPECT_EQ(lines[3], "Java: /opt/jre/bin/java (major 17)");
    EXPECT_EQ(lines[4], "Диск: 120.5 ГБ свободно на диске лаунчера");
    EXPECT_EQ(lines[5], "Папка игры: есть — /g");

    // 2560 MiB is exactly 2.5 GiB: the half goes to the even neighbour.
    const std::pair<std::int64_t, const char*> halves[] = {{2560, "ОЗУ ПК: ~2 ГБ"}, {3584, "ОЗУ ПК: ~4 ГБ"}};
    for (const auto& [total, line] : halves)
        EXPECT_EQ(lines_of(diagnostics_report({.total_mb = total}))[1], line);

    const auto unknown = lines_of(diagnostics_report({.java = DiagnosticsJava{"/j", std::nullopt}}));
    EXPECT_EQ(unknown[1], "ОЗУ ПК: неизвестно");
    EXPECT_EQ(unknown[2], "Авто -Xmx: 6144 МБ · потолок: 12288 МБ");
    EXPECT_EQ(unknown[3], "Java: /j (major ?)");
}

TEST(Diagnostics, TheNoticesFileIsTheLastFigureWhenThereIsOne) {
    const auto without = lines_of(diagnostics_report({.game_dir = "/g"}));
    auto with = lines_of(
        diagnostics_report({.game_dir = "/g", .notices = fs::path("/opt/q/THIRD-PARTY-NOTICES.txt")}));
    ASSERT_EQ(with.size(), without.size() + 1);
    EXPECT_EQ(with[7], "Лицензии библиотек: /opt/q/THIRD-PARTY-NOTICES.txt");
    with.erase(with.begin() + 7);
    EXPECT_EQ(with, without);
}

TEST(Diagnostics, NoticesAreFoundBesideTheProgramOrInItsPackagesDocs) {
    struct Case {
        const char* name;
        std::vector<const char*> files;  // made below the temporary root; a name ending in / is a folder
        const char* program_dir;
        const char* found;  // nullptr: none
    };
    const Case cases[] = {
        {"windows folder",
         {"Quillmar/THIRD-PARTY-NOTICES.txt"},
         "Quillmar",
         "Quillmar/THIRD-PARTY-NOTICES.txt"},
        {"debian package",
         {"usr/share/doc/quillmar-launcher/copyright"},
         "usr/lib/quillmar-launcher",
         "usr/share/doc/quillmar-launcher/copyright"},
        {"beside wins",
         {"usr/lib/q/THIRD-PARTY-NOTICES.txt", "usr/share/doc/quillmar-launcher/copyright"},
         "usr/lib/q",
         "usr/lib/q/THIRD-PARTY-NOTICES.txt"},
        {"a build without", {"build/src/assets/"}, "build/src", nullptr},
        {"a folder of that name", {"Quillmar/THIRD-PARTY-NOTICES.txt/"}, "Quillmar", nullptr},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        for (const char* file : c.files) {
            const fs::path path = dir / file;
            if (std::string_view(file).ends_with('/')) {
                fs::create_directories(path);
            } else {
                fs::create_directories(path.parent_path());
                std::ofstream(path) << "notices";
            }
        }
        const auto found = notices_file(dir / c.program_dir);
        if (c.found) {
            ASSERT_TRUE(found) << c.name;
            EXPECT_TRUE(fs::equivalent(*found, dir / c.found)) << c.name;
        } else {
            EXPECT_FALSE(found) << c.name;
        }
    }
}

TEST(Diagnostics, GatheringReadsTheFoldersAsTheyAre) {
    test::TempDir dir;
    AppPaths paths = AppPaths::under(dir / "not-yet" / "app");
    const JavaSearch nowhere{.runtime_dir = dir / "runtimes", .path_env = "", .path_extensions = {""}};
    DiagnosticsFigures figures = gather_diagnostics(paths, nowhere);
    EXPECT_FALSE(figures.java);
    EXPECT_FALSE(figures.game_dir_exists);
    EXPECT_EQ(figures.game_dir, paths.game_dir);
    // The launcher's folder isn't there yet: the volume it will be on is measured.
    ASSERT_TRUE(figures.free_bytes);
    EXPECT_GT(*figures.free_bytes, 0u);

    fs::create_directories(paths.game_dir);
    EXPECT_TRUE(gather_diagnostics(paths, nowhere).game_dir_exists);
}

}  // namespace
}  // namespace quillmar
