#include "launch/memory_policy.h"

#include <algorithm>

#include "core/byte_text.h"
#include "platform/platform.h"
#include "settings/settings_schema.h"

namespace quillmar {

TotalRamMb system_ram_mb() {
    auto bytes = platform::total_physical_memory_bytes();
    if (!bytes)
        return std::nullopt;
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(*bytes / 1048576));
}

std::int64_t recommend_ram_mb(TotalRamMb total_mb) {
    if (!total_mb)
        return DEFAULT_RAM_MB;
    std::int64_t target = *total_mb >= 30720   ? RAM_PROFILE_ULT_MB
                          : *total_mb >= 22528 ? 7168
                          : *total_mb >= 14336 ? RAM_PROFILE_COMFORT_MB
                                               : 5120;
    target = target / RAM_STEP_MB * RAM_STEP_MB;
    return std::clamp(target, RAM_MIN_MB, RAM_MAX_MB);
}

std::int64_t recommend_ram_mb() {
    return recommend_ram_mb(system_ram_mb());
}

std::int64_t ram_ceiling_mb(TotalRamMb total_mb) {
    if (!total_mb)
        return RAM_MAX_MB;
    return std::clamp(*total_mb - 6144, RAM_MIN_MB, RAM_MAX_MB);
}

std::int64_t ram_ceiling_mb() {
    return ram_ceiling_mb(system_ram_mb());
}

namespace {

// A memory figure given in MiB, in GiB as the byte figures read.
std::string gibibytes(std::int64_t mb, int decimals) {
    return byte_figure(static_cast<std::uint64_t>(std::max<std::int64_t>(mb, 0)) * MIB, GIB, decimals);
}

}  // namespace

std::string ram_profile_hint(TotalRamMb total_mb) {
    std::int64_t automatic = recommend_ram_mb(total_mb);
    if (!total_mb)
        return "Профили: мин 4 ГБ · комфорт 6 ГБ · ульт 8 ГБ. Авто сейчас: " +
               std::to_string(automatic / 1024) + " ГБ.";
    return "ПК ~" + gibibytes(*total_mb, 0) + " ГБ · авто " + gibibytes(automatic, 1) +
           " ГБ · мин 4 / комфорт 6 / ульт 8 ГБ";
}

std::string ram_profile_hint() {
    return ram_profile_hint(system_ram_mb());
}

std::int64_t resolve_launch_ram_mb(const GameSettings& settings, TotalRamMb total_mb) {
    std::int64_t ceiling = ram_ceiling_mb(total_mb);
    if (settings.ram_auto)
        return std::min(ceiling, recommend_ram_mb(total_mb));
    return std::min(ceiling, std::clamp(settings.ram_mb, RAM_MIN_MB, RAM_MAX_MB));
}

std::int64_t resolve_launch_ram_mb(const GameSettings& settings) {
    return resolve_launch_ram_mb(settings, system_ram_mb());
}

std::vector<std::string> build_jvm_arguments(std::int64_t heap_mb) {
    std::int64_t initial = std::clamp<std::int64_t>(heap_mb / 8, 512, 1024);
    return {
        "-Xmx" + std::to_string(heap_mb) + "M",
        "-Xms" + std::to_string(initial) + "M",
        "-XX:+UseG1GC",
        "-XX:+ParallelRefProcEnabled",
        "-XX:MaxGCPauseMillis=50",
        "-XX:+UnlockExperimentalVMOptions",
        "-XX:G1NewSizePercent=20",
        "-XX:G1ReservePercent=20",
        "-XX:G1HeapRegionSize=8M",
        "-XX:MaxHeapFreeRatio=40",
        "-XX:MinHeapFreeRatio=20",
        "-XX:+DisableExplicitGC",
        "-XX:+UseStringDeduplication",
    };
}

}  // namespace quillmar
