#include "provision/java/java_install.h"

#include <exception>
#include <system_error>
#include <vector>

#include "core/archive.h"
#include "core/constants.h"
#include "core/json_input.h"
#include "core/json_rules.h"
#include "core/paths.h"
#include "core/scoped_folder.h"
#include "core/text.h"
#include "core/user_error.h"
#include "core/uuid.h"
#include "net/http_status_error.h"
#include "net/verified_download.h"
#include "provision/java/java_version.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

std::string user_agent() {
    return "QuillmarLauncher/" + std::string(LAUNCHER_VERSION);
}

JavaPackage ask_vendor(const JavaProvision& setup) {
    const std::string url = java_assets_url(setup.vendor_base, host_arch());
    HttpRequest request = HttpRequest::get(url).header("User-Agent", user_agent());
    request.stop = setup.stop;
    const HttpResponse response = setup.http.send(request);
    require_success(response, url);

    const Json assets = parse_json_limited(response.body);
    if (!assets.is_array() || assets.empty())
        throw UserError(JAVA_NOT_OFFERED);
    const Json& first = assets.front();
    // A reply without the fields is as good as no offer.
    if (!first.is_object() || !first.contains("binary") || !first["binary"].is_object() ||
        !first["binary"].contains("package") || !first["binary"]["package"].is_object())
        throw UserError(JAVA_NOT_OFFERED);
    const Json& package = first["binary"]["package"];
    JavaPackage result;
    if (!package.contains("link") || !package["link"].is_string() ||
        package["link"].get<std::string>().empty())
        throw UserError(JAVA_NOT_OFFERED);
    result.link = package["link"].get<std::string>();
    if (package.contains("checksum") && package["checksum"].is_string())
        result.checksum = lower_ascii(package["checksum"].get<std::string>());
    if (package.contains("size") && package["size"].is_number_unsigned())
        result.size = package["size"].get<std::uint64_t>();
    return result;
}

// Verified on its way to disk; a wrong or missing checksum leaves nothing behind.
void download_archive(const JavaProvision& setup, const JavaPackage& package, const fs::path& archive) {
    if (!is_sha256_hex(package.checksum))
        throw UserError(JAVA_NO_VALID_SHA256, ErrorKind::integrity);
    // The status stays "Скачиваем Java 17…"; the figures are the line's.
    StepProgress progress{StepProgress::Unit::bytes, 0, package.size, {}};
    const ByteCounter on_bytes = [&](std::size_t bytes) {
        progress.done += bytes;
        setup.sink.progress(progress);
    };
    // The vendor's size, where it gives one, holds the body to it and lets a cut or killed
    // download resume from what is kept.
    DownloadSpec spec{package.link,
                      archive,
                      Digest::sha256(package.checksum),
                      package.size > 0 ? std::optional(package.size) : std::nullopt,
                      package.size > 0 ? package.size : DOWNLOAD_CEILING,
                      {},
                      JAVA_SHA256_MISMATCH};
    spec.headers.add("User-Agent", user_agent());
    download_verified(setup.http, spec, on_bytes, setup.stop);
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// What an interrupted install left: its staging folder or the runtime it was replacing.
void remove_java_work_folders(const fs::path& runtime_dir) {
    std::error_code error;
    std::vector<fs::path> left;
    for (fs::directory_iterator it(runtime_dir, error), end; !error && it != end; it.increment(error))
        if (is_java_work_folder(it->path()))
            left.push_back(it->path());
    for (const fs::path& path : left)
        remove_quietly(path);
}

// A single top folder is the runtime itself; anything else is taken as it stands.
fs::path runtime_root(const fs::path& staging) {
    fs::path only;
    int folders = 0;
    for (const auto& entry : fs::directory_iterator(staging)) {
        std::error_code error;
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            ++folders;
            only = entry.path();
        }
    }
    return folders == 1 ? only : staging;
}

std::string error_type_name(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const RequestError& error) {
        return error.network_kind();
    } catch (const UserError&) {
        return "UserError";
    } catch (const fs::filesystem_error&) {
        return "OSError";
    } catch (const std::exception&) {
        return "RuntimeError";
    } catch (...) {
        return "Exception";
    }
}

}  // namespace

std::string java_assets_url(std::string_view vendor_base, std::string_view arch) {
    return without_trailing_slashes(vendor_base) + "/v3/assets/latest/17/hotspot?os=" + JAVA_VENDOR_OS +
           "&architecture=" + std::string(arch) + "&image_type=jre&jvm_impl=hotspot&vendor=eclipse";
}

JavaPackage java_package(const JavaProvision& setup) {
    return ask_vendor(setup);
}

std::string install_temurin_17(const JavaProvision& setup) {
    setup.sink.set_status("Скачиваем Java 17…", Tone::ok);
    const JavaPackage package = setup.offered ? *setup.offered : ask_vendor(setup);

    fs::create_directories(setup.update_dir);
    const fs::path archive = setup.update_dir / JAVA_ARCHIVE_NAME;
    fs::remove(archive);
    download_archive(setup, package, archive);

    // Only now, with the digest checked, is anything from the archive put where it could run. It
    // is unpacked under a name of this run's own, which the search never looks into, and swapped
    // in whole: nothing ever finds a runtime that is half there.
    setup.sink.set_status("Устанавливаем Java 17…", Tone::ok);
    remove_java_work_folders(setup.runtime_dir);
    // An install that ends early takes its staging folder with it; the runtime it would have
    // replaced is only touched once the new one is complete.
    const ScopedFolder staging(setup.runtime_dir / (std::string(JAVA_STAGING_FOLDER) + "-" + uuid4()));
    fs::create_directories(staging.path());
    try {
        safe_unpack(archive, staging.path(), {}, {setup.stop, {}});
    } catch (...) {
        std::error_code ignored;
        fs::remove(archive, ignored);  // checked once already; a stopped install starts afresh
        throw;
    }

    const fs::path source = runtime_root(staging.path());
    const fs::path managed = setup.runtime_dir / MANAGED_JAVA_FOLDER;
    const fs::path retired = setup.runtime_dir / (std::string(JAVA_RETIRED_FOLDER) + "-" + uuid4());
    std::error_code absent;
    if (fs::exists(fs::symlink_status(managed, absent)))
        fs::rename(managed, retired);
    fs::rename(source, managed);
    remove_quietly(retired);
    fs::remove(archive);

    const auto launchers = java_launchers_below(managed);
    if (launchers.empty())
        throw UserError(JAVA_LAUNCHER_MISSING);
    const auto major = java_major(launchers.front(), setup.search.probe_timeout);
    if (!major || *major < JAVA_MAJOR_REQUIRED)
        throw UserError(JAVA_INSTALLED_UNFIT);
    return path_utf8(launchers.front());
}

std::string ensure_java(const JavaProvision& setup) {
    const auto found = find_java(setup.search);
    const std::optional<std::string> existing =
        found ? std::optional<std::string>(found->path) : std::nullopt;
    const std::optional<int> major = found ? std::optional<int>(found->major) : std::nullopt;
    if (major == JAVA_PREFERRED_MAJOR)
        return *existing;
    try {
        return install_temurin_17(setup);
    } catch (...) {
        if (!existing)
            throw;
        const std::string kind = error_type_name(std::current_exception());
        setup.sink.set_status("Java 17 не скачалась (" + kind + ") — временный запуск на " +
                                  (major ? std::to_string(*major) : std::string("?")) + ".",
                              Tone::warn);
        return *existing;
    }
}

}  // namespace quillmar
