#include "launch/play_space.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/user_error.h"

namespace quillmar {
namespace {

constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

TEST(SpaceFigure, WholeMegabytesBelowAGigabyteThenGigabytesWithOneDecimal) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 МБ"},
        {MIB / 2 - 1, "0 МБ"},
        {300 * MIB + MIB / 2 + 1, "301 МБ"},
        {GIB - 1, "1024 МБ"},
        {GIB, "1.0 ГБ"},
        {GIB * 5 / 2, "2.5 ГБ"},
        {120 * GIB + GIB / 2, "120.5 ГБ"},
        {MAX, "17179869184.0 ГБ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(space_figure(c.bytes), c.text) << c.bytes;
}

TEST(RequireSpace, RefusesNamingBothFiguresOnlyWhenTheNeedIsMoreThanWhatIsFree) {
    const SpaceNeed need{.java = 100 * MIB, .pack = 2 * GIB, .game = 300 * MIB};
    EXPECT_EQ(need.total(), 100 * MIB + 2 * GIB + 300 * MIB + SPACE_MARGIN);
    EXPECT_NO_THROW(require_space(need, need.total()));
    EXPECT_NO_THROW(require_space(need, std::nullopt)) << "what the system can't tell doesn't stop a play";
    try {
        require_space(need, GIB + GIB / 4);
        ADD_FAILURE() << "no refusal";
    } catch (const UserError& refusal) {
        EXPECT_STREQ(
            refusal.what(),
            "Не хватает места на диске: нужно 2.6 ГБ, свободно 1.2 ГБ. Освободи место и попробуй снова.");
        EXPECT_EQ(refusal.kind(), ErrorKind::disk);
    }
    EXPECT_THROW(require_space(need, need.total() - 1), UserError);

    const SpaceNeed absurd{.java = MAX, .pack = MAX, .game = 1};
    EXPECT_EQ(absurd.total(), MAX) << "sticks at the top";
    EXPECT_THROW(require_space(absurd, MAX - 1), UserError);
}

}  // namespace
}  // namespace quillmar
