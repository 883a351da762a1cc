/*
 * Keeps graphics choices per program as string values in the current user's registry: the slot
 * picks the key, the program's path is the value name. apply_gpu_preference makes the path
 * absolute and passes a RegistryStore to the overload that takes a store. The store caches
 * nothing, so each call goes to the registry.
 */
#include <windows.h>

#include <optional>
#include <string>

#include "core/paths.h"
#include "platform/gpu_preference.h"

namespace quillmar::platform {

namespace {

// Where the system's display settings keep their per-application choice.
constexpr wchar_t SYSTEM_KEY[] = L"Software\\Microsoft\\DirectX\\UserGpuPreferences";
// What the launcher itself wrote there, so that "system" can undo exactly that and nothing else,
// and what the player had there before.
constexpr wchar_t WRITTEN_KEY[] = L"Software\\Quillmar\\Launcher\\GpuPreferences";
constexpr wchar_t PREVIOUS_KEY[] = L"Software\\Quillmar\\Launcher\\GpuPreferencesBefore";

const wchar_t* key_of(GpuPreferenceStore::Slot slot) {
    switch (slot) {
        case GpuPreferenceStore::Slot::system:
            return SYSTEM_KEY;
        case GpuPreferenceStore::Slot::written:
            return WRITTEN_KEY;
        case GpuPreferenceStore::Slot::previous:
            // Leaves the switch for the return below, which gives every path a key.
            break;
    }
    return PREVIOUS_KEY;
}

std::string utf8_of(const std::wstring& text) {
    return path_utf8(std::filesystem::path(text));
}

std::wstring wide_of(const std::string& text) {
    return u8path(text).wstring();
}

// The current user's registry, REG_SZ values only.
class RegistryStore : public GpuPreferenceStore {
  public:
    std::optional<std::string> read(Slot slot, const std::string& program) override {
        const std::wstring name = wide_of(program);
        DWORD bytes = 0;
        // The first call only asks for the size in bytes, terminator included.
        if (RegGetValueW(HKEY_CURRENT_USER, key_of(slot), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                         &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        std::wstring value(bytes / sizeof(wchar_t), L'\0');
        // If the value grew since the size was asked, this fails and the read reports nothing.
        if (RegGetValueW(HKEY_CURRENT_USER, key_of(slot), name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(),
                         &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        // Drops the terminator and anything after it: "ab" takes 6 bytes, so 3 characters are cut
        // to 2.
        value.resize(wcsnlen(value.c_str(), value.size()));
        return utf8_of(value);
    }

    bool write(Slot slot, const std::string& program, const std::string& value) override {
        const std::wstring name = wide_of(program);
        const std::wstring wide = wide_of(value);
        // The registry wants bytes with the terminator counted: one character makes 4.
        const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
        // Creates the key when it doesn't exist yet.
        return RegSetKeyValueW(HKEY_CURRENT_USER, key_of(slot), name.c_str(), REG_SZ, wide.c_str(), bytes) ==
               ERROR_SUCCESS;
    }

    bool remove(Slot slot, const std::string& program) override {
        const std::wstring name = wide_of(program);
        const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key_of(slot), name.c_str());
        // Removing a value or key that isn't there counts as done, so the call can be repeated.
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
};

}  // namespace

bool apply_gpu_preference(const std::filesystem::path& program, GpuPreference preference) {
    RegistryStore store;
    // A relative path is resolved against the current folder, since the value name must be the
    // full path.
    return apply_gpu_preference(store, path_utf8(std::filesystem::absolute(program)), preference);
}

}  // namespace quillmar::platform
