#include <gtest/gtest.h>

#include "net/url_rules.h"
#include "provision/pack/pack_meta.h"

namespace quillmar {
namespace {

const std::string DIGEST(64, 'a');

TEST(PackMetaTest, ReadsTheDocumentAndItsOptionalParts) {
    const Json document = Json::parse(R"({
        "version": "2024.11.3", "minecraft": "1.20.1",
        "bootstrap": {"version": 7, "url": "/downloads/b.zip", "sha256": "AB", "size": 12},
        "files": [{"path": "mods/a.jar", "url": "files/a.jar", "sha256": "Cd", "size": 5},
                  {"path": "config/b.toml", "sha256": null}]})");
    const PackMeta meta = parse_pack_meta(document);
    EXPECT_EQ(meta.version, "2024.11.3");
    ASSERT_TRUE(meta.bootstrap);
    EXPECT_EQ(meta.bootstrap->version, 7);
    EXPECT_EQ(meta.bootstrap->url, "/downloads/b.zip");
    EXPECT_EQ(meta.bootstrap->sha256, "AB");
    EXPECT_EQ(meta.bootstrap->size, 12u);
    ASSERT_EQ(meta.files.size(), 2u);
    EXPECT_EQ(meta.files[0].path, "mods/a.jar");
    EXPECT_EQ(meta.files[0].url, "files/a.jar");
    EXPECT_EQ(meta.files[0].sha256, "Cd");
    EXPECT_EQ(meta.files[0].size, 5u);
    EXPECT_EQ(meta.files[1].url, "");
    EXPECT_EQ(meta.files[1].sha256, "");

    for (const char* empty : {R"({})", R"({"bootstrap": null, "files": null})", R"({"bootstrap": {}})"}) {
        const PackMeta none = parse_pack_meta(Json::parse(empty));
        EXPECT_TRUE(none.version.is_null()) << empty;
        EXPECT_FALSE(none.bootstrap) << empty;
        EXPECT_TRUE(none.files.empty()) << empty;
    }
}

TEST(PackMetaTest, RefusesDocumentsItCannotReadNamingTheField) {
    const std::pair<const char*, const char*> cases[] = {
        {R"([1, 2])", "ответ не JSON-объект"},
        {R"({"files": {"path": "a"}})", "files не массив"},
        {R"({"files": [{"path": "a"}, "b"]})", "files[1] не объект"},
        {R"({"files": [{"path": 5}]})", "files[0].path не строка"},
        {R"({"files": [{"path": "a", "sha256": ["x"]}]})", "files[0].sha256 не строка"},
        {R"({"bootstrap": "zip"})", "bootstrap не объект"},
        {R"({"bootstrap": {"url": 1}})", "bootstrap.url не строка"},
    };
    for (const auto& [text, detail] : cases) {
        try {
            parse_pack_meta(Json::parse(text));
            ADD_FAILURE() << text << " was accepted";
        } catch (const UserError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("Описание сборки повреждено: ") + detail + ".");
        }
    }
}

TEST(PackMetaTest, FingerprintsReadOnlyWhenComplete) {
    const PackFileFingerprint fingerprint{DIGEST, 10, 1700000000123456789};
    EXPECT_EQ(PackFileFingerprint::from_json(fingerprint.to_json()), fingerprint);
    for (const char* bad : {R"("x")", R"({"sha256": "a", "size": "10", "mtime_ns": 1})",
                            R"({"sha256": "a", "size": 10})", R"({"sha256": 1, "size": 1, "mtime_ns": 1})"})
        EXPECT_FALSE(PackFileFingerprint::from_json(Json::parse(bad))) << bad;
}

TEST(PackMetaTest, WellFormedDigests) {
    const std::pair<std::string, bool> cases[] = {
        {DIGEST, true},
        {"  " + std::string(64, 'F') + "\n", true},
        {"0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef", true},
        {std::string(63, 'a'), false},
        {std::string(65, 'a'), false},
        {std::string(63, 'a') + "g", false},
        {"", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(is_valid_sha256(text), valid) << "'" << text << "'";
}

TEST(LauncherUrlTest, OnlyTheApiOriginOverHttpsIsAccepted) {
    const std::string base = "https://api.quillmar.test:8443";
    const std::pair<const char*, const char*> cases[] = {
        {"files/mods/a.jar", "https://api.quillmar.test:8443/files/mods/a.jar"},
        {"/downloads/files/a b.jar", "https://api.quillmar.test:8443/downloads/files/a%20b.jar"},
        {"  https://API.Quillmar.TEST:8443/x.jar\t", "https://API.Quillmar.TEST:8443/x.jar"},
        {"../../escape.jar",
         "https://api.quillmar.test:8443/escape.jar"},  // a path can't climb above the root
        {"http://api.quillmar.test:8443/x.jar", ""},
        {"https://cdn.example.net/x.jar", ""},
        {"//cdn.example.net/x.jar", ""},
        {"https://api.quillmar.test/x.jar", ""},  // another port
        {"https://user@api.quillmar.test:8443/x.jar", ""},
        {"https://api.quillmar.test:8443.evil.net/x.jar", ""},
        {"https:/evil.net/x.jar", ""},
        {"ftp://api.quillmar.test:8443/x.jar", ""},
        {"javascript:alert(1)", ""},
        {"   ", ""},
        {"", ""},
    };
    const LauncherUrls urls(base);  // the base read once, for a pack's many files
    for (const auto& [reference, expected] : cases) {
        EXPECT_EQ(resolve_launcher_url(reference, base), expected) << reference;
        EXPECT_EQ(urls.resolve(reference), expected) << reference;
    }
    EXPECT_EQ(resolve_launcher_url("a.jar", "http://plain.example"), "")
        << "a plain-http API gives no download URL";
    EXPECT_EQ(LauncherUrls("not a base").resolve("a.jar"), "");
}

}  // namespace
}  // namespace quillmar
