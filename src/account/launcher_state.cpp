#include "account/launcher_state.h"

#include <filesystem>
#include <utility>

#include "core/json_file.h"
#include "core/uuid.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

// The keys of the state file: here, and nowhere else.
constexpr const char* DEVICE_ID = "device_id";
constexpr const char* AUTH_TOKEN = "auth_token";
constexpr const char* AUTH_TOKEN_ENC = "auth_token_enc";
constexpr const char* USERNAME = "username";
constexpr const char* HAS_AVATAR = "has_avatar";
constexpr const char* AVATAR_REV = "avatar_rev";
constexpr const char* AVATAR_URL = "avatar_url";
constexpr const char* SELECTED_SERVER_ID = "selected_server_id";
constexpr const char* SETTINGS = "settings";
constexpr const char* SOFT_UPDATE = "soft_update";

constexpr const char* RAM_MB = "ram_mb";
constexpr const char* RAM_AUTO = "ram_auto";
constexpr const char* WIDTH = "width";
constexpr const char* HEIGHT = "height";
constexpr const char* FULLSCREEN = "fullscreen";
constexpr const char* AUTO_CONNECT = "auto_connect";
constexpr const char* AUTO_UPDATE = "auto_update";
constexpr const char* HIDE_ON_PLAY = "hide_on_play";
constexpr const char* GPU_PREFERENCE = "gpu_preference";
constexpr const char* RAM_GB = "ram_gb";
constexpr const char* RESOLUTION = "resolution";

constexpr const char* DISMISSED_VERSION = "dismissed_version";
constexpr const char* APPLY_ON_EXIT = "apply_on_exit";
constexpr const char* PENDING_VERSION = "pending_version";

