#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/base64.h"
#include "core/hashing.h"
#include "core/utf8.h"
#include "core/uuid.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

TEST(Hashing, KnownDigestsAndFilesLargerThanOneBlock) {
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");

    test::TempDir dir;
    std::string content;
    for (int i = 0; content.size() < 2'500'000; ++i)
        content += std::to_string(i) + ",";
    test::write_text(dir / "big.bin", content);
    EXPECT_EQ(sha256_file(dir / "big.bin"), sha256_hex(content));
    EXPECT_EQ(sha1_file(dir / "big.bin"), sha1_hex(content));
    EXPECT_THROW(sha256_file(dir / "missing"), std::runtime_error);
}

// A resumed download hashes the bytes it kept, reads the digest, then goes on hashing.
TEST(Hashing, StreamGoesOnAfterItsDigestIsReadAndMatchesFiles) {
    for (auto algorithm : {DigestAlgorithm::sha1, DigestAlgorithm::sha256}) {
        DigestStream stream(algorithm);
        stream.update("ab");
        EXPECT_EQ(stream.hex(), digest_hex(algorithm, "ab"));
        stream.update("c");
        EXPECT_EQ(stream.hex(), digest_hex(algorithm, "abc"));
        stream.reset();
        EXPECT_EQ(stream.hex(), digest_hex(algorithm, ""));
    }

    test::TempDir dir;
    test::write_text(dir / "f", "abc");
    const Digest right = Digest::sha1(sha1_hex("abc"));
    EXPECT_TRUE(file_matches(dir / "f", right));
    EXPECT_TRUE(file_matches(dir / "f", right, 3));
    EXPECT_FALSE(file_matches(dir / "f", right, 4)) << "size";
    EXPECT_FALSE(file_matches(dir / "f", Digest::sha256(sha1_hex("abc")))) << "algorithm";
    EXPECT_FALSE(file_matches(dir / "f", Digest::sha1(std::string(40, 'A')))) << "not lower-case hex";
    EXPECT_FALSE(file_matches(dir / "missing", right));
    EXPECT_FALSE(file_matches(dir.path(), right)) << "a folder";
}

TEST(Uuid, RandomAreVersionFourAndDistinct) {
    const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string id = uuid4();
        EXPECT_TRUE(std::regex_match(id, v4)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(Uuid, NameBasedMatchesTheDnsNamespaceDefinition) {
    EXPECT_EQ(uuid5_dns("python.org"), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
}

TEST(Base64, RoundTripsAndRejectsMalformedText) {
    const std::pair<std::string, std::string> known[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff", 2), "AP8="}};
    for (const auto& [plain, encoded] : known) {
        EXPECT_EQ(base64_encode(plain), encoded);
        EXPECT_EQ(base64_decode(encoded), plain);
    }
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zm 9v", "=Zm9"})
        EXPECT_FALSE(base64_decode(bad)) << bad;
}

// Invisible format characters go; everything a reader sees stays, bad bytes included.
TEST(Utf8, FormatCharactersAreStrippedAndNothingElse) {
    const std::pair<std::string, std::string> cases[] = {
        {"mod \u202Eraj.dom", "mod raj.dom"},                        // right-to-left override
        {"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069a", "a"},  // embeddings, isolates
        {"\u200Eleft\u200F\u061C", "left"},                          // marks
        {"zero\u200Bwidth\u200C\u200D\u2060\uFEFF", "zerowidth"},    // zero-width, BOM
        {"soft\u00ADhyphen", "softhyphen"},
        {"tag\U000E0041\U000E007F", "tag"},
        {"Привет, \U0001F600 ж\tтаб", "Привет, \U0001F600 ж\tтаб"},  // seen text untouched
        {"bad \xFF byte \xE2\x80", "bad \xFF byte \xE2\x80"},        // not ours to mend here
        {"\u2028\u00A0", "\u2028\u00A0"},                            // separators are not Cf
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(strip_format_characters(text), expected) << text;
}

TEST(Utf8, AcceptsValidTextAndRejectsMalformedSequences) {
    EXPECT_TRUE(is_valid_utf8("plain ascii"));
    EXPECT_TRUE(is_valid_utf8("Ёж \xF0\x9F\x98\x80"));
    for (const char* bad : {"\xC3\x28", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"})
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
}

}  // namespace
}  // namespace quillmar
