#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "core/json_file.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(LauncherJson, IndentsByTwoEscapesNonAsciiAndEndsWithoutNewline) {
    Json value = {{"name", "Ёж"}, {"emoji", "\xF0\x9F\x98\x80"}, {"list", {1, 2}}, {"empty", Json::object()}};
    EXPECT_EQ(dump_launcher_json(value),
              "{\n"
              "  \"name\": \"\\u0401\\u0436\",\n"
              "  \"emoji\": \"\\ud83d\\ude00\",\n"
              "  \"list\": [\n"
              "    1,\n"
              "    2\n"
              "  ],\n"
              "  \"empty\": {}\n"
              "}");
}

TEST(AtomicWrite, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    TempDir dir;
    write_json_file(dir / "a.json", Json{{"v", 1}});
    write_json_file(dir / "a.json", Json{{"v", 2}});
    EXPECT_EQ(test::read_text(dir / "a.json"), "{\n  \"v\": 2\n}");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicWrite, AWriteThatFailsMidwayKeepsThePreviousFile) {
    TempDir dir;
    const fs::path target = dir / "state.json";
    test::write_text(target, "previous content");

    // A file-size limit makes the write fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    EXPECT_THROW(write_file_atomic(target, std::string(100000, 'x')), fs::filesystem_error);
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(test::read_text(target), "previous content");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReadJsonObject, RefusesWhatIsNotAUtf8JsonObject) {
    TempDir dir;
    const std::pair<std::string, bool> cases[] = {
        {"{\"a\": 1}", true}, {"\xEF\xBB\xBF{\"a\": 1}", true}, {"[1, 2]", false}, {"\"text\"", false},
        {"{\"a\": ", false},  {"{\"a\": \"\xC3\x28\"}", false}, {"", false},
    };
    for (const auto& [bytes, is_object] : cases) {
        test::write_text(dir / "f.json", bytes);
        EXPECT_EQ(read_json_object(dir / "f.json").has_value(), is_object) << bytes;
    }
    EXPECT_FALSE(read_json_object(dir / "missing.json"));
}

}  // namespace
}  // namespace quillmar
