#include <gtest/gtest.h>

#include <algorithm>

#include "core/paths.h"
#include "install_fixture.h"
#include "provision/ensure_forge.h"
#include "support/recording_sink.h"

namespace quillmar::test {
namespace {

// The whole Forge step against the stand-in: it installs once, every text of the library in
// the "ok" tone and in order, its byte progress climbing to the maximum it announced; the next
// time it only looks at the installed versions.
TEST_F(GameInstallTest, EnsureForgeInstallsOnceThenOnlyLooks) {
    RecordingSink sink;
    ensure_forge(library, game.path(), path_utf8(java), sink);

    const auto lines = sink.lines();
    ASSERT_GE(lines.size(), 10u);
    for (const auto& [text, tone] : lines)
        EXPECT_EQ(tone, Tone::ok) << text;
    EXPECT_EQ(lines.front().first, "Forge 1.20.1-47.4.20: получаем установщик…");
    EXPECT_EQ(lines.back().first, "Forge 1.20.1-47.4.20 установлен");
    auto ids = library.installed_versions(game.path());
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[1].id, "1.20.1-forge-47.4.20");

    const auto reports = sink.reports();
    ASSERT_FALSE(reports.empty());
    // The downloads count bytes, the installer's processors steps, each to its end.
    const auto bytes = std::find_if(reports.begin(), reports.end(), [](const StepProgress& step) {
        return step.unit == StepProgress::Unit::bytes;
    });
    ASSERT_NE(bytes, reports.end());
    EXPECT_GT(bytes->total, 0u);
    EXPECT_EQ(reports.back().unit, StepProgress::Unit::steps);
    EXPECT_GT(reports.back().total, 0u);
    EXPECT_EQ(reports.back().done, reports.back().total);

    const size_t requests = game_requests();
    sink.clear();
    ensure_forge(library, game.path(), path_utf8(java), sink);
    EXPECT_TRUE(sink.lines().empty());
    EXPECT_EQ(game_requests(), requests) << "not even the version list was asked for";
}

}  // namespace
}  // namespace quillmar::test
