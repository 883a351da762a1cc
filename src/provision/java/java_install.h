#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "net/http_session.h"
#include "provision/java/java_discovery.h"
#include "provision/provision_sink.h"

namespace quillmar {

// Each install unpacks into JAVA_STAGING_FOLDER-<uuid> and moves the runtime it replaces to
// JAVA_RETIRED_FOLDER-<uuid>; both start with JAVA_WORK_PREFIX, which the search skips.
inline constexpr const char* JAVA_STAGING_FOLDER = "_temurin-staging";
inline constexpr const char* JAVA_RETIRED_FOLDER = "_temurin-retired";
#ifdef _WIN32
inline constexpr const char* JAVA_VENDOR_OS = "windows";
inline constexpr const char* JAVA_ARCHIVE_NAME = "temurin-17-jre.zip";
#else
inline constexpr const char* JAVA_VENDOR_OS = "linux";
inline constexpr const char* JAVA_ARCHIVE_NAME = "temurin-17-jre.tar.gz";
#endif

inline constexpr const char* JAVA_NOT_OFFERED = "Не удалось найти сборку Java 17 для автоустановки.";
inline constexpr const char* JAVA_NO_VALID_SHA256 = "Сборка Java 17 без валидного sha256 — отказ.";
inline constexpr const char* JAVA_SHA256_MISMATCH = "Контрольная сумма Java 17 не совпала.";
#ifdef _WIN32
inline constexpr const char* JAVA_LAUNCHER_MISSING = "Java 17 установлена, но javaw.exe не найден.";
#else
inline constexpr const char* JAVA_LAUNCHER_MISSING = "Java 17 установлена, но bin/java не найден.";
#endif
inline constexpr const char* JAVA_INSTALLED_UNFIT = "Установленная Java не подходит (нужна 17+).";

// The vendor's offer of a JRE 17 for this system.
struct JavaPackage {
    std::string link;
    std::string checksum;    // lower-case
    std::uint64_t size = 0;  // 0: unknown
};

// What finding or installing a runtime needs. `vendor_base` is QUILLMAR_ADOPTIUM_BASE's value.
struct JavaProvision {
    HttpSession& http;
    std::string vendor_base;
    std::filesystem::path runtime_dir;
    std::filesystem::path update_dir;
    JavaSearch search;
    ProvisionSink& sink;
    std::stop_token stop = {};  // abandons the request, the download and the unpack
    // The vendor's offer asked for earlier in the same play; asked for again when empty.
    std::optional<JavaPackage> offered = {};
};

// Asks the vendor's API (setup.stop abandons the request); UserError(JAVA_NOT_OFFERED) when it
// offers nothing usable, the session's failures otherwise.
JavaPackage java_package(const JavaProvision& setup);

// The vendor's latest-assets query for this system's JRE.
std::string java_assets_url(std::string_view vendor_base, std::string_view arch);

// A runtime of exactly 17 when one is found (no network), else a fresh install; a newer runtime
// only when the install fails, after a Tone::warn status naming the failure's type.
std::string ensure_java(const JavaProvision& setup);

// Downloads, verifies and installs the vendor's JRE 17 as runtime_dir / "temurin-17"; returns
// its launcher's path. Failures the player sees are UserError with their sentence; network
// failures are the session's RequestError.
std::string install_temurin_17(const JavaProvision& setup);

}  // namespace quillmar
