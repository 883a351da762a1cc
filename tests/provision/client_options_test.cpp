/*
 * Tests how the game's options.txt and config/fml.toml are brought into shape before a launch. The
 * first tests feed text and OptionsMap values straight to the single steps: parsing, the resource
 * pack list, the defaults, the limits and the early window line. The ClientOptionsTest fixture
 * then runs ensure_client_options on a real folder, where a marker file decides whether the
 * defaults are applied again or only the limits. Its tests also fix the order of the writes,
 * marker before options, and the behaviour with unreadable files, links, permissions and failing
 * writes.
 */
#include "provision/client_options.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>

#include "core/paths.h"
#include "core/small_file.h"

#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<OptionsMap::Entry>;

const std::string SEED(CLIENT_DEFAULTS_SEED);
const std::string BOM = "\xEF\xBB\xBF";
// The compact form, without blanks between entries. A list with the same entries but other spacing
// is rewritten to this and counts as a change.
const std::string OUR_PACKS = R"(["vanilla","file/Quillmar-RU.zip"])";

// Every default in its order, then the launcher's pack list.
const std::string FRESH_OPTIONS =
    "lang:ru_ru\nrenderDistance:8\nsimulationDistance:6\nentityDistanceScaling:0.75\ngraphicsMode:0\n"
    "ao:true\nparticles:1\nmipmapLevels:2\nbiomeBlendRadius:2\nenableVsync:true\nmaxFps:60\n"
    "entityShadows:false\ncloudStatus:false\ngamma:0.5\nguiScale:2\nfullscreen:false\nautoJump:false\n"
    "bobView:true\ndarkMojangStudiosBackground:true\nnarrator:0\nprioritizeChunkUpdates:0\n"
    "resourcePacks:" +
    OUR_PACKS + "\n";

const std::string FRESH_FML_TOML =
    "earlyWindowHeight = 720\nearlyWindowWidth = 1280\nearlyWindowMaximized = false\n"
    "earlyWindowControl = true\nearlyWindowProvider = \"SimpleCustomEarlyLoading\"\n";

OptionsMap options_of(const Entries& entries) {
    OptionsMap options;
    for (const auto& [key, value] : entries)
        options.set(key, value);
    return options;
}