// Readings of stored values. Only a value of the member's own JSON type reads as a value, so a
// member the launcher sets is always written in its proper form.
const Json* member(const Json& record, const char* key) {
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

std::string text_in(const Json* stored) {
    return stored && stored->is_string() ? stored->get<std::string>() : std::string();
}

std::optional<std::string> optional_text_in(const Json* stored) {
    if (stored && stored->is_string())
        return stored->get<std::string>();
    return std::nullopt;
}

std::optional<bool> optional_flag_in(const Json* stored) {
    if (stored && stored->is_boolean())
        return stored->get<bool>();
    return std::nullopt;
}

std::optional<std::int64_t> optional_integer_in(const Json* stored) {
    if (stored && stored->is_number_integer())
        return whole_number(*stored);
    return std::nullopt;
}

std::optional<Json> value_in(const Json* stored) {
    if (stored)
        return *stored;
    return std::nullopt;
}

bool strict_flag(const Json& stored) {
    return stored.is_boolean() && stored.get<bool>();
}

std::string text_of(const Json& stored) {
    return text_in(&stored);
}

// Writers. A member keeps the form the file gave it while its value reads the same; otherwise
// the value takes the member's place, or the last place when the record lacks it.
void put_text(Json& record, const char* key, const std::string& value) {
    if (text_in(member(record, key)) != value)
        record[key] = value;
}

template <typename T, typename Read>
void put_optional(Json& record, const char* key, const std::optional<T>& value, Read read) {
    if (read(member(record, key)) == value)
        return;
    if (value)
        record[key] = *value;
    else
        record.erase(key);
}

// A member every record holds: written when absent or when its meaning changed.
template <typename T, typename Read>
void put_held(Json& record, const char* key, const T& value, Read read) {
    const Json* stored = member(record, key);
    if (!stored || read(*stored) != value)
        record[key] = value;
}

Json settings_record(const GameSettings& settings) {
    Json record = settings.as_read.is_object() ? settings.as_read : Json::object();
    record[RAM_MB] = settings.ram_mb;
    record[RAM_AUTO] = settings.ram_auto;
    record[WIDTH] = settings.width;
    record[HEIGHT] = settings.height;
    // Only filled when missing: a value of another type stays while it means the same.
    put_held(record, FULLSCREEN, settings.fullscreen, truth_value);
    put_held(record, AUTO_CONNECT, settings.auto_connect, truth_value);
    put_held(record, AUTO_UPDATE, settings.auto_update, truth_value);
    put_held(record, HIDE_ON_PLAY, settings.hide_on_play, truth_value);
    record[GPU_PREFERENCE] = settings.gpu_preference;
    return record;
}

Json soft_update_record(const SoftUpdate& soft_update) {
    Json record = soft_update.as_read.is_object() ? soft_update.as_read : Json::object();
    record[DISMISSED_VERSION] = soft_update.dismissed_version;
    put_held(record, APPLY_ON_EXIT, soft_update.apply_on_exit, strict_flag);
    put_held(record, PENDING_VERSION, soft_update.pending_version, text_of);
    return record;
}

// Every member in the file's order of a new record; with `missing_only`, only those the record
// lacks, the sub-records as placeholders.
void put_members(Json& record, const LauncherState& state, bool missing_only) {
    auto wanted = [&](const char* key) { return !missing_only || !record.contains(key); };
    if (wanted(DEVICE_ID))
        put_text(record, DEVICE_ID, state.device_id);
    if (wanted(USERNAME))
        put_text(record, USERNAME, state.username);
    if (wanted(HAS_AVATAR))
        put_optional(record, HAS_AVATAR, state.has_avatar, optional_flag_in);
    if (wanted(AVATAR_REV))
        put_optional(record, AVATAR_REV, state.avatar_rev, optional_integer_in);
    if (wanted(AVATAR_URL))
        put_optional(record, AVATAR_URL, state.avatar_url, optional_text_in);
    if (wanted(SELECTED_SERVER_ID))
        put_optional(record, SELECTED_SERVER_ID, state.selected_server_id, value_in);
    if (wanted(SETTINGS))
        record[SETTINGS] = missing_only ? Json() : settings_record(state.settings);
    if (wanted(SOFT_UPDATE))
        record[SOFT_UPDATE] = missing_only ? Json() : soft_update_record(state.soft_update);
}

void migrate_settings(Json& settings) {
    if (!settings.contains(RAM_MB) && settings.contains(RAM_GB)) {
        if (auto mb = ram_mb_from_gb(settings[RAM_GB]))
            settings[RAM_MB] = *mb;
    }
    if (!settings.contains(WIDTH) && settings.contains(RESOLUTION)) {
        if (auto size = window_size_from_resolution(settings[RESOLUTION])) {
            settings[WIDTH] = size->width;
            settings[HEIGHT] = size->height;
        }
    }
}

GameSettings read_settings(Json record) {
    migrate_settings(record);
    static const Json defaults = settings_record(GameSettings{});
    for (const auto& [key, value] : defaults.items())
        if (!record.contains(key))
            record[key] = value;
    GameSettings settings;
    settings.ram_mb = repaired_ram_mb(record[RAM_MB]);
    settings.ram_auto = truth_value(record[RAM_AUTO]);
    settings.width = repaired_size(record[WIDTH], GAME_WINDOW_WIDTH);
    settings.height = repaired_size(record[HEIGHT], GAME_WINDOW_HEIGHT);
    settings.fullscreen = truth_value(record[FULLSCREEN]);
    settings.auto_connect = truth_value(record[AUTO_CONNECT]);
    settings.auto_update = truth_value(record[AUTO_UPDATE]);
    settings.hide_on_play = truth_value(record[HIDE_ON_PLAY]);
    settings.gpu_preference = repaired_gpu_preference(record[GPU_PREFERENCE]);
    settings.as_read = std::move(record);
    return settings;
}

SoftUpdate read_soft_update(const Json* stored) {
    SoftUpdate soft_update;
    if (stored && stored->is_object())
        soft_update.as_read = *stored;
    const Json* apply_on_exit = member(soft_update.as_read, APPLY_ON_EXIT);
    soft_update.apply_on_exit = apply_on_exit && strict_flag(*apply_on_exit);
    soft_update.pending_version = text_in(member(soft_update.as_read, PENDING_VERSION));
    return soft_update;
}

}  // namespace

