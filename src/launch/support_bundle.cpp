#include "launch/support_bundle.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "core/constants.h"
#include "core/file_links.h"
#include "core/hashing.h"
#include "core/local_time.h"
#include "core/paths.h"
#include "core/user_error.h"
#include "core/utf8.h"
#include "core/zip_writer.h"
#include "launch/doctor/crash_evidence.h"
#include "launch/doctor/exit_diagnosis.h"
#include "launch/doctor/log_tail.h"
#include "launch/game_output_log.h"
#include "platform/owned_file.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

constexpr int NAME_TRIES = 50;
constexpr std::size_t SUMMARY_CHARS = 240;

bool plain_file(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && !is_link(path) && fs::is_regular_file(path, ec);
}

// At most `limit` bytes of the file: its beginning, or its end from a line's start.
std::string read_bounded(const fs::path& path, std::size_t limit, bool from_end) {
    if (!plain_file(path))
        return {};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0)
        return {};
    const auto length =
        static_cast<std::size_t>(std::min<std::streamoff>(size, static_cast<std::streamoff>(limit)));
    in.seekg(from_end ? size - static_cast<std::streamoff>(length) : 0);
    std::string bytes(length, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(length));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (from_end && static_cast<std::size_t>(size) > length)
        if (const std::size_t line = bytes.find('\n'); line != std::string::npos)
            bytes.erase(0, line + 1);
    return replace_invalid_utf8(bytes);
}

// The entry of `folder` whose name sorts last among those `wanted` takes: the game's and the
// launcher's names hold their time.
std::optional<fs::path> newest_named(const fs::path& folder,
                                     const std::function<bool(const std::string&)>& wanted) {
    std::optional<fs::path> newest;
    std::error_code ec;
    if (is_link(folder))
        return newest;
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = path_utf8(it->path().filename());
        if (wanted(name) && !is_link(*it) && (!newest || it->path().filename() > newest->filename()))
            newest = it->path();
    }
    return newest;
}

std::string mod_list(const fs::path& mods_dir) {
    std::vector<fs::path> jars;
    std::error_code ec;
    if (!is_link(mods_dir)) {
        fs::directory_iterator it(mods_dir, ec);
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec))
            if (!is_link(*it) && it->is_regular_file(ec))
                jars.push_back(it->path());
    }
    std::sort(jars.begin(), jars.end());
    std::string list = "file\tbytes\tsha256\n";
    for (std::size_t i = 0; i < jars.size() && i < SUPPORT_MODS_LISTED; ++i) {
        std::error_code size_error;
        const std::uint64_t size = fs::file_size(jars[i], size_error);
        std::string digest = "-";
        if (!size_error && size <= SUPPORT_MOD_HASH_MAX_BYTES) {
            try {
                digest = sha256_file(jars[i]);
            } catch (const std::exception&) {
                digest = "unreadable";
            }
        }
        list += path_utf8(jars[i].filename()) + "\t" + (size_error ? "?" : std::to_string(size)) + "\t" +
                digest + "\n";
    }
    if (jars.size() > SUPPORT_MODS_LISTED)
        list += "… " + std::to_string(jars.size() - SUPPORT_MODS_LISTED) + " more\n";
    return list;
}

std::string first_line(std::string_view text) {
    return std::string(text.substr(0, text.find('\n')));
}

std::string summary_of(const SupportBundleInput& input) {
    std::string verdict = input.verdict.empty() ? std::string("отчёт собран из диагностики") : input.verdict;
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    const std::string summary = "Quillmar " + std::string(LAUNCHER_VERSION) + " · " + verdict;
    const std::string_view cut = utf8_prefix(summary, SUMMARY_CHARS);
    return cut.size() < summary.size() ? std::string(cut) + "…" : summary;
}

fs::path created_bundle(const fs::path& logs, const SupportBundleInput& input, const std::string& bytes) {
    const std::string stem =
        std::string(SUPPORT_BUNDLE_PREFIX) +
        local_time_text(std::chrono::system_clock::to_time_t(input.now), "%Y-%m-%d_%H-%M-%S");
    for (int attempt = 1; attempt <= NAME_TRIES; ++attempt) {
        const fs::path path =
            logs / u8path(stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".zip");
        std::error_code ec;
        if (fs::exists(fs::symlink_status(path, ec)))
            continue;
        platform::OwnedFile file = platform::OwnedFile::create_new(path);
        file.write(bytes);
        file.close();
        return path;
    }
    throw UserError(std::string(SUPPORT_BUNDLE_FAILED) + "слишком много отчётов с тем же временем.",
                    ErrorKind::disk);
}

}  // namespace

SupportBundle write_support_bundle(const SupportBundleInput& input) {
    const fs::path logs = input.game_dir / "logs";
    if (is_link(logs))
        throw UserError(SUPPORT_LOGS_LINKED, ErrorKind::refused);
    const fs::path output_log =
        !input.output_log.empty() ? input.output_log : newest_named(logs, [](const std::string& name) {
                                                           return name.starts_with(GAME_OUTPUT_LOG_PREFIX) &&
                                                                  name.ends_with(".log");
                                                       }).value_or(fs::path());
    const fs::path reports = input.game_dir / "crash-reports";
    const auto crash_report = newest_named(reports, [](const std::string& name) {
        return name.starts_with("crash-") && name.ends_with(".txt") && !name.ends_with(FML_REPORT_SUFFIX);
    });
    const auto fml_report = newest_named(reports, [](const std::string& name) {
        return name.starts_with("crash-") && name.ends_with(FML_REPORT_SUFFIX);
    });

    const std::string output = read_bounded(output_log, SUPPORT_LOG_BYTES, true);
    const std::string head_of_output = read_bounded(output_log, LOG_LINE_MAX_BYTES * 4, false);
    const std::string launch = first_line(head_of_output);

    const std::string summary = summary_of(input);
    const std::int64_t stamp = std::chrono::system_clock::to_time_t(input.now);
    auto text = [&](std::string_view bytes) { return redact(bytes, input.secrets); };
    try {
        ZipWriter zip;
        zip.add("verdict.txt",
                text(summary + "\n\n" + (input.verdict.empty() ? "Итог игры не известен." : input.verdict) +
                     "\n"),
                stamp);
        zip.add("diagnostics.txt", text(input.diagnostics + "\n"), stamp);
        zip.add("launch-command.txt", text(launch.starts_with(LAUNCH_LINE_PREFIX) ? launch + "\n" : ""),
                stamp);
        zip.add("game-output.log", text(output), stamp);
        zip.add("latest.log", text(read_bounded(logs / "latest.log", SUPPORT_LOG_BYTES, true)), stamp);
        zip.add("crash-report.txt",
                text(crash_report ? read_bounded(*crash_report, SUPPORT_REPORT_BYTES, false) : ""), stamp);
        zip.add("fml-report.txt",
                text(fml_report ? read_bounded(*fml_report, SUPPORT_REPORT_BYTES, false) : ""), stamp);
        zip.add("mods.txt", text(mod_list(input.game_dir / "mods")), stamp);
        std::error_code ec;
        fs::create_directories(logs, ec);
        const fs::path path = created_bundle(logs, input, zip.finish());
        return {path, redact(summary, input.secrets)};
    } catch (const UserError&) {
        throw;
    } catch (const std::exception& error) {
        throw UserError(std::string(SUPPORT_BUNDLE_FAILED) + error.what(), ErrorKind::disk);
    }
}

}  // namespace quillmar
