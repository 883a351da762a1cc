// The state file as found on disk: whatever it holds, loading gives a repaired record, and the
// file written by that load is a fixed point (loading it again, or reading it with the token
// left sealed, writes the very same bytes).
#include <algorithm>

#include "account/launcher_state.h"
#include "core/json_file.h"
#include "core/json_input.h"
#include "core/utf8.h"
#include "support/fuzz_support.h"

using namespace quillmar;

namespace {

void check_whole_in(const Json& settings, const char* key, std::int64_t low, std::int64_t high) {
    const Json& value = settings.at(key);
    fuzz::check(value.is_number_integer(), "setting is not an integer", key);
    const auto number = value.get<std::int64_t>();
    fuzz::check(number >= low && number <= high, "setting out of range", key);
}

bool known_gpu_mode(const std::string& mode) {
    return std::find(GPU_MODES.begin(), GPU_MODES.end(), mode) != GPU_MODES.end();
}

void check_repaired(const LauncherState& state) {
    const GameSettings& settings = state.settings;
    fuzz::check(settings.ram_mb >= RAM_MIN_MB && settings.ram_mb <= RAM_MAX_MB, "ram_mb out of range");
    fuzz::check(settings.width >= GAME_WINDOW_WIDTH.min && settings.width <= GAME_WINDOW_WIDTH.max,
                "width out of range");
    fuzz::check(settings.height >= GAME_WINDOW_HEIGHT.min && settings.height <= GAME_WINDOW_HEIGHT.max,
                "height out of range");
    fuzz::check(known_gpu_mode(settings.gpu_preference), "gpu_preference is not a known mode");
    fuzz::check(state.soft_update.dismissed_version.empty(), "soft_update not reset");
    fuzz::check(is_valid_utf8(state.auth_token()), "token is not UTF-8");
}

// The file a load wrote: the repaired settings in their proper types, no plain token.
void check_written(const std::string& written) {
    const Json file = parse_json_limited(written);
    fuzz::check(file.is_object(), "state file is not an object", written);
    fuzz::check(!file.contains("auth_token"), "plain token written");
    fuzz::check(file.contains("device_id"), "no device id");
    const Json& settings = file.at("settings");
    fuzz::check(settings.is_object(), "settings is not an object");
    for (const char* key : {"ram_mb", "ram_auto", "width", "height", "fullscreen", "auto_connect",
                            "auto_update", "hide_on_play", "gpu_preference"})
        fuzz::check(settings.contains(key), "setting missing", key);
    check_whole_in(settings, "ram_mb", RAM_MIN_MB, RAM_MAX_MB);
    check_whole_in(settings, "width", GAME_WINDOW_WIDTH.min, GAME_WINDOW_WIDTH.max);
    check_whole_in(settings, "height", GAME_WINDOW_HEIGHT.min, GAME_WINDOW_HEIGHT.max);
    fuzz::check(settings.at("ram_auto").is_boolean(), "ram_auto is not a boolean");
    const Json& gpu = settings.at("gpu_preference");
    fuzz::check(gpu.is_string() && known_gpu_mode(gpu.get<std::string>()),
                "gpu_preference is not a known mode");
    const Json& soft_update = file.at("soft_update");
    fuzz::check(soft_update.is_object() && soft_update.at("dismissed_version") == "",
                "soft_update not reset");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Scratch scratch("state_file");
    const AppPaths paths = AppPaths::under(scratch.fresh() / "app");
    fuzz::write_bytes(paths.state_path, fuzz::text_of(data, size));
    const TokenCrypter crypter = fuzz::marker_crypter();

    fuzz::check_depth_rule(fuzz::text_of(data, size));
    const LauncherState first = load_state(paths, crypter);
    check_repaired(first);
    fuzz::check(fuzz::json_depth(serialize_state(first, crypter)) <= JSON_DEPTH_LIMIT,
                "the record nests past the limit");
    const std::string written = fuzz::read_bytes(paths.state_path);
    check_written(written);
    fuzz::check(written == dump_launcher_json(serialize_state(first, crypter)),
                "file differs from the record");
    fuzz::check(std::all_of(written.begin(), written.end(), [](unsigned char c) { return c < 0x80; }),
                "file is not plain ASCII");

    // Read with the token still sealed, as the window reads it, the record writes the same bytes.
    fuzz::check(dump_launcher_json(serialize_state(read_state_sealed(paths, crypter), crypter)) == written,
                "a sealed read writes another file", written);

    const LauncherState second = load_state(paths, crypter);
    check_repaired(second);
    fuzz::check(fuzz::read_bytes(paths.state_path) == written, "a second load rewrote the file", written);
    return 0;
}
