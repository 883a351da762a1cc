// "/downloads/pack.json" as the server sends it: the parsed metadata keeps every listed file
// with its fields, and no listed path resolves to a place outside the game folder, even through
// a link on disk.
#include <algorithm>

#include "core/json_input.h"
#include "core/user_error.h"
#include "provision/pack/pack_files.h"
#include "provision/pack/pack_meta.h"
#include "support/fuzz_support.h"

using namespace quillmar;
namespace fs = std::filesystem;

namespace {

std::string listed_text(const Json& item, const char* key) {
    auto it = item.find(key);
    return it == item.end() || it->is_null() ? std::string() : it->get<std::string>();
}

bool lies_within(const fs::path& path, const fs::path& root) {
    const fs::path resolved = fs::weakly_canonical(path);
    auto [left, right] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return left == root.end();
}

// A game folder with a link that stays inside and one that leads out.
struct Layout {
    fuzz::Scratch scratch{"pack_meta"};
    fs::path game;

    Layout() {
        const fs::path root = fs::canonical(scratch.fresh());
        game = root / "game";
        fs::create_directories(game / "mods");
        fs::create_directories(root / "outside");
        fs::create_directory_symlink("mods", game / "inside_link");
        fs::create_directory_symlink("../outside", game / "outside_link");
    }
};

void check_entries(const Json& document, const PackMeta& meta) {
    const auto files = document.find("files");
    const size_t listed = files == document.end() || files->is_null() ? 0 : files->size();
    fuzz::check(meta.files.size() == listed, "files lost or added");
    for (size_t i = 0; i < listed; ++i) {
        const Json& item = (*files)[i];
        const PackFileEntry& entry = meta.files[i];
        fuzz::check(entry.path == listed_text(item, "path") && entry.url == listed_text(item, "url") &&
                        entry.sha256 == listed_text(item, "sha256"),
                    "an entry's text differs from the document", item.dump());
        const auto size = item.find("size");
        const bool has_size = size != item.end() && size->is_number_unsigned();
        fuzz::check(entry.size == (has_size ? size->get<std::uint64_t>() : 0), "size hint differs");

        if (auto fingerprint = PackFileFingerprint::from_json(item))
            fuzz::check(PackFileFingerprint::from_json(fingerprint->to_json()) == fingerprint,
                        "fingerprint round trip");
    }
}

void check_confined(const PackMeta& meta) {
    static Layout layout;
    ConfinedRoot root(layout.game);
    for (const PackFileEntry& entry : meta.files) {
        try {
            const fs::path target = pack_path(root, entry.path);
            fuzz::check(lies_within(target, root.root()), "a pack path escapes the game folder", entry.path);
        } catch (const UserError&) {
            // refused: what an escaping path must get
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::check_depth_rule(fuzz::text_of(data, size));
    const Json document = parse_json_limited(fuzz::text_of(data, size));
    if (document.is_discarded())
        return 0;  // the fetch itself refuses a body that isn't JSON
    PackMeta meta;
    try {
        meta = parse_pack_meta(document);
    } catch (const UserError& error) {
        fuzz::check(error.kind() == ErrorKind::integrity, "unusable metadata is not an integrity failure");
        return 0;
    }
    fuzz::check(document.is_object(), "a document that isn't an object was accepted");
    fuzz::check(meta.version == document.value("version", Json()), "version differs");
    const auto bootstrap = document.find("bootstrap");
    const bool has_bootstrap = bootstrap != document.end() && bootstrap->is_object() && !bootstrap->empty();
    fuzz::check(meta.bootstrap.has_value() == has_bootstrap, "bootstrap presence differs");
    if (has_bootstrap)
        fuzz::check(meta.bootstrap->url == listed_text(*bootstrap, "url") &&
                        meta.bootstrap->sha256 == listed_text(*bootstrap, "sha256"),
                    "bootstrap text differs");
    check_entries(document, meta);
    check_confined(meta);
    return 0;
}
