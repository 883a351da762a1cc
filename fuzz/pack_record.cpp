// ".quillmar_pack.json" as left in the game folder: loading never fails, the usable
// fingerprints are exactly those of "files", and a saved record loads back the same and is then
// left alone.
#include "provision/pack/pack_record.h"
#include "core/json_file.h"
#include "core/json_input.h"
#include "support/fuzz_support.h"

using namespace quillmar;
namespace fs = std::filesystem;

namespace {

// Every key of "files" has the fingerprint its (last) value reads as, and nothing else has one.
void check_fingerprints(const PackRecord& record) {
    // json() gives a copy: its iterators must come from one value.
    const Json json = record.json();
    const auto files = json.find("files");
    if (files == json.end() || !files->is_object())
        return;
    for (const auto& [path, value] : files->items()) {
        const auto expected = PackFileFingerprint::from_json(value);
        const PackFileFingerprint* found = record.fingerprint(path);
        fuzz::check(expected.has_value() == (found != nullptr) && (!found || *found == *expected),
                    "fingerprint differs from its JSON", path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Scratch scratch("pack_record");
    const fs::path game = scratch.fresh();
    const fs::path file = game / PACK_RECORD_NAME;
    fuzz::write_bytes(file, fuzz::text_of(data, size));

    fuzz::check_depth_rule(fuzz::text_of(data, size));
    const PackRecord first = PackRecord::load(game);
    fuzz::check(first.json().is_object(), "record is not an object");
    fuzz::check(fuzz::json_depth(first.json()) <= JSON_DEPTH_LIMIT, "the record nests past the limit");
    check_fingerprints(first);
    first.save(game);
    const std::string saved = fuzz::read_bytes(file);
    fuzz::check(saved == dump_launcher_json(first.json()), "the file doesn't hold the record");

    PackRecord second = PackRecord::load(game);
    fuzz::check(second.json() == first.json(), "record changed over a save and load", saved);
    check_fingerprints(second);
    second.save(game);
    fuzz::check(fuzz::read_bytes(file) == saved, "an unchanged record was rewritten");

    // Replacing the files with the usable fingerprints keeps every one of them.
    FingerprintMap usable;
    const Json first_json = first.json();
    if (const auto files = first_json.find("files"); files != first_json.end() && files->is_object())
        for (const auto& [path, value] : files->items())
            if (const PackFileFingerprint* fingerprint = first.fingerprint(path))
                usable.set(path, *fingerprint);
    second.set_files(std::move(usable));
    check_fingerprints(second);
    second.save(game);
    const PackRecord third = PackRecord::load(game);
    fuzz::check(third.json() == second.json(), "rewritten files didn't load back");
    return 0;
}
