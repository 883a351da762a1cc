#include "account/launcher_state.h"

#include <filesystem>

#include "core/json_file.h"
#include "core/uuid.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

void migrate_settings(Json& settings) {
    if (!settings.contains("ram_mb") && settings.contains("ram_gb")) {
        if (auto mb = ram_mb_from_gb(settings["ram_gb"]))
            settings["ram_mb"] = *mb;
    }
    if (!settings.contains("width") && settings.contains("resolution")) {
        if (auto size = window_size_from_resolution(settings["resolution"])) {
            settings["width"] = size->width;
            settings["height"] = size->height;
        }
    }
}

void repair_settings(Json& settings) {
    for (const auto& [key, value] : default_settings().items())
        if (!settings.contains(key))
            settings[key] = value;
    settings["ram_mb"] = repaired_ram_mb(settings["ram_mb"]);
    settings["ram_auto"] = truth_value(settings["ram_auto"]);
    settings["width"] = repaired_size(settings["width"], GAME_WINDOW_WIDTH);
    settings["height"] = repaired_size(settings["height"], GAME_WINDOW_HEIGHT);
    settings["gpu_preference"] = repaired_gpu_preference(settings["gpu_preference"]);
}

// The vault keys the token by it; "" when the record has none to offer.
std::string device_id_of(const LauncherState& state) {
    auto id = state.find("device_id");
    return id != state.end() && id->is_string() ? id->get<std::string>() : "";
}

void repair_soft_update(LauncherState& state) {
    if (!state.contains("soft_update") || !state["soft_update"].is_object())
        state["soft_update"] = Json::object();
    Json& soft_update = state["soft_update"];
    soft_update["dismissed_version"] = "";
    if (!soft_update.contains("apply_on_exit"))
        soft_update["apply_on_exit"] = false;
    if (!soft_update.contains("pending_version"))
        soft_update["pending_version"] = "";
}

}  // namespace

LauncherState read_state(const AppPaths& paths, const TokenCrypter& crypter) {
    std::error_code ignored;
    fs::create_directories(paths.app_dir, ignored);

    LauncherState state = read_json_object(paths.state_path).value_or(Json::object());

    if (state.contains("auth_token_enc")) {
        Json stored = state["auth_token_enc"];
        state.erase("auth_token_enc");
        if (stored.is_string() && !stored.get_ref<const std::string&>().empty())
            state["auth_token"] = unprotect_token(stored.get<std::string>(), crypter, device_id_of(state));
    }
    if (!state.contains("device_id")) {
        state["device_id"] = uuid4();
        // Asking the secret service can hold the first window for seconds; a new id has nothing there.
        note_new_device_id(crypter, device_id_of(state));
    }
    if (!state.contains("settings") || !state["settings"].is_object())
        state["settings"] = Json::object();
    migrate_settings(state["settings"]);
    repair_settings(state["settings"]);
    repair_soft_update(state);
    return state;
}

LauncherState load_state(const AppPaths& paths, const TokenCrypter& crypter) {
    LauncherState state = read_state(paths, crypter);
    try {
        save_state(state, paths, crypter);
    } catch (const std::exception&) {
        // The record in memory stays authoritative; the next save tries again.
    }
    return state;
}

Json serialize_state(const LauncherState& state, const TokenCrypter& crypter) {
    Json copy = state;
    copy.erase("auth_token");
    copy.erase("auth_token_enc");
    // A missing token goes through protection too: a vault must let go of the one it holds.
    auto token = state.find("auth_token");
    std::string plain = token != state.end() && token->is_string() ? token->get<std::string>() : "";
    std::string protected_token = protect_token(plain, crypter, device_id_of(state));
    if (!protected_token.empty())
        copy["auth_token_enc"] = protected_token;
    return copy;
}

void save_state(const LauncherState& state, const AppPaths& paths, const TokenCrypter& crypter) {
    fs::create_directories(paths.app_dir);
    write_json_file(paths.state_path, serialize_state(state, crypter));
}

}  // namespace quillmar
