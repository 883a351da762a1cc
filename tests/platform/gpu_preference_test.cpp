/*
 * Checks apply_gpu_preference against an in-memory store: choosing a GPU writes the launcher's
 * value for a program, and going back to the system's choice restores what stood there before.
 * Cases run as scripts of steps that mix launcher choices with direct edits of the system slot,
 * which is how a player's own change is played. The end state is read back from the same map,
 * including the bookkeeping slots written and previous, which must be empty after a final system
 * choice. The last test refuses writes to one slot at a time to pin down the order of the store
 * operations.
 */
#include "platform/gpu_preference.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace quillmar::platform {
namespace {

using Slot = GpuPreferenceStore::Slot;
// The Cyrillic folder name puts non-ASCII bytes into the program key.
const std::string JAVAW = "C:\\Users\\Игрок\\AppData\\Roaming\\Quillmar\\runtime\\bin\\javaw.exe";
const std::string DISCRETE = "GpuPreference=2;";
const std::string INTEGRATED = "GpuPreference=1;";
// Same preference number as INTEGRATED plus a second setting, so a restore that rebuilt the value
// from the preference alone would lose the tail and fail.
const std::string PLAYERS = "GpuPreference=1;SwapEffectUpgradeEnable=0;";

// The registry's three places as a map; a slot can be made to refuse writes.
class FakeStore : public GpuPreferenceStore {
  public:
    // Keyed by slot and program together, so size() counts entries over all slots and programs.
    std::map<std::pair<Slot, std::string>, std::string> values;
    // Applies to remove() as well as write(); reading a refusing slot still works.
    std::set<Slot> refusing;

