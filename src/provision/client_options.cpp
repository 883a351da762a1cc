/*
 * Brings the game's options.txt and config/fml.toml into the state the launcher wants while
 * keeping the player's other settings. ensure_client_options parses the options into an
 * OptionsMap, applies the defaults if the marker file doesn't hold the current seed, then enforces
 * limits, language and resource pack on each call. The steps edit the map in memory and report
 * whether they changed it, so an existing file is rewritten only when needed. Entries keep their
 * order, and unknown keys pass through.
 */
#include "provision/client_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/json_file.h"
#include "core/json_input.h"
#include "core/json_rules.h"
#include "core/text.h"
#include "provision/lossy_text.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view RESOURCE_PACKS = "resourcePacks";
constexpr std::string_view INCOMPATIBLE_RESOURCE_PACKS = "incompatibleResourcePacks";
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view WHITE_SPACE = " \t\n\r\v\f";
constexpr std::string_view PROVIDER_KEY = "earlyWindowProvider";

// The player's own settings: kept where a link puts them, with the permissions they have.
const AtomicWrite PLAYER_FILE{.through_link = true};

constexpr std::string_view FML_TOML_FOR_NEW_FILE =
    "earlyWindowHeight = 720\n"
    "earlyWindowWidth = 1280\n"
    "earlyWindowMaximized = false\n"
    "earlyWindowControl = true\n"
    "earlyWindowProvider = \"SimpleCustomEarlyLoading\"\n";

// When a new defaults version may overwrite what an existing file holds.
enum class Rule {
    // Overwrites the player's own value too, but only while the marker is out of date.
    always,
    when_missing,
    when_english,  // also when missing or empty
};

// The views point at string literals, so the table owns no text.
struct Default {
    std::string_view key;
    std::string_view value;
    Rule rule;
};

// Mid-range graphics and a Russian interface; the order is the order of appending.
constexpr std::array<Default, 21> CLIENT_DEFAULTS = {{
    {"lang", "ru_ru", Rule::when_english},
    {"renderDistance", "8", Rule::always},
    {"simulationDistance", "6", Rule::always},
    {"entityDistanceScaling", "0.75", Rule::always},
    {"graphicsMode", "0", Rule::always},
    {"ao", "true", Rule::when_missing},
    {"particles", "1", Rule::always},
    {"mipmapLevels", "2", Rule::always},
    {"biomeBlendRadius", "2", Rule::when_missing},
    {"enableVsync", "true", Rule::when_missing},
    {"maxFps", "60", Rule::when_missing},
    {"entityShadows", "false", Rule::always},
    {"cloudStatus", "false", Rule::always},
    {"gamma", "0.5", Rule::when_missing},
    {"guiScale", "2", Rule::when_missing},
    {"fullscreen", "false", Rule::when_missing},
    {"autoJump", "false", Rule::when_missing},
    {"bobView", "true", Rule::when_missing},
    {"darkMojangStudiosBackground", "true", Rule::when_missing},
    {"narrator", "0", Rule::when_missing},
    {"prioritizeChunkUpdates", "0", Rule::when_missing},
}};

// Missing, empty or one of the English variants the game offers first.
bool wants_russian(const std::string* lang) {
    if (!lang)
        return true;
    // Case is ignored, so "en_US" counts as English; a choice such as "de_de" doesn't and is kept.
    const std::string value = lower_case(*lang);
    return value.empty() || value == "en_au" || value == "en_ca" || value == "en_gb" || value == "en_us";
}

// The result tells the caller whether the file needs writing, so an equal value must give false.
bool set_if_different(OptionsMap& options, std::string_view key, std::string_view value) {
    const std::string* current = options.find(key);
    if (current && *current == value)
        return false;
    options.set(key, std::string(value));
    return true;
}

