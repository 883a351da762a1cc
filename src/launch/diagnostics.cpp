#include "launch/diagnostics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/byte_text.h"
#include "core/constants.h"
#include "core/paths.h"
#include "launch/game_output_log.h"
#include "platform/platform.h"

namespace quillmar {

namespace fs = std::filesystem;

DiagnosticsFigures gather_diagnostics(const AppPaths& paths, const JavaSearch& search) {
    DiagnosticsFigures figures;
    figures.total_mb = system_ram_mb();
    if (auto found = find_java(search))
        figures.java = DiagnosticsJava{found->path, found->major};
    figures.free_bytes = platform::free_disk_bytes(paths.app_dir);
    std::error_code error;
    figures.game_dir_exists = fs::is_directory(paths.game_dir, error);
    figures.game_dir = paths.game_dir;
    figures.notices = notices_file(platform::executable_path().parent_path());
    return figures;
}

std::optional<fs::path> notices_file(const fs::path& program_dir) {
    for (const fs::path& candidate :
         {program_dir / "THIRD-PARTY-NOTICES.txt",
          program_dir.parent_path().parent_path() / "share" / "doc" / "quillmar-launcher" / "copyright"}) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

std::string diagnostics_report(const DiagnosticsFigures& figures) {
    const std::string memory =
        figures.total_mb
            ? "~" + std::to_string(static_cast<std::int64_t>(std::nearbyint(*figures.total_mb / 1024.0))) +
                  " ГБ"
            : "неизвестно";
    std::string java = "не найдена";
    if (figures.java)
        java = figures.java->path + " (major " +
               (figures.java->major ? std::to_string(*figures.java->major) : std::string("?")) + ")";
    const std::string disk = figures.free_bytes
                                 ? byte_figure(*figures.free_bytes, GIB, 1) + " ГБ свободно на диске лаунчера"
                                 : "диск недоступен";
    std::vector<std::string> lines = {
        "Лаунчер " + std::string(LAUNCHER_VERSION),
        "ОЗУ ПК: " + memory,
        "Авто -Xmx: " + std::to_string(recommend_ram_mb(figures.total_mb)) +
            " МБ · потолок: " + std::to_string(ram_ceiling_mb(figures.total_mb)) + " МБ",
        "Java: " + java,
        "Диск: " + disk,
        "Папка игры: " + std::string(figures.game_dir_exists ? "есть" : "нет") + " — " +
            path_utf8(figures.game_dir),
        "Журналы игры: " + path_utf8(figures.game_dir / "logs") + " (" + std::string(GAME_OUTPUT_LOG_PREFIX) +
            "…: вывод последних запусков)",
        "",
        "Если игра падает с OutOfMemory — поставь Комфорт/Ульт или включи Авто-RAM.",
        "Если файлы битые — удали папку game и нажми «Играть» (перекачка).",
    };
    // The libraries' licences want a way to their notices from the program itself: the last
    // line of the figures.
    if (figures.notices)
        lines.insert(std::find(lines.begin(), lines.end(), ""),
                     "Лицензии библиотек: " + path_utf8(*figures.notices));
    std::string report;
    for (const std::string& line : lines) {
        if (&line != &lines[0])
            report += '\n';
        report += line;
    }
    return report;
}

}  // namespace quillmar