LauncherState read_state_sealed(const AppPaths& paths, const TokenCrypter& crypter) {
    std::error_code ignored;
    fs::create_directories(paths.app_dir, ignored);

    Json record = read_json_object(paths.state_path).value_or(Json::object());
    LauncherState state;

    // A plain token stays the token unless a protected one is stored beside it.
    state._auth_token = text_in(member(record, AUTH_TOKEN));
    if (const Json* stored = member(record, AUTH_TOKEN_ENC);
        stored && stored->is_string() && !stored->get_ref<const std::string&>().empty()) {
        state._auth_token.clear();
        state._sealed_token = stored->get<std::string>();
    }
    record.erase(AUTH_TOKEN);
    record.erase(AUTH_TOKEN_ENC);

    if (!record.contains(DEVICE_ID)) {
        record[DEVICE_ID] = uuid4();
        // Asking the secret service can hold the first window for seconds; a new id has nothing there.
        note_new_device_id(crypter, text_in(member(record, DEVICE_ID)));
    }
    // The sub-records keep their places here, as placeholders; their contents live in their own.
    Json settings = std::exchange(record[SETTINGS], Json());
    state.settings = read_settings(settings.is_object() ? std::move(settings) : Json::object());
    state.soft_update = read_soft_update(member(record, SOFT_UPDATE));
    record[SOFT_UPDATE] = Json();

    state.device_id = text_in(member(record, DEVICE_ID));
    state.username = text_in(member(record, USERNAME));
    state.has_avatar = optional_flag_in(member(record, HAS_AVATAR));
    state.avatar_rev = optional_integer_in(member(record, AVATAR_REV));
    state.avatar_url = optional_text_in(member(record, AVATAR_URL));
    state.selected_server_id = value_in(member(record, SELECTED_SERVER_ID));
    state.as_read = std::move(record);
    return state;
}

void open_sealed_token(LauncherState& state, const TokenCrypter& crypter) {
    if (!state.sealed_token().empty())
        state.set_auth_token(unprotect_token(state.sealed_token(), crypter, state.device_id));
}

LauncherState read_state(const AppPaths& paths, const TokenCrypter& crypter) {
    LauncherState state = read_state_sealed(paths, crypter);
    open_sealed_token(state, crypter);
    return state;
}

LauncherState load_state(const AppPaths& paths, const TokenCrypter& crypter) {
    LauncherState state = read_state(paths, crypter);
    try {
        // Saved at once so that a device id made just now is found again at the next start.
        save_state(state, paths, crypter);
    } catch (const std::exception&) {
        // The record in memory stays authoritative; the next save tries again.
    }
    return state;
}

Json serialize_state(const LauncherState& state, const TokenCrypter& crypter) {
    Json record = state.as_read.is_object() ? state.as_read : Json::object();
    put_members(record, state, false);
    record.erase(AUTH_TOKEN);
    record.erase(AUTH_TOKEN_ENC);
    if (!state.sealed_token().empty()) {
        // Not "no token": protecting "" would empty the vault and sign the player out.
        record[AUTH_TOKEN_ENC] = state.sealed_token();
        return record;
    }
    // A missing token goes through protection too: a vault must let go of the one it holds.
    const std::string protected_token = protect_token(state.auth_token(), crypter, state.device_id);
    if (!protected_token.empty())
        record[AUTH_TOKEN_ENC] = protected_token;
    return record;
}

void save_state(const LauncherState& state, const AppPaths& paths, const TokenCrypter& crypter) {
    fs::create_directories(paths.app_dir);
    write_json_file(paths.state_path, serialize_state(state, crypter));
}

void place_new_members(LauncherState& state) {
    if (!state.as_read.is_object())
        state.as_read = Json::object();
    put_members(state.as_read, state, true);
}

}  // namespace quillmar
