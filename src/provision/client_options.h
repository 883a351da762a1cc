#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmar {

// Bumping the seed applies the one-time defaults again on every installation.
inline constexpr std::string_view CLIENT_DEFAULTS_SEED = "2026.07.24-ru-resourcepack";
inline constexpr std::string_view CLIENT_DEFAULTS_MARKER = ".quillmar_client_defaults";
inline constexpr std::string_view QUILLMAR_RU_PACK_FILE = "Quillmar-RU.zip";
inline constexpr std::string_view QUILLMAR_RU_PACK_OPTION = "file/Quillmar-RU.zip";
inline constexpr std::string_view EARLY_WINDOW_PROVIDER_LINE =
    "earlyWindowProvider = \"SimpleCustomEarlyLoading\"";

inline constexpr int RENDER_DISTANCE_LIMIT = 8;
inline constexpr int SIMULATION_DISTANCE_LIMIT = 6;

// options.txt as the launcher keeps it: keys in the order first seen, each with its last value;
// new keys go to the end.
class OptionsMap {
  public:
    using Entry = std::pair<std::string, std::string>;

    const std::string* find(std::string_view key) const;
    // Replaces the value in place, or appends the key.
    void set(std::string_view key, std::string value);
    bool empty() const { return _entries.empty(); }
    const std::vector<Entry>& entries() const { return _entries; }

  private:
    std::vector<Entry> _entries;
    std::map<std::string, size_t, std::less<>> _positions;
};

// One option per line ("key:value", the value may hold further colons), split at "\n", "\r\n"
// or "\r"; empty lines and lines without ":" are skipped. A byte order mark before the first
// key is not part of it.
OptionsMap parse_options(std::string_view text);
// "key:value" lines in map order, each ended by "\n".
std::string format_options(const OptionsMap& options);

// A list option's JSON array as texts; anything but an array gives an empty list.
std::vector<std::string> parse_options_list(std::optional<std::string_view> value);

// Whether an entry of a pack list names the launcher's Russian resource pack, however spelt.
bool is_our_pack(std::string_view entry);

// Puts the launcher's pack last in resourcePacks (after "vanilla") and out of
// incompatibleResourcePacks. Returns whether anything changed.
bool ensure_quillmar_ru_resource_pack(OptionsMap& options);

// The defaults of a new defaults version; a fresh installation takes every one of them.
// Returns whether anything changed.
bool apply_client_defaults(OptionsMap& options, bool fresh);

// What holds on every launch: the distance limits, the dark loading background, the launcher's
// pack and a Russian interface instead of an English one. Returns whether anything changed.
bool enforce_client_limits(OptionsMap& options);

// fml.toml's text with EARLY_WINDOW_PROVIDER_LINE in place, or nothing when it needs no change
// (or names its provider in a form left to the player).
std::optional<std::string> with_early_window_provider(std::string_view fml_toml);

// Applies the defaults once per CLIENT_DEFAULTS_SEED and the limits every time to options.txt in
// the game folder, and makes SimpleCustomEarlyLoading Forge's early window in config/fml.toml.
// Failures to read or write options.txt or fml.toml throw std::filesystem::filesystem_error;
// the marker's own failures are ignored.
void ensure_client_options(const std::filesystem::path& game_dir);

}  // namespace quillmar
