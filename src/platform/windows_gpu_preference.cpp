#include <windows.h>

#include <optional>
#include <string>

#include "platform/gpu_preference.h"

namespace quillmar::platform {

namespace {

// Where the system's display settings keep their per-application choice.
constexpr wchar_t SYSTEM_KEY[] = L"Software\\Microsoft\\DirectX\\UserGpuPreferences";
// What the launcher itself wrote there, so that "system" can undo exactly that and nothing else.
constexpr wchar_t OWN_KEY[] = L"Software\\Quillmar\\Launcher\\GpuPreferences";

std::optional<std::wstring> read_value(const wchar_t* key, const std::wstring& name) {
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(), &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

bool write_value(const wchar_t* key, const std::wstring& name, const std::wstring& value) {
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CURRENT_USER, key, name.c_str(), REG_SZ, value.c_str(), bytes) ==
           ERROR_SUCCESS;
}

bool delete_value(const wchar_t* key, const std::wstring& name) {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace

bool apply_gpu_preference(const std::filesystem::path& program, GpuPreference preference) {
    const std::wstring name = std::filesystem::absolute(program).wstring();
    if (preference == GpuPreference::system) {
        const auto written = read_value(OWN_KEY, name);
        if (!written)
            return true;
        bool removed = true;
        if (read_value(SYSTEM_KEY, name) == written)
            removed = delete_value(SYSTEM_KEY, name);
        return delete_value(OWN_KEY, name) && removed;
    }
    const std::wstring value =
        preference == GpuPreference::power_saving ? L"GpuPreference=1;" : L"GpuPreference=2;";
    return write_value(SYSTEM_KEY, name, value) && write_value(OWN_KEY, name, value);
}

}  // namespace quillmar::platform
