// The state file as found on disk: whatever it holds, loading gives a repaired record, and the
// file written by that load is a fixed point (loading it again writes the very same bytes).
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

void check_repaired(const LauncherState& state) {
    fuzz::check(state.is_object(), "state is not an object");
    fuzz::check(!state.contains("auth_token_enc"), "protected token left in memory");
    fuzz::check(state.contains("device_id"), "no device id");
    const Json& settings = state.at("settings");
    fuzz::check(settings.is_object(), "settings is not an object");
    for (const auto& [key, value] : default_settings().items())
        fuzz::check(settings.contains(key), "setting missing", key);
    check_whole_in(settings, "ram_mb", RAM_MIN_MB, RAM_MAX_MB);
    check_whole_in(settings, "width", 800, 7680);
    check_whole_in(settings, "height", 600, 4320);
    fuzz::check(settings.at("ram_auto").is_boolean(), "ram_auto is not a boolean");
    const Json& gpu = settings.at("gpu_preference");
    fuzz::check(gpu.is_string() &&
                    std::find(GPU_MODES.begin(), GPU_MODES.end(), gpu.get<std::string>()) != GPU_MODES.end(),
                "gpu_preference is not a known mode");
    const Json& soft_update = state.at("soft_update");
    fuzz::check(soft_update.is_object() && soft_update.at("dismissed_version") == "",
                "soft_update not reset");
    if (auto token = state.find("auth_token"); token != state.end() && token->is_string())
        fuzz::check(is_valid_utf8(token->get_ref<const std::string&>()), "token is not UTF-8");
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
    fuzz::check(fuzz::json_depth(first) <= JSON_DEPTH_LIMIT, "the record nests past the limit");
    const std::string written = fuzz::read_bytes(paths.state_path);
    fuzz::check(written == dump_launcher_json(serialize_state(first, crypter)),
                "file differs from the record");
    fuzz::check(std::all_of(written.begin(), written.end(), [](unsigned char c) { return c < 0x80; }),
                "file is not plain ASCII");

    const LauncherState second = load_state(paths, crypter);
    check_repaired(second);
    fuzz::check(fuzz::read_bytes(paths.state_path) == written, "a second load rewrote the file", written);
    return 0;
}