// A decimal number with blanks around it allowed (the game writes whole numbers, a player may
// not); nothing when it isn't a finite one.
std::optional<double> finite_number(std::string_view text) {
    text = trim_view(text);
    // from_chars takes no leading plus, so one is dropped. In "+-5" or "++5" it stays, and the
    // parse then rejects the text.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The parse must use up the whole text, so "8 chunks" is refused. from_chars accepts "inf" and
    // "nan", hence the last test.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A missing value or one that isn't a finite number counts as the limit itself.
bool limit_distance(OptionsMap& options, std::string_view key, int limit) {
    const std::string* value = options.find(key);
    const std::optional<double> number = value ? finite_number(*value) : std::nullopt;
    // The fraction is cut before comparing: with a limit of 8, "8.9" stays as it is and "9"
    // becomes "8".
    if (!number || std::trunc(*number) <= limit)
        return false;
    options.set(key, std::to_string(limit));
    return true;
}

std::string compact_json(const std::vector<std::string>& list) {
    return Json(list).dump();
}

bool remove_our_packs(std::vector<std::string>& packs) {
    return std::erase_if(packs, [](const std::string& entry) { return is_our_pack(entry); }) > 0;
}

// The view points into the map's own string; use it before that option is set again.
std::optional<std::string_view> option(const OptionsMap& options, std::string_view key) {
    const std::string* value = options.find(key);
    return value ? std::optional<std::string_view>(*value) : std::nullopt;
}

// The first `earlyWindowProvider <ws>= <ws>"…"` with no quote inside the value, found by a
// single forward scan so that no input can make it slow or deep.
std::optional<std::pair<size_t, size_t>> find_quoted_provider(std::string_view text) {
    for (size_t at = text.find(PROVIDER_KEY); at != std::string_view::npos;
         at = text.find(PROVIDER_KEY, at + 1)) {
        size_t next = text.find_first_not_of(WHITE_SPACE, at + PROVIDER_KEY.size());
        // Also skips longer names: in `earlyWindowProviders = "x"` the next character is "s", not
        // "=".
        if (next == std::string_view::npos || text[next] != '=')
            continue;
        next = text.find_first_not_of(WHITE_SPACE, next + 1);
        if (next == std::string_view::npos || text[next] != '"')
            continue;
        const size_t closing = text.find('"', next + 1);
        // Without a closing quote here, no later key can have one either.
        if (closing == std::string_view::npos)
            return std::nullopt;
        // From the key's first character to just past the closing quote: `earlyWindowProvider =
        // "a"` at the start of the text gives 0 and 25.
        return std::pair{at, closing + 1};
    }
    return std::nullopt;
}

fs::path marker_path(const fs::path& game_dir) {
    return game_dir / CLIENT_DEFAULTS_MARKER;
}

// An unreadable marker means a new defaults version, never a failed launch.
bool marker_is_current(const fs::path& game_dir) {
    try {
        const std::optional<std::string> bytes = read_file_if_present(marker_path(game_dir));
        // Trimming lets the newline added by write_marker match.
        return bytes && trim(*bytes) == CLIENT_DEFAULTS_SEED;
    } catch (const std::exception&) {
        return false;
    }
}

void write_marker(const fs::path& game_dir) {
    try {
        write_file_atomic(marker_path(game_dir), std::string(CLIENT_DEFAULTS_SEED) + "\n");
    } catch (const std::exception&) {
        // Only costs applying the defaults again next time.
    }
}

// A missing file gets the whole starter text; in an existing one only the provider setting is
// touched. Errors here reach the caller, unlike those of the marker.
void ensure_early_window_provider(const fs::path& game_dir) {
    const fs::path config = game_dir / "config";
    fs::create_directories(config);
    const fs::path path = config / "fml.toml";
    const std::optional<std::string> text = read_lossy_text(path);
    if (!text) {
        write_file_atomic(path, FML_TOML_FOR_NEW_FILE, PLAYER_FILE);
        return;
    }
    if (std::optional<std::string> updated = with_early_window_provider(*text))
        write_file_atomic(path, *updated, PLAYER_FILE);
}

}  // namespace

// The pointer leads into the stored entries, so don't keep it across a set().
const std::string* OptionsMap::find(std::string_view key) const {
    auto found = _positions.find(key);
    return found == _positions.end() ? nullptr : &_entries[found->second].second;
}

void OptionsMap::set(std::string_view key, std::string value) {
    auto found = _positions.find(key);
    if (found != _positions.end()) {
        // A known key keeps its place in the file; only its value changes.
        _entries[found->second].second = std::move(value);
        return;
    }
    // The size before the append is the new entry's index, so this line must come first.
    _positions.emplace(std::string(key), _entries.size());
    _entries.emplace_back(std::string(key), std::move(value));
}

OptionsMap parse_options(std::string_view text) {
    // Left in place, the mark would become part of the first key and hide that option.
    if (text.starts_with(BYTE_ORDER_MARK))
        text.remove_prefix(BYTE_ORDER_MARK.size());
    OptionsMap options;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        const std::string_view line = text.substr(at, end - at);
        // "\r\n" counts as one line end, a lone "\r" or "\n" as well. In "a:1\r\nb:2" the first
        // line ends at 3 and the next starts at 5; the last moves `at` to 9, past the size of 8,
        // and ends the loop.
        at = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        const size_t colon = line.find(':');
        // Only the first colon splits, so "a:b:c" is key "a" with value "b:c". A line without a
        // colon is dropped and won't return on writing. For a repeated key the last value wins, in
        // the first one's place.
        if (colon != std::string_view::npos)
            options.set(line.substr(0, colon), std::string(line.substr(colon + 1)));
    }
    return options;
}

// Each line ends in "\n", so a file with other line ends is converted when it is rewritten.
std::string format_options(const OptionsMap& options) {
    std::string text;
    for (const auto& [key, value] : options.entries())
        text.append(key).append(":").append(value).append("\n");
    return text;
}

std::vector<std::string> parse_options_list(std::optional<std::string_view> value) {
    if (!value || trim_view(*value).empty())
        return {};
    const Json parsed = parse_json_limited(*value);
    // Broken JSON or a value that isn't an array counts as an empty list, not as an error.
    if (parsed.is_discarded() || !parsed.is_array())
        return {};
    std::vector<std::string> list;
    for (const Json& element : parsed)
        // The game writes strings only; anything else keeps its JSON spelling.
        list.push_back(element.is_string() ? element.get<std::string>() : element.dump());
    return list;
}