    std::optional<std::string> read(Slot slot, const std::string& program) override {
        auto found = values.find({slot, program});
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    bool write(Slot slot, const std::string& program, const std::string& value) override {
        if (refusing.contains(slot))
            return false;
        values[{slot, program}] = value;
        return true;
    }
    bool remove(Slot slot, const std::string& program) override {
        if (refusing.contains(slot))
            return false;
        // Erasing a missing key is no error, so removing an absent value reports success.
        values.erase({slot, program});
        return true;
    }
    std::optional<std::string> system() { return read(Slot::system, JAVAW); }
};

// One step: the launcher applies a choice, or the player edits the system's settings.
struct Step {
    // When set, the launcher acts and player_sets is ignored.
    std::optional<GpuPreference> launcher;
    std::optional<std::string> player_sets{};  // when launcher is empty; nullopt there removes
};

Step launcher(GpuPreference preference) {
    return {preference};
}
Step player(std::optional<std::string> value) {
    return {std::nullopt, std::move(value)};
}

TEST(GpuPreferenceRule, SystemChoicePutsBackWhatThePlayerHad) {
    using enum GpuPreference;
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::vector<Step> steps;
        std::optional<std::string> after;
    };
    // The system slot alone can't tell whose value it holds: a player's DISCRETE has the same text
    // as the launcher's, yet must survive. Where the player sets INTEGRATED between two
    // high_performance choices, the second choice has to remember INTEGRATED in place of PLAYERS,
    // and that is what the system choice then restores.
    const Case cases[] = {
        {"the player's entry comes back", PLAYERS, {launcher(high_performance), launcher(system)}, PLAYERS},
        {"after several changes too",
         PLAYERS,
         {launcher(high_performance), launcher(power_saving), launcher(high_performance), launcher(system)},
         PLAYERS},
        {"no entry before: none after",
         std::nullopt,
         {launcher(high_performance), launcher(system)},
         std::nullopt},
        {"an entry equal to the launcher's is the player's all the same",
         DISCRETE,
         {launcher(high_performance), launcher(system)},
         DISCRETE},
        {"changed by the player since: kept",
         PLAYERS,
         {launcher(high_performance), player(INTEGRATED), launcher(system)},
         INTEGRATED},
        {"removed by the player since: stays removed",
         PLAYERS,
         {launcher(high_performance), player(std::nullopt), launcher(system)},
         std::nullopt},
        {"the player's later change is what comes back",
         PLAYERS,
         {launcher(high_performance), player(INTEGRATED), launcher(high_performance), launcher(system)},
         INTEGRATED},
        {"nothing of the launcher's: untouched", PLAYERS, {launcher(system)}, PLAYERS},
        {"a second system choice changes nothing more",
         PLAYERS,
         {launcher(high_performance), launcher(system), player(DISCRETE), launcher(system)},
         DISCRETE},
        {"a choice again after putting back remembers afresh",
         std::nullopt,
         {launcher(high_performance), launcher(system), player(PLAYERS), launcher(power_saving),
          launcher(system)},
         PLAYERS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStore store;
        if (c.before)
            store.write(Slot::system, JAVAW, *c.before);
        for (const Step& step : c.steps) {
            // Player steps bypass apply_gpu_preference, so written and previous still hold what
            // the launcher left there, as after an edit made behind its back.
            if (!step.launcher) {
                if (step.player_sets)
                    store.write(Slot::system, JAVAW, *step.player_sets);
                else
                    store.remove(Slot::system, JAVAW);
                continue;
            }
            ASSERT_TRUE(apply_gpu_preference(store, JAVAW, *step.launcher));
            // With system ruled out, the choice is between two values, so anything but
            // high_performance must have written INTEGRATED.
            if (*step.launcher != system)
                EXPECT_EQ(store.system(), *step.launcher == high_performance ? DISCRETE : INTEGRATED);
        }
        EXPECT_EQ(store.system(), c.after);
        // Nothing of the launcher's stays behind once the choice is the system's again.
        EXPECT_EQ(store.read(Slot::written, JAVAW), std::nullopt);
        EXPECT_EQ(store.read(Slot::previous, JAVAW), std::nullopt);
    }
}

TEST(GpuPreferenceRule, OtherProgramsAreNotTouched) {
    FakeStore store;
    const std::string other = "C:\\Games\\other\\javaw.exe";
    store.write(Slot::system, other, PLAYERS);
    ASSERT_TRUE(apply_gpu_preference(store, JAVAW, GpuPreference::high_performance));
    ASSERT_TRUE(apply_gpu_preference(store, JAVAW, GpuPreference::system));
    // The launcher never changed this program, so a system choice has nothing to put back and must
    // leave the entry alone.
    ASSERT_TRUE(apply_gpu_preference(store, other, GpuPreference::system));
    EXPECT_EQ(store.read(Slot::system, other), PLAYERS);
    // JAVAW had no entry at first, so its system value and its bookkeeping must all be gone,
    // leaving the one entry of the other program.
    EXPECT_EQ(store.values.size(), 1u);
}

// A refusal never costs the player's value: it is neither overwritten unremembered nor
// forgotten before it is back.
TEST(GpuPreferenceRule, RefusedWritesKeepThePlayersValue) {
    {
        FakeStore store;
        store.write(Slot::system, JAVAW, PLAYERS);
        // The player's value can't be remembered here, so the call has to fail before it touches
        // the system slot.
        store.refusing = {Slot::previous};
        EXPECT_FALSE(apply_gpu_preference(store, JAVAW, GpuPreference::high_performance));
        EXPECT_EQ(store.system(), PLAYERS);
    }
    {
        FakeStore store;
        store.write(Slot::system, JAVAW, PLAYERS);
        ASSERT_TRUE(apply_gpu_preference(store, JAVAW, GpuPreference::high_performance));
        // Putting back fails this time. The remembered value must outlive the failure, or the
        // retry after clear() would have nothing to restore.
        store.refusing = {Slot::system};
        EXPECT_FALSE(apply_gpu_preference(store, JAVAW, GpuPreference::system));
        store.refusing.clear();
        EXPECT_TRUE(apply_gpu_preference(store, JAVAW, GpuPreference::system));
        EXPECT_EQ(store.system(), PLAYERS);
    }
}

}  // namespace
}  // namespace quillmar::platform
