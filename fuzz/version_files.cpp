// Version files in a game folder, an "inheritsFrom" chain among them: the input is a JSON array
// of version objects, each written to versions/<id>/<id>.json (a folder of its own when its id
// can't name one). Listing and merging never fail with anything but the player's sentence, the
// merge keeps every library and argument of the chain in order, and no selected library lands
// outside libraries/.
#include "core/confined_path.h"
#include "core/json_input.h"
#include "core/user_error.h"
#include "gamelib/libraries.h"
#include "gamelib/version_merge.h"
#include "gamelib/version_store.h"
#include "support/fuzz_support.h"

using namespace quillmar;
using namespace quillmar::gamelib;
namespace fs = std::filesystem;

namespace {

// Counts a missing member, or one that isn't an array, as 0, so the sums check_merge expects also
// hold for malformed versions.
size_t list_size(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_array() ? it->size() : 0;
}

// The empty list is static because a reference is returned. In the other case the reference points
// into `version`, which has to outlive it.
const Json& arguments_of(const Json& version, const char* kind) {
    static const Json none = Json::array();
    auto arguments = version.find("arguments");
    if (arguments == version.end() || !arguments->is_object())
        return none;
    auto list = arguments->find(kind);
    return list != arguments->end() && list->is_array() ? *list : none;
}

// Null, "", {} and [] count as absent, while 0 and false count as present: a child with "x": 0
// must win over its parent, one with "x": "" isn't held to that.
bool is_present(const Json& value) {
    return !value.is_null() && !(value.is_string() && value.get_ref<const std::string&>().empty()) &&
           !((value.is_object() || value.is_array()) && value.empty());
}

// The child's libraries come first, its arguments last, its present members win.
void check_merge(const Json& parent, const Json& child) {
    const Json merged = merge_versions(parent, child);
    fuzz::check(!merged.contains("inheritsFrom"), "merged version still inherits");
    // at() throws when the member is missing, so the merge must give a libraries list even for two
    // versions that have none.
    const Json& libraries = merged.at("libraries");
    // Two libraries in the child and three in the parent must give five; equal entries aren't
    // folded into one.
    fuzz::check(libraries.size() == list_size(child, "libraries") + list_size(parent, "libraries"),
                "libraries lost or added");
    // The size test also proves that the member exists, which operator[] on a const object
    // requires.
    if (list_size(child, "libraries") > 0)
        fuzz::check(libraries.front() == child["libraries"].front(),
                    "the child's libraries don't come first");
    for (const char* kind : {"game", "jvm"}) {
        const Json& merged_list = arguments_of(merged, kind);
        const Json& from_parent = arguments_of(parent, kind);
        const Json& from_child = arguments_of(child, kind);
        fuzz::check(merged_list.size() == from_parent.size() + from_child.size(), "arguments lost", kind);
        if (!from_child.empty())
            fuzz::check(merged_list.back() == from_child.back(), "the child's arguments don't come last",
                        kind);
    }
    for (const auto& [key, value] : child.items())
        if (key != "libraries" && key != "arguments" && key != "inheritsFrom" && is_present(value))
            fuzz::check(merged.at(key) == value, "a member of the child didn't win", key);
    // Asks contains, not is_present: where the child holds null and the parent 5, neither loop
    // demands an outcome.
    for (const auto& [key, value] : parent.items())
        if (key != "libraries" && key != "arguments" && key != "inheritsFrom" && !child.contains(key))
            fuzz::check(merged.at(key) == value, "a member of the parent was lost", key);
}

void check_libraries(const Json& version) {
    for (const auto& environment : {Environment::for_linux(), Environment::for_windows("x86")}) {
        // The try sits inside the loop, so a refusal under one environment still lets the other be
        // checked.
        try {
            for (const auto& library : select_libraries(version, environment, "https://libraries.test/"))
                for (const auto* file : {&library.artifact, &library.native})
                    if (*file) {
                        // An empty normalized path would name the folder itself instead of a file
                        // in it, so it fails as well.
                        const auto normal = normalize_relative_path((*file)->path);
                        fuzz::check(normal && !normal->empty(), "a library path leaves libraries/",
                                    (*file)->path);
                    }
        } catch (const UserError&) {
            // a name or path that would leave libraries/
        }
    }
}

// The index keeps versions without a usable id apart: those at positions 0 and 3 go to unnamed-0
// and unnamed-3.
std::string folder_for(const Json& version, size_t index) {
    auto id = version.find("id");
    if (id != version.end() && id->is_string() && is_safe_version_id(id->get_ref<const std::string&>()))
        return id->get<std::string>();
    return "unnamed-" + std::to_string(index);
}

}  // namespace

// Checks the merge in memory on the first two objects, then writes the versions to disk and goes
// through listing, chain merge and library selection. UserError is accepted only from the last
// two; from the other steps it escapes and fails the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Scratch scratch("version_files");
    fuzz::check_depth_rule(fuzz::text_of(data, size));
    const Json input = parse_json_limited(fuzz::text_of(data, size));
    // Text that doesn't parse isn't an array either, so it ends here too.
    if (!input.is_array())
        return 0;
    std::vector<Json> versions;
    for (const Json& element : input)
        if (element.is_object())
            versions.push_back(element);
    // The pair needn't be linked by inheritsFrom; the merge rules must hold for any two objects.
    if (versions.size() >= 2)
        check_merge(versions[0], versions[1]);

    const fs::path game = scratch.fresh();
    // At most eight files for one input bound the disk work and the length of a chain.
    for (size_t i = 0; i < versions.size() && i < 8; ++i) {
        const std::string folder = folder_for(versions[i], i);
        fuzz::write_bytes(game / "versions" / folder / (folder + ".json"), versions[i].dump());
    }
    for (const InstalledVersion& installed : list_installed_versions(game)) {
        fuzz::check(is_safe_version_id(installed.id), "an unsafe id was listed", installed.id);
        Json merged;
        try {
            merged = load_merged_version(game, installed.id);
        } catch (const UserError&) {
            continue;  // a missing parent or a loop
        }
        // The id must be that of the version asked for, not one taken over from an ancestor
        // further up the chain.
        fuzz::check(merged.value("id", Json()) == installed.id, "the merged version names another id");
        check_libraries(merged);
    }
    return 0;
}