bool is_our_pack(std::string_view entry) {
    std::string name = lower_case(entry);
    std::replace(name.begin(), name.end(), '\\', '/');
    // Covers the option itself and any path ending in the pack's file name as well.
    return name.find("quillmar-ru") != std::string::npos || name.find("quillmar_ru") != std::string::npos;
}

bool ensure_quillmar_ru_resource_pack(OptionsMap& options) {
    std::vector<std::string> packs = parse_options_list(option(options, RESOURCE_PACKS));
    if (packs.empty())
        packs = {"vanilla"};
    // Older entries go first, so the pack ends up in the list exactly once and last:
    // ["file/quillmar-ru-old.zip","file/a.zip"] becomes "vanilla", "file/a.zip", then ours.
    remove_our_packs(packs);
    if (std::find(packs.begin(), packs.end(), "vanilla") == packs.end())
        packs.insert(packs.begin(), "vanilla");
    // The last entry has the highest priority.
    packs.emplace_back(QUILLMAR_RU_PACK_OPTION);
    // Compared as compact JSON text, so a list that differs only in spacing is rewritten too.
    bool changed = set_if_different(options, RESOURCE_PACKS, compact_json(packs));

    std::vector<std::string> incompatible = parse_options_list(option(options, INCOMPATIBLE_RESOURCE_PACKS));
    // Written only if something was removed; otherwise the option keeps its exact text, and a
    // missing one isn't created.
    if (remove_our_packs(incompatible)) {
        options.set(INCOMPATIBLE_RESOURCE_PACKS, compact_json(incompatible));
        changed = true;
    }
    return changed;
}

bool apply_client_defaults(OptionsMap& options, bool fresh) {
    bool changed = false;
    for (const Default& entry : CLIENT_DEFAULTS) {
        const std::string* current = options.find(entry.key);
        // `!current` already covers when_missing. In an existing file a guiScale of "3" is kept,
        // while particles "0" becomes "1"; when fresh, every default is applied.
        const bool apply = fresh || !current || entry.rule == Rule::always ||
                           (entry.rule == Rule::when_english && wants_russian(current));
        if (apply)
            changed |= set_if_different(options, entry.key, entry.value);
    }
    return changed;
}

bool enforce_client_limits(OptionsMap& options) {
    // The results are joined with `|=`, not `||`, so a change in one step doesn't skip the later
    // ones.
    bool changed = limit_distance(options, "renderDistance", RENDER_DISTANCE_LIMIT);
    changed |= limit_distance(options, "simulationDistance", SIMULATION_DISTANCE_LIMIT);
    changed |= set_if_different(options, "darkMojangStudiosBackground", "true");
    changed |= ensure_quillmar_ru_resource_pack(options);
    // Doesn't depend on the marker, so English is replaced on each call, even if chosen after the
    // defaults were applied.
    if (wants_russian(options.find("lang"))) {
        options.set("lang", "ru_ru");
        changed = true;
    }
    return changed;
}

// Nothing is returned when the text should stay as it is: the line is already there, or the key
// exists without a quoted value that could be replaced.
std::optional<std::string> with_early_window_provider(std::string_view fml_toml) {
    if (fml_toml.find(EARLY_WINDOW_PROVIDER_LINE) != std::string_view::npos)
        return std::nullopt;
    if (fml_toml.find(PROVIDER_KEY) == std::string_view::npos) {
        // Trailing blanks are cut first, so "a = 1\n\n" becomes "a = 1", the provider line and one
        // final newline. Text of blanks alone is treated as empty.
        const size_t end = fml_toml.find_last_not_of(WHITE_SPACE);
        std::string text(fml_toml.substr(0, end == std::string_view::npos ? 0 : end + 1));
        return text.append("\n").append(EARLY_WINDOW_PROVIDER_LINE).append("\n");
    }
    const auto span = find_quoted_provider(fml_toml);
    if (!span)
        return std::nullopt;
    std::string text(fml_toml.substr(0, span->first));
    // Only the span from key to closing quote is replaced, so indentation before it and a comment
    // after it survive.
    return text.append(EARLY_WINDOW_PROVIDER_LINE).append(fml_toml.substr(span->second));
}

void ensure_client_options(const fs::path& game_dir) {
    const fs::path path = game_dir / "options.txt";
    const std::optional<std::string> text = read_lossy_text(path);
    OptionsMap options = text ? parse_options(*text) : OptionsMap();
    bool changed = false;
    if (!marker_is_current(game_dir)) {
        // A file that is missing or holds no options counts as fresh, and every default applies.
        changed = apply_client_defaults(options, !text || options.empty());
        write_marker(game_dir);
    }
    changed |= enforce_client_limits(options);
    // A missing file is written even if no step reported a change.
    if (changed || !text)
        write_file_atomic(path, format_options(options), PLAYER_FILE);
    // Runs whether or not the options changed, since fml.toml is checked on its own.
    ensure_early_window_provider(game_dir);
}

}  // namespace quillmar