TEST(OptionsFile, LinesBecomeAnOrderedMap) {
    struct Case {
        const char* name;
        std::string text;
        Entries expected;
    };
    // Only the first colon splits a line, a lone carriage return ends one just as CRLF does, and
    // lines without a colon leave no entry. For a:1, b:2, a:3 the later a replaces the value but
    // keeps the first place, giving a=3 and then b=2.
    const Case cases[] = {
        {"plain", "a:1\nb:2\n", {{"a", "1"}, {"b", "2"}}},
        {"blank lines and lines without a colon", "\n\nversion 3465\na:1\n\n\nno colon", {{"a", "1"}}},
        {"every kind of line break",
         "a:1\r\nb:2\rc:3\n\nd:4",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
        {"first place, last value", "a:1\nb:2\na:3\n", {{"a", "3"}, {"b", "2"}}},
        {"value keeps its colons", "lastServer:mc.example:25565\n", {{"lastServer", "mc.example:25565"}}},
        {"empty key and value", ":x\ny:\n", {{"", "x"}, {"y", ""}}},
        {"byte order mark before the first key", BOM + "lang:en_us\n", {{"lang", "en_us"}}},
        {"byte order mark elsewhere stays", "a:1\n" + BOM + "b:2", {{"a", "1"}, {BOM + "b", "2"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_options(c.text).entries(), c.expected) << c.name;
    }
    // A round trip is not neutral: CRLF becomes LF and the blank line is gone. That is why a file
    // needing no change must not be written back.
    EXPECT_EQ(format_options(parse_options("b:2\r\na:x:y\n\n")), "b:2\na:x:y\n");
}

TEST(OptionsFile, ListValuesParseOnlyAsArrays) {
    struct Case {
        std::optional<std::string_view> value;
        std::vector<std::string> expected;
    };
    // Anything that is not a JSON array gives an empty list rather than an error. Elements that
    // are not strings are kept as their JSON text, so the number 1 becomes "1" and the inner list
    // becomes ["x"].
    const Case cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {" \t", {}},
        {"[vanilla", {}},
        {R"({"a":"b"})", {}},
        {R"("vanilla")", {}},
        {"[]", {}},
        {R"([ "vanilla", "file/Пак.zip" ])", {"vanilla", "file/Пак.zip"}},
        {R"([1,null,true,["x"]])", {"1", "null", "true", R"(["x"])"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_options_list(c.value), c.expected) << c.value.value_or("(absent)");
    }
}

TEST(OptionsFile, OurPackIsRecognisedHoweverSpelt) {
    // Case, the direction of slashes, subfolders and whatever follows RU make no difference. The
    // two words must be joined by a hyphen or an underscore, so the spelling with a blank is
    // someone else's pack.
    const std::pair<const char*, bool> cases[] = {
        {"file/Quillmar-RU.zip", true},  {"file/quillmar-ru.zip", true},
        {"FILE\\QUILLMAR-RU.ZIP", true}, {"file/packs/Quillmar-RU.zip", true},
        {"file/Quillmar_RU_v2", true},   {"vanilla", false},
        {"file/Other.zip", false},       {"file/Quillmar.zip", false},
        {"file/Quillmar RU.zip", false},
    };
    for (const auto& [entry, ours] : cases) {
        EXPECT_EQ(is_our_pack(entry), ours) << entry;
    }
}

TEST(OptionsFile, OurPackGoesLastAndLeavesTheIncompatibleList) {
    struct Case {
        Entries before;
        Entries after;
        bool changed;
    };
    // Other packs keep their order, vanilla is put in front when it is missing, and our pack ends
    // up last, once, in its standard spelling. An unreadable list is replaced whole. The
    // incompatible list is rewritten only when our pack is in it; otherwise even its odd spacing
    // stays, as the last case shows.
    const Case cases[] = {
        {{{"resourcePacks", R"(["vanilla","file/Other.zip","file/quillmar-ru.zip"])"}},
         {{"resourcePacks", R"(["vanilla","file/Other.zip","file/Quillmar-RU.zip"])"}},
         true},
        {{{"resourcePacks", R"(["file/Other.zip"])"}},
         {{"resourcePacks", R"(["vanilla","file/Other.zip","file/Quillmar-RU.zip"])"}},
         true},
        {{{"resourcePacks", R"(["file/Quillmar-RU.zip","vanilla"])"}}, {{"resourcePacks", OUR_PACKS}}, true},
        {{{"resourcePacks", R"(["file/Пак/a.zip"])"}},
         {{"resourcePacks", R"(["vanilla","file/Пак/a.zip","file/Quillmar-RU.zip"])"}},
         true},
        {{{"resourcePacks", "{\"broken\""}}, {{"resourcePacks", OUR_PACKS}}, true},
        {{{"lang", "ru_ru"}}, {{"lang", "ru_ru"}, {"resourcePacks", OUR_PACKS}}, true},
        {{{"resourcePacks", R"([ "vanilla", "file/Quillmar-RU.zip" ])"}},
         {{"resourcePacks", OUR_PACKS}},
         true},
        {{{"resourcePacks", OUR_PACKS}}, {{"resourcePacks", OUR_PACKS}}, false},
        {{{"resourcePacks", OUR_PACKS}, {"incompatibleResourcePacks", R"(["file/Quillmar-RU.zip"])"}},
         {{"resourcePacks", OUR_PACKS}, {"incompatibleResourcePacks", "[]"}},
         true},
        {{{"resourcePacks", OUR_PACKS}, {"incompatibleResourcePacks", R"([ "file/Old.zip" ])"}},
         {{"resourcePacks", OUR_PACKS}, {"incompatibleResourcePacks", R"([ "file/Old.zip" ])"}},
         false},
    };
    for (const Case& c : cases) {
        OptionsMap options = options_of(c.before);
        EXPECT_EQ(ensure_quillmar_ru_resource_pack(options), c.changed) << c.before.front().second;
        EXPECT_EQ(options.entries(), c.after) << c.before.front().second;
    }
}

TEST(OptionsDefaults, NewVersionOverwritesOnlyWhatItMust) {
    OptionsMap fresh;
    EXPECT_TRUE(apply_client_defaults(fresh, true));
    // The pack list is not among the defaults, so it is added by hand before comparing with the
    // complete file.
    EXPECT_EQ(format_options(fresh) + "resourcePacks:" + OUR_PACKS + "\n", FRESH_OPTIONS);

    // particles goes from 0 to 1 and renderDistance from 4 to 8, although 4 is below the cap,
    // while guiScale and ao keep the player's values.
    OptionsMap options =
        options_of({{"guiScale", "3"}, {"particles", "0"}, {"renderDistance", "4"}, {"ao", "false"}});
    EXPECT_TRUE(apply_client_defaults(options, false));
    EXPECT_EQ(*options.find("guiScale"), "3");
    EXPECT_EQ(*options.find("ao"), "false");
    EXPECT_EQ(*options.find("particles"), "1");
    EXPECT_EQ(*options.find("renderDistance"), "8");
    // Keys the player never had come after the player's, in the defaults' order.
    EXPECT_EQ(options.entries()[4], (OptionsMap::Entry{"lang", "ru_ru"}));
    // Together with the check of index 4, right after the player's four keys at 0 to 3, this fixes
    // both ends of the added block.
    EXPECT_EQ(options.entries().back(), (OptionsMap::Entry{"prioritizeChunkUpdates", "0"}));

    // Applying the defaults to their own result must report no change, or each launch would look
    // like an edit.
    OptionsMap applied = fresh;
    EXPECT_FALSE(apply_client_defaults(applied, false));
}

TEST(OptionsDefaults, EnglishBecomesRussianOtherLanguagesStay) {
    // The match is on four English codes in any case, not on the en_ prefix: en_nz stays as it is.
    // An empty value becomes Russian too.
    const std::pair<const char*, const char*> cases[] = {
        {"EN_US", "ru_ru"}, {"en_gb", "ru_ru"}, {"En_Au", "ru_ru"}, {"en_ca", "ru_ru"},
        {"", "ru_ru"},      {"de_de", "de_de"}, {"en_nz", "en_nz"}, {"ru_ru", "ru_ru"},
    };
    for (const auto& [lang, expected] : cases) {
        OptionsMap defaults = options_of({{"lang", lang}});
        apply_client_defaults(defaults, false);
        EXPECT_EQ(*defaults.find("lang"), expected) << lang;
        // A second map, because the first already holds the corrected language and would hide a
        // fault in the limits.
        OptionsMap limits = options_of({{"lang", lang}});
        enforce_client_limits(limits);
        EXPECT_EQ(*limits.find("lang"), expected) << lang;
    }
}

TEST(OptionsLimits, DistancesAreCappedByTheirWholePart) {
    struct Case {
        const char* key;
        std::optional<std::string> value;
        std::optional<std::string> expected;
    };
    // The whole part decides, and a value within the cap keeps its own text. 8.9 has the whole
    // part 8 and stays 8.9, while 9.0 has 9 and becomes 8. Blanks, a plus sign and exponents are
    // understood, so 1e3 is 1000 and is capped. Text that is not a finite number stays, and a
    // missing key is not added.
    const Case cases[] = {
        {"renderDistance", "12", "8"},        {"renderDistance", "8.9", "8.9"},
        {"renderDistance", "9.0", "8"},       {"renderDistance", " 12 ", "8"},
        {"renderDistance", "+9", "8"},        {"renderDistance", "1e3", "8"},
        {"renderDistance", "-3", "-3"},       {"renderDistance", "far", "far"},
        {"renderDistance", "inf", "inf"},     {"renderDistance", "nan", "nan"},
        {"renderDistance", "12abc", "12abc"}, {"renderDistance", std::nullopt, std::nullopt},
        {"simulationDistance", "7", "6"},     {"simulationDistance", "6.99", "6.99"},
        {"simulationDistance", "", ""},
    };
    for (const Case& c : cases) {
        OptionsMap options;
        if (c.value)
            options.set(c.key, *c.value);
        enforce_client_limits(options);
        // find() gives a null pointer for an absent key, which is turned into nullopt here so that
        // absent and empty stay distinct.
        const std::string* value = options.find(c.key);
        EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, c.expected)
            << c.key << " " << c.value.value_or("(absent)");
    }
}

TEST(OptionsLimits, DarkBackgroundIsExactlyTrue) {
    // Other case, a leading blank and an empty value all fail to match, so each is rewritten and
    // reported as a change.
    for (const char* value : {"false", "True", " true", ""}) {
        OptionsMap options = options_of({{"darkMojangStudiosBackground", value}});
        EXPECT_TRUE(enforce_client_limits(options)) << value;
        EXPECT_EQ(*options.find("darkMojangStudiosBackground"), "true") << value;
    }
    // All three keys are needed for a map without changes, since the limits also add a missing
    // pack list or language.
    OptionsMap settled = options_of(
        {{"darkMojangStudiosBackground", "true"}, {"resourcePacks", OUR_PACKS}, {"lang", "de_de"}});
    EXPECT_FALSE(enforce_client_limits(settled));
}

TEST(FmlToml, ProviderLineIsPutInPlace) {
    const std::string wanted(EARLY_WINDOW_PROVIDER_LINE);
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> expected;
    };
    // nullopt means the text is to be left alone, either because it is already right or because
    // the existing line can't be replaced. Single-quoted and unclosed values fall under the
    // latter: adding a second line would repeat the key, which TOML forbids. When the key is
    // absent, blank lines at the end are dropped before the line is added.
    const Case cases[] = {
        {"other quoted value", "a = 1\nearlyWindowProvider = \"fmlearlywindow\"\nb = 2\n",
         "a = 1\n" + wanted + "\nb = 2\n"},
        {"no blanks", "earlyWindowProvider=\"x\"", wanted},
        {"empty value", "earlyWindowProvider =\t\"\"\n", wanted + "\n"},
        {"first usable place", "# earlyWindowProvider picks the window\nearlyWindowProvider = \"x\"\n",
         "# earlyWindowProvider picks the window\n" + wanted + "\n"},
        {"single quotes", "earlyWindowProvider = 'fmlearlywindow'\n", std::nullopt},
        {"unclosed quote", "earlyWindowProvider = \"fmlearlywindow\n", std::nullopt},
        {"already wanted", "a = 1\n" + wanted + "\n", std::nullopt},
        {"without the key", "a = 1\n\n  \t\n", "a = 1\n" + wanted + "\n"},
        {"empty", "", "\n" + wanted + "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_early_window_provider(c.text), c.expected) << c.name;
    }
}

TEST(FmlToml, HugeHostileTextIsScannedWithoutHarm) {
    std::string text;
    // Every repeat looks like the start of a match but has no quote after it. At 200000 repeats of
    // 22 characters, a scan that ran on to the end from each start would take quadratic time.
    for (int i = 0; i < 200000; ++i)
        text += "earlyWindowProvider = ";
    EXPECT_EQ(with_early_window_provider(text), std::nullopt);
    // One quote opens a value that never closes, so there is still nothing to replace.
    text += "\"";
    EXPECT_EQ(with_early_window_provider(text), std::nullopt);
    text += "\"";
    const std::optional<std::string> replaced = with_early_window_provider(text);
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(replaced->ends_with(EARLY_WINDOW_PROVIDER_LINE));
    // Only the last repeat is followed by a quoted value, so its 22 characters and the two quotes
    // give way to the wanted line, and everything before them stays.
    EXPECT_EQ(replaced->size(), text.size() - 22 - 2 + EARLY_WINDOW_PROVIDER_LINE.size());
}

class ClientOptionsTest : public testing::Test {
  protected:
    test::TempDir dir;
    // The paths below build on one another and on dir, so their order of declaration matters.
    fs::path game = dir / "game";
    fs::path options_path = game / "options.txt";
    fs::path marker = game / ".quillmar_client_defaults";
    fs::path fml = game / "config" / "fml.toml";

    // Only the game folder is made. The config folder is left out, so a fresh installation also
    // shows that it gets created.
    void SetUp() override { fs::create_directories(game); }

    std::string options() const { return test::read_text(options_path); }
    void write_marker(std::string_view text) const { test::write_text(marker, text); }

    // Returns the message of the file system error that stops the launch. Any other exception type
    // escapes and fails the test. If nothing is thrown, the empty result also fails the caller's
    // search for a file name.
    std::string failure() {
        try {
            ensure_client_options(game);
        } catch (const fs::filesystem_error& error) {
            return error.what();
        }
        ADD_FAILURE() << "nothing failed";
        return {};
    }
};

TEST_F(ClientOptionsTest, FreshInstallationGetsEveryDefault) {
    ensure_client_options(game);
    EXPECT_EQ(options(), FRESH_OPTIONS);
    EXPECT_EQ(test::read_text(marker), SEED + "\n");
    EXPECT_EQ(test::read_text(fml), FRESH_FML_TOML);

    // A file holding no option at all counts as fresh too.
    fs::remove(marker);
    // The marker is gone by now, so this run takes the defaults path; the note itself does not
    // survive the rewrite.
    test::write_text(options_path, "just a note\n\n");
    ensure_client_options(game);
    EXPECT_EQ(options(), FRESH_OPTIONS);
}

TEST_F(ClientOptionsTest, CurrentMarkerKeepsThePlayersChoices) {
    write_marker(SEED);
    test::write_text(options_path, "renderDistance:12\nparticles:0\nlang:de_de\nresourcePacks:" + OUR_PACKS +
                                       "\ndarkMojangStudiosBackground:true\n");
    ensure_client_options(game);
    // The limits still act, taking renderDistance from 12 to 8, but particles stays 0 where the
    // defaults would have made it 1.
    EXPECT_EQ(options(), "renderDistance:8\nparticles:0\nlang:de_de\nresourcePacks:" + OUR_PACKS +
                             "\ndarkMojangStudiosBackground:true\n");
}

TEST_F(ClientOptionsTest, MarkerIsComparedTrimmed) {
    struct Case {
        const char* name;
        std::optional<std::string> marker;
        bool current;
    };
    const Case cases[] = {
        {"exact", SEED, true},
        {"blanks and a line break", SEED + "   \n", true},
        {"leading blanks and CRLF", "  " + SEED + "\r\n", true},
        {"older seed", "2025.01.01\n", false},
        {"missing", std::nullopt, false},
    };
    for (const Case& c : cases) {
        // The previous case leaves a marker behind, which would make the missing one look current.
        fs::remove(marker);
        if (c.marker)
            write_marker(*c.marker);
        test::write_text(options_path, "particles:0\n");
        ensure_client_options(game);
        // particles is a value the defaults force to 1 and the limits ignore, so it shows which of
        // the two paths ran.
        EXPECT_EQ(options().starts_with("particles:0\n"), c.current) << c.name;
        // A current marker keeps its bytes, blanks included; any other is replaced by the seed and
        // a line break.
        EXPECT_EQ(test::read_text(marker), c.current ? *c.marker : SEED + "\n") << c.name;
    }
}

TEST_F(ClientOptionsTest, SettledFileKeepsItsExactBytes) {
    write_marker(SEED);
    // Line breaks, a line without a colon and an undecodable byte would all be lost to a rewrite.
    const std::string settled =
        "version:3465\r\n# note\r\ndarkMojangStudiosBackground:true\r\nresourcePacks:" + OUR_PACKS +
        "\r\nlang:ru_ru\r\nlastServer:m\xFFx:25565\r\n";
    // Every limit is already met: the background is true, the pack list is in its compact form,
    // the language is Russian and there are no distances to cap.
    test::write_text(options_path, settled);
    ensure_client_options(game);
    EXPECT_EQ(options(), settled);
}

TEST_F(ClientOptionsTest, RewrittenFileDropsUndecodableBytesAndTheByteOrderMark) {
    write_marker(SEED);
    // C3 needs a continuation byte but meets a bracket, and E2 82 is cut short by the colon. Only
    // the broken bytes go, so a, bracket, b remain as the value's start and the colon with 1
    // follows.
    test::write_text(options_path, BOM + "lang:en_us\nlastServer:a\xC3(b\xE2\x82:1\n");
    ensure_client_options(game);
    EXPECT_EQ(options(), "lang:ru_ru\nlastServer:a(b:1\ndarkMojangStudiosBackground:true\nresourcePacks:" +
                             OUR_PACKS + "\n");
}

TEST_F(ClientOptionsTest, DeletedOptionsWithCurrentMarkerGetOnlyTheLimits) {
    write_marker(SEED);
    ensure_client_options(game);
    // The limits cap distances that are present but do not add them, so only these three keys
    // appear.
    EXPECT_EQ(options(), "darkMojangStudiosBackground:true\nresourcePacks:" + OUR_PACKS + "\nlang:ru_ru\n");
}

TEST_F(ClientOptionsTest, FmlTomlGainsTheProviderOnlyWhereItCan) {
    struct Case {
        std::string before;
        std::string after;
    };
    // The third case must come back byte for byte, CRLF included, because no line can be put in
    // place. In the last one the line is added, so the file is rewritten and loses its undecodable
    // byte.
    const Case cases[] = {
        {"earlyWindowControl = true\nearlyWindowProvider = \"fmlearlywindow\"\n",
         "earlyWindowControl = true\nearlyWindowProvider = \"SimpleCustomEarlyLoading\"\n"},
        {"earlyWindowControl = true\n\n",
         "earlyWindowControl = true\nearlyWindowProvider = \"SimpleCustomEarlyLoading\"\n"},
        {"earlyWindowProvider = 'fmlearlywindow'\r\n", "earlyWindowProvider = 'fmlearlywindow'\r\n"},
        {"a = \"\xFF\"\n", "a = \"\"\nearlyWindowProvider = \"SimpleCustomEarlyLoading\"\n"},
    };
    for (const Case& c : cases) {
        test::write_text(fml, c.before);
        ensure_client_options(game);
        EXPECT_EQ(test::read_text(fml), c.after) << c.before;
    }
}

TEST_F(ClientOptionsTest, UnreadableFilesStopTheLaunch) {
    // A folder in the file's place can't be read as text, even by root.
    fs::create_directories(options_path);
    EXPECT_NE(failure().find("options.txt"), std::string::npos);
    // Options are read before the marker is written. A marker left by this failed launch would
    // make the next one skip the defaults.
    EXPECT_FALSE(fs::exists(marker));
    fs::remove(options_path);

    fs::create_directories(fml);
    EXPECT_NE(failure().find("fml.toml"), std::string::npos);
    fs::remove(fml);

    fs::remove_all(game / "config");
    // With a plain file named config, there is no folder that could hold fml.toml.
    test::write_text(game / "config", "not a folder");
    EXPECT_NE(failure().find("config"), std::string::npos);
}

// A FIFO with no writer, a device or a huge file in the game folder answers at once: the
// launch stops (or, for the marker, applies the defaults again) instead of waiting for ever or
// reading without end.
TEST_F(ClientOptionsTest, FilesThatAreNotSmallRegularFilesAreRefusedAtOnce) {
    enum class Outcome { stops, defaults_again };
    struct Case {
        const char* name;
        fs::path path;
        std::function<void(const fs::path&)> make;
        Outcome outcome;
    };
    const auto fifo = [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    // The device never reaches an end and reports a size of zero, so a check of the size alone
    // would let it through.
    const auto device = [](const fs::path& path) { fs::create_symlink("/dev/zero", path); };
    const auto huge = [](const fs::path& path) {
        // One byte past the limit, the smallest size that must be refused.
        test::write_text(path, std::string(SMALL_FILE_LIMIT + 1, '#'));
    };
    const Case cases[] = {
        {"options.txt, a FIFO", options_path, fifo, Outcome::stops},
        {"options.txt, a device", options_path, device, Outcome::stops},
        {"options.txt, too big", options_path, huge, Outcome::stops},
        {"fml.toml, a FIFO", fml, fifo, Outcome::stops},
        {"fml.toml, too big", fml, huge, Outcome::stops},
        {"the marker, a FIFO", marker, fifo, Outcome::defaults_again},
        {"the marker, a device", marker, device, Outcome::defaults_again},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from nothing, since a marker or options file from the case before would
        // change the outcome.
        fs::remove_all(game);
        fs::create_directories(fml.parent_path());
        c.make(c.path);
        if (c.outcome == Outcome::stops) {
            EXPECT_NE(failure().find(path_utf8(c.path.filename())), std::string::npos);
        } else {
            ensure_client_options(game);
            EXPECT_EQ(options(), FRESH_OPTIONS);
            // The marker must have been replaced by an ordinary file, as neither a FIFO nor
            // /dev/zero could give this text back.
            EXPECT_EQ(test::read_text(marker), SEED + "\n");
        }
    }
}

// A player who keeps options.txt elsewhere through a link, and with permissions of their own,
// keeps both.
TEST_F(ClientOptionsTest, RewritesGoThroughALinkAndKeepThePermissions) {
    const fs::path shared = dir / "shared" / "options.txt";
    const fs::path shared_fml = dir / "shared" / "fml.toml";
    test::write_text(shared, "lang:en_us\n");
    test::write_text(shared_fml, "earlyWindowControl = true\n");
    fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(shared_fml, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_directories(fml.parent_path());
    // The target resolves against the link's own folder, not the current directory, so a rewrite
    // that follows the link by hand has to join the two.
    fs::create_symlink("../shared/options.txt", options_path);  // relative, as players make them
    fs::create_symlink(shared_fml, fml);
    // A current marker keeps the defaults out, so the expected texts below hold only what the
    // limits and the provider line change.
    write_marker(SEED);

    ensure_client_options(game);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(options_path)));
    EXPECT_EQ(fs::read_symlink(options_path), "../shared/options.txt");
    EXPECT_EQ(test::read_text(shared),
              "lang:ru_ru\ndarkMojangStudiosBackground:true\nresourcePacks:" + OUR_PACKS + "\n");
    EXPECT_EQ(fs::status(shared).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(fml)));
    EXPECT_EQ(test::read_text(shared_fml),
              "earlyWindowControl = true\n" + std::string(EARLY_WINDOW_PROVIDER_LINE) + "\n");
    EXPECT_EQ(fs::status(shared_fml).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Just the two targets may be in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared"), fs::directory_iterator()), 2)
        << "no temporary left beside the targets";

    // A plain file keeps its permissions as well.
    fs::remove(options_path);
    test::write_text(options_path, "lang:en_us\n");
    // Group write is a bit that a common umask strips from new files, so it survives a replacement
    // only if the permissions are carried over on purpose.
    const fs::perms own =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;
    fs::permissions(options_path, own);
    ensure_client_options(game);
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(options_path)));
    EXPECT_TRUE(options().starts_with("lang:ru_ru\n"));
    EXPECT_EQ(fs::status(options_path).permissions(), own);
}

