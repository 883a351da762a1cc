#include "launch/progress_line.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "core/byte_text.h"
#include "provision/pack/pack_downloads.h"
#include "support/fake_clock.h"

namespace quillmar {
namespace {

using Unit = StepProgress::Unit;
using std::chrono::milliseconds;

// The empty caption leaves the words to the last status; a report with a caption shows its own
// words instead.
StepProgress step(Unit unit, std::uint64_t done, std::uint64_t total) {
    return {unit, done, total, {}};
}

TEST(ProgressFigures, WhatIsKnownIsShownInTheStepsUnit) {
    struct Case {
        StepProgress step;
        std::optional<double> speed;
        const char* text;
    };
    const Case cases[] = {
        {step(Unit::bytes, 312 * MIB, 1024 * MIB), 14.2 * MIB, "312/1024 МБ · 14.2 МБ/с · ещё ~50 с"},
        {step(Unit::bytes, 312 * MIB, 1024 * MIB), std::nullopt, "312/1024 МБ"},
        {step(Unit::bytes, 0, 1024 * MIB), 2.0 * MIB, "0/1024 МБ · 2.0 МБ/с · ещё ~9 мин"},
        {step(Unit::bytes, MIB / 2, 3 * MIB), std::nullopt, "0.5/3.0 МБ"},
        {step(Unit::bytes, 3 * MIB, 3 * MIB), 1.0 * MIB, "3.0/3.0 МБ · 1.0 МБ/с"},
        {step(Unit::bytes, 4 * MIB, 3 * MIB), std::nullopt, "3.0/3.0 МБ"},  // unlisted bytes past the total
        {step(Unit::bytes, 5 * MIB, 0), 1.0 * MIB, "5.0 МБ · 1.0 МБ/с"},
        // A crawl is told in КБ/с rather than as "0.0 МБ/с", down to the first КБ.
        {step(Unit::bytes, 5 * MIB, 0), 0.06 * MIB, "5.0 МБ · 0.1 МБ/с"},
        {step(Unit::bytes, 5 * MIB, 0), 0.05 * MIB, "5.0 МБ · 51 КБ/с"},
        {step(Unit::bytes, 5 * MIB, 0), 12.0 * KIB, "5.0 МБ · 12 КБ/с"},
        {step(Unit::bytes, 5 * MIB, 0), 300.0, "5.0 МБ · < 1 КБ/с"},
        {step(Unit::bytes, 0, 0), std::nullopt, ""},
        {step(Unit::files, 12, 1000), std::nullopt, "файлов: 12 из 1000"},
        {step(Unit::files, 3, 0), std::nullopt, ""},
        {step(Unit::steps, 0, 7), std::nullopt, "шаг 1 из 7"},
        {step(Unit::steps, 6, 7), std::nullopt, "шаг 7 из 7"},
        {step(Unit::steps, 7, 7), std::nullopt, "шаг 7 из 7"},
        {step(Unit::steps, 0, 0), std::nullopt, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progress_figures(c.step, c.speed), c.text);
}

// What one provider sends, in order, and what the line shows after each message.
struct Status {
    const char* text;
};
// One message and the view expected right after it. An empty bar means that none may be shown,
// which is what each status row expects, since a new status takes the old bar away.
struct Shown {
    std::variant<Status, StepProgress> message;
    milliseconds after;  // since the previous message
    const char* text;
    std::optional<ProgressView::Bar> bar;
};
struct Provider {
    const char* name;
    std::vector<Shown> sequence;
};

ProgressView::Bar bar(std::uint64_t value, std::uint64_t maximum) {
    return {value, maximum};
}

// With a total of 0 the size counts as unknown; the tables here give a real total so that a bar
// can be drawn.
StepProgress bytes(std::uint64_t done, std::uint64_t total, std::string_view caption = {}) {
    return {Unit::bytes, done, total, caption};
}

// The Java figures by hand: at the second report half a second has passed since the first, too
// little for a speed. At the third, 4 MiB in 2 s gives 2.0, and the remaining 185.75 MiB take
// about 93 s, shown as 2 minutes. At the last, the first report is 4 s old and no longer counts;
// the base is the second one, so 188 MiB in 3.5 s gives 53.7.
const std::vector<Provider>& providers() {
    // In the pack rows 1.5 MiB after exactly one second is already enough for a speed, and 3 MiB
    // after 1.5 s gives 2.0. The switch from bytes to files drops the speed, and file counts show
    // none even after 3 s. In the library rows 400.3 MiB remain at 12.0 per second, about 33 s.
    static const std::vector<Provider> table{
        // The status says what runs and never carries figures of its own; the bar stays through
        // the whole download, and the speed shows once there is a second to measure.
        {"Java",
         {
             {Status{"Проверяем Java 17…"}, milliseconds(0), "Проверяем Java 17…", std::nullopt},
             {Status{"Скачиваем Java 17…"}, milliseconds(300), "Скачиваем Java 17…", std::nullopt},
             {bytes(MIB / 4, 190 * MIB), milliseconds(100), "Скачиваем Java 17… 0/190 МБ",
              bar(MIB / 4, 190 * MIB)},
             {bytes(2 * MIB, 190 * MIB), milliseconds(500), "Скачиваем Java 17… 2/190 МБ",
              bar(2 * MIB, 190 * MIB)},
             {bytes(4 * MIB + MIB / 4, 190 * MIB), milliseconds(1500),
              "Скачиваем Java 17… 4/190 МБ · 2.0 МБ/с · ещё ~2 мин", bar(4 * MIB + MIB / 4, 190 * MIB)},
             {bytes(190 * MIB, 190 * MIB), milliseconds(2000), "Скачиваем Java 17… 190/190 МБ · 53.7 МБ/с",
              bar(190 * MIB, 190 * MIB)},
             {Status{"Устанавливаем Java 17…"}, milliseconds(10), "Устанавливаем Java 17…", std::nullopt},
         }},
        // The sync posts no status: its reports bring their own words. The archive is counted in
        // bytes, the files in files when the list gives no sizes.
        {"pack",
         {
             {Status{"Проверяем обновления сборки…"}, milliseconds(0), "Проверяем обновления сборки…",
              std::nullopt},
             {bytes(0, 3 * MIB, PACK_DOWNLOAD_CAPTION), milliseconds(200), "Скачиваем сборку… 0.0/3.0 МБ",
              bar(0, 3 * MIB)},
             {bytes(3 * MIB / 2, 3 * MIB, PACK_DOWNLOAD_CAPTION), milliseconds(1000),
              "Скачиваем сборку… 1.5/3.0 МБ · 1.5 МБ/с · ещё ~1 с", bar(3 * MIB / 2, 3 * MIB)},
             {bytes(3 * MIB, 3 * MIB, PACK_DOWNLOAD_CAPTION), milliseconds(500),
              "Скачиваем сборку… 3.0/3.0 МБ · 2.0 МБ/с", bar(3 * MIB, 3 * MIB)},
             {StepProgress{Unit::files, 0, 40, PACK_DOWNLOAD_CAPTION}, milliseconds(10),
              "Скачиваем сборку… файлов: 0 из 40", bar(0, 40)},
             {StepProgress{Unit::files, 39, 40, PACK_DOWNLOAD_CAPTION}, milliseconds(3000),
              "Скачиваем сборку… файлов: 39 из 40", bar(39, 40)},
             {Status{"Готовим Forge…"}, milliseconds(10), "Готовим Forge…", std::nullopt},
         }},
        // Each batch of the game library says what it fetches; its size is the line's figure,
        // with the same point and rounding as everywhere.
        {"game library",
         {
             {Status{"Minecraft 1.20.1: проверяем файлы…"}, milliseconds(0),
              "Minecraft 1.20.1: проверяем файлы…", std::nullopt},
             {Status{"Minecraft 1.20.1: загружаем файлы…"}, milliseconds(700),
              "Minecraft 1.20.1: загружаем файлы…", std::nullopt},
             {bytes(0, 412 * MIB + 3 * MIB / 10), milliseconds(0),
              "Minecraft 1.20.1: загружаем файлы… 0/412 МБ", bar(0, 412 * MIB + 3 * MIB / 10)},
             {bytes(12 * MIB, 412 * MIB + 3 * MIB / 10), milliseconds(1000),
              "Minecraft 1.20.1: загружаем файлы… 12/412 МБ · 12.0 МБ/с · ещё ~33 с",
              bar(12 * MIB, 412 * MIB + 3 * MIB / 10)},
             {Status{"Minecraft 1.20.1: все файлы на месте"}, milliseconds(10),
              "Minecraft 1.20.1: все файлы на месте", std::nullopt},
         }},
        // Forge's processors count steps: no bytes, no speed.
        {"Forge",
         {
             {Status{"Forge 1.20.1-47.4.20: выполняем net.minecraftforge.jarsplitter.ConsoleTool…"},
              milliseconds(0), "Forge 1.20.1-47.4.20: выполняем net.minecraftforge.jarsplitter.ConsoleTool…",
              std::nullopt},
             {step(Unit::steps, 0, 7), milliseconds(0),
              "Forge 1.20.1-47.4.20: выполняем net.minecraftforge.jarsplitter.ConsoleTool… шаг 1 из 7",
              bar(0, 7)},
             {Status{"Forge 1.20.1-47.4.20: пропускаем выполненное…"}, milliseconds(1500),
              "Forge 1.20.1-47.4.20: пропускаем выполненное…", std::nullopt},
             {step(Unit::steps, 1, 7), milliseconds(0),
              "Forge 1.20.1-47.4.20: пропускаем выполненное… шаг 2 из 7", bar(1, 7)},
             {step(Unit::steps, 7, 7), milliseconds(4000),
              "Forge 1.20.1-47.4.20: пропускаем выполненное… шаг 7 из 7", bar(7, 7)},
             {Status{"Forge 1.20.1-47.4.20 установлен"}, milliseconds(10), "Forge 1.20.1-47.4.20 установлен",
              std::nullopt},
         }},
    };
    return table;
}

TEST(ProgressLine, EachProvidersSequenceReadsFigureByFigure) {
    for (const Provider& provider : providers()) {
        test::FakeClock clock;
        ProgressLine line(clock);
        // Taken before any message, so that the first one must raise the revision too.
        std::uint64_t revision = line.view().revision;
        for (size_t i = 0; i < provider.sequence.size(); ++i) {
            const Shown& shown = provider.sequence[i];
            SCOPED_TRACE(std::string(provider.name) + ", message " + std::to_string(i + 1));
            clock.advance(shown.after);
            // Both kinds of message go to the same line object in the order listed, so each row
            // also depends on what the earlier rows left behind.
            if (const auto* status = std::get_if<Status>(&shown.message))
                line.set_status(status->text, Tone::ok);
            else
                line.progress(std::get<StepProgress>(shown.message));
            const ProgressView view = line.view();
            EXPECT_EQ(view.text, shown.text);
            EXPECT_EQ(view.tone, Tone::ok);
            // A mismatch ends the whole test, the later providers included; going on would
            // dereference an empty expected bar.
            ASSERT_EQ(view.bar.has_value(), shown.bar.has_value());
            if (view.bar) {
                EXPECT_EQ(view.bar->value, shown.bar->value);
                EXPECT_EQ(view.bar->maximum, shown.bar->maximum);
            }
            // The revision has to grow with each message, even when the clock stood still between
            // a status and the report after it.
            EXPECT_GT(view.revision, revision);
            revision = view.revision;
        }
    }
}

// Guards against averaging over the whole download: 55 MiB in 10 s would read 5.5, while the last
// five seconds ran at 10.
TEST(ProgressLine, SpeedFollowsTheLastSecondsNotTheWholeDownload) {
    test::FakeClock clock;
    ProgressLine line(clock);
    line.set_status("Скачиваем Java 17…", Tone::ok);
    std::uint64_t done = 0;
    for (int second = 0; second <= 10; ++second) {
        // The count is reported before it grows, so second 5 reports 5 MiB and second 10 reports
        // 55.
        line.progress(bytes(done, 400 * MIB));
        done += (second < 5 ? 1 : 10) * MIB;  // slow at first, then fast
        // The clock moves once more after the last report, yet the speed expected below is still
        // 10.0: it is measured between reports and does not sink while the line is merely looked
        // at.
        clock.advance(std::chrono::seconds(1));
    }
    // From 5 MiB at second 5 to 55 at second 10 makes 10.0 per second. The remaining 345 MiB need
    // 34.5 s, shown as 35.
    EXPECT_EQ(line.view().text, "Скачиваем Java 17… 55/400 МБ · 10.0 МБ/с · ещё ~35 с");
}

// A new run of the step (another batch, another unit, a count that starts over) is not measured
// against the bytes of the one before.
TEST(ProgressLine, ANewRunStartsItsSpeedAfresh) {
    // Each entry differs from the first run in one respect that must be enough to restart the
    // measurement. In the last two the count keeps growing, from 20 to 30 MiB, so a line that
    // watched for a falling count alone would go on showing a speed.
    const StepProgress second_runs[] = {
        bytes(MIB, 50 * MIB),                              // the count starts over
        bytes(30 * MIB, 60 * MIB),                         // another total
        bytes(30 * MIB, 50 * MIB, PACK_DOWNLOAD_CAPTION),  // another provider's words
    };
    // A new line and clock for each entry, so that every second run follows the same first run of
    // 20 MiB in 2 s.
    for (const StepProgress& next : second_runs) {
        test::FakeClock clock;
        ProgressLine line(clock);
        line.set_status("Скачиваем Java 17…", Tone::ok);
        line.progress(bytes(0, 50 * MIB));
        clock.advance(std::chrono::seconds(2));
        line.progress(bytes(20 * MIB, 50 * MIB));
        // Makes sure a speed was there to lose; without this the final check would also pass on a
        // line that shows no speed at all.
        ASSERT_NE(line.view().text.find("10.0 МБ/с"), std::string::npos) << line.view().text;
        clock.advance(std::chrono::seconds(2));
        line.progress(next);
        // One report is no basis for a speed, so the new run starts with its sizes alone.
        EXPECT_EQ(line.view().text.find("МБ/с"), std::string::npos) << line.view().text;
    }
}

}  // namespace
}  // namespace quillmar
