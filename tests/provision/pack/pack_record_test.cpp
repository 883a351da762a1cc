#include "provision/pack/pack_record.h"

#include <gtest/gtest.h>

#include "core/json_file.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

const std::string DIGEST(64, 'a');
const std::string OTHER(64, 'B');

std::string entry(const std::string& digest, long long size, long long mtime) {
    return R"({"sha256": ")" + digest + R"(", "size": )" + std::to_string(size) + R"(, "mtime_ns": )" +
           std::to_string(mtime) + "}";
}

// What the whole object says: the fingerprints of "files", in order, a repeated key taking
// its later value in its first place.
std::vector<FingerprintMap::Item> expected_files(const Json& document) {
    std::vector<FingerprintMap::Item> items;
    if (auto files = document.find("files"); files != document.end() && files->is_object())
        for (const auto& [path, value] : files->items())
            if (auto fingerprint = PackFileFingerprint::from_json(value))
                items.emplace_back(path, *fingerprint);
    return items;
}

// Read in one pass, a record says what the whole JSON object says, whatever its shape ("files"
// with its usable fingerprints only), and writes it as the library would dump that object.
TEST(PackRecordLoad, ReadsWhatTheWholeObjectSays) {
    const std::string good = entry(DIGEST, 5, 7);
    const std::string texts[] = {
        R"({"version": "v1", "bootstrap": 3, "files": {"mods/a.jar": )" + good + R"(, "b.txt": )" +
            entry(OTHER, 1, 2) + "}}",
        // a repeated path: the later value in the first place, or no fingerprint when unusable
        R"({"files": {"a": )" + good + R"(, "b": )" + good + R"(, "a": )" + entry(OTHER, 9, 9) + "}}",
        R"({"files": {"a": )" + good + R"(, "b": )" + good + R"(, "a": 5}})",
        R"({"files": {"a": )" + good + R"(, "a": {"sha256": "x"}, "b": )" + good + "}}",
        // fields of the wrong kind, missing, nested or repeated; members the launcher doesn't know
        R"({"files": {"f": {"sha256": 5, "size": 1, "mtime_ns": 2}, "s": {"sha256": ")" + DIGEST +
            R"(", "size": 1.5, "mtime_ns": 2}, "m": {"sha256": ")" + DIGEST +
            R"(", "size": 1}, "n": {"sha256": {"x": [1]}, "size": 1, "mtime_ns": 2}, "r": {"sha256": [], "sha256": ")" +
            DIGEST +
            R"(", "size": 3, "mtime_ns": 4, "note": {"deep": [{"size": "x"}]}}, "arr": [1, 2], "u": {"sha256": ")" +
            DIGEST + R"(", "size": 18446744073709551615, "mtime_ns": -4}}})",
        // "files" twice: the later one counts, whatever it is
        R"({"files": {"a": )" + good + R"(}, "version": {"v": [1, {"w": null}]}, "files": []})",
        R"({"files": [{"a": )" + good + R"(}], "files": {"b": )" + good + "}}",
        R"({"version": 1, "version": [true, "x"], "bootstrap": null, "other": {"files": {"c": )" + good +
            "}}}",
        // what the writer must spell as the library does: escapes, empty and nested containers
        R"({"mine": {"deep": [[], {}, [1, {"x": "é
"q""}]], "e": {}}, "files": {"моды/ü.jar": )" +
            good + R"(, "tab	name": )" + good + R"(}, "n": -1.5e3, "u": 18446744073709551615})",
        R"({"files": {}, "version": ""})",
        // no record at all
        R"([{"files": {}}])",
        R"({"files": {"a": )" + good + "}} trailing",
        R"({"files": )",
        "",
        "7",
    };
    test::TempDir dir;
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        test::write_text(dir / PACK_RECORD_NAME, text);
        const PackRecord record = PackRecord::load(dir.path());
        Json document = Json::parse(text, nullptr, false);
        if (document.is_discarded() || !document.is_object())
            document = Json::object();
        const auto expected = expected_files(document);
        if (document.contains("files")) {
            FingerprintMap usable;
            for (const auto& [path, fingerprint] : expected)
                usable.set(path, fingerprint);
            document["files"] = usable.to_json();
        }
        EXPECT_EQ(record.json(), document);
        EXPECT_EQ(record.text(), dump_launcher_json(document));
        EXPECT_EQ(record.version(), document.value("version", Json()));
        EXPECT_EQ(record.bootstrap(), document.value("bootstrap", Json()));
        EXPECT_EQ(record.files().items(), expected);
        for (const auto& [path, fingerprint] : expected)
            EXPECT_EQ(record.fingerprint(path) ? *record.fingerprint(path) : PackFileFingerprint{},
                      fingerprint);
    }
}

// Changes go into the whole object, members the launcher doesn't know included; a record saved
// unchanged is left as it is.
TEST(PackRecordLoad, ChangesKeepUnknownMembersAndAnUnchangedRecordIsNotRewritten) {
    test::TempDir dir;
    const fs::path file = dir / PACK_RECORD_NAME;
    test::write_text(file,
                     R"({"mine": [1, 2], "version": "v1", "files": {"a": )" + entry(DIGEST, 5, 7) + "}}");
    PackRecord record = PackRecord::load(dir.path());
    record.set_version("v2");
    FingerprintMap files;
    files.set("b", {OTHER, 1, 2});
    record.set_files(std::move(files));
    record.save(dir.path());

    const PackRecord again = PackRecord::load(dir.path());
    EXPECT_EQ(again.json()["mine"], Json::parse("[1, 2]"));
    EXPECT_EQ(again.version(), "v2");
    EXPECT_EQ(again.fingerprint("a"), nullptr);
    ASSERT_NE(again.fingerprint("b"), nullptr);
    EXPECT_EQ(again.fingerprint("b")->size, 1);
    EXPECT_EQ(*read_file_bytes(file), dump_launcher_json(again.json()));

    const auto old_time = fs::last_write_time(file) - std::chrono::hours(1);
    fs::last_write_time(file, old_time);
    again.save(dir.path());
    EXPECT_EQ(fs::last_write_time(file), old_time);
}

}  // namespace
}  // namespace quillmar