// The file size limit makes writes fail even for root, which ignores permissions.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // SIGXFSZ ends the process by default. With it ignored, a write past the limit fails with
        // EFBIG, which the code under test can report.
        _signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_saved);
        rlimit limit = _saved;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // limit again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the signal's old handling returns, so no write can hit the
        // limit while the signal would still kill the process.
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _signal);
    }

  private:
    rlimit _saved{};
    void (*_signal)(int);
};

TEST_F(ClientOptionsTest, UnwritableOptionsFailAfterTheMarker) {
    {
        // 64 bytes are enough for the marker but not for the full options. The limit holds for the
        // whole process, so the block ends it before the checks that follow.
        FileSizeLimit limit(64);
        EXPECT_NE(failure().find("options.txt"), std::string::npos);
    }
    // The marker goes first, so the next launch applies only the limits.
    EXPECT_EQ(test::read_text(marker), SEED + "\n");
    // The failed write must not leave a partial options.txt, which the next launch would take for
    // the player's own.
    EXPECT_FALSE(fs::exists(options_path));
}

TEST_F(ClientOptionsTest, UnwritableMarkerIsIgnored) {
    // A folder with something in it can be neither opened for writing nor replaced by a rename, so
    // the marker can't be written, even by root.
    fs::create_directories(marker / "in-the-way");
    ensure_client_options(game);
    EXPECT_EQ(options(), FRESH_OPTIONS);

    // Without a marker every launch is a new defaults version.
    test::write_text(options_path, "particles:0\n");
    ensure_client_options(game);
    // The player's 0 is overwritten again, which a current marker would have prevented.
    EXPECT_TRUE(options().starts_with("particles:1\n"));
}

}  // namespace
}  // namespace quillmar
