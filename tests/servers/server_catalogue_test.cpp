#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "servers/server_catalogue.h"

namespace quillmar {
namespace {

TEST(VersionRule, MembersInOrderThenSubtitleThenTheLaunchersOwn) {
    const std::pair<Json, std::string> cases[] = {
        {{{"mc_version", "1.20.1"}}, "1.20.1"},
        {{{"mc_version", "latest"}, {"version", "1.19"}}, "1.19"},
        {{{"mc_version", " 1.18.2 "}}, "1.18.2"},
        {{{"minecraft_version", 1.19}}, "1.19"},
        {{{"mc_version", ""}, {"subtitle", "Forge-сборка 1.20.1, 300 модов"}}, "1.20.1"},
        {{{"version", "1.20.1-forge"}, {"subtitle", "на 1.16.5"}}, "1.16.5"},
        {{{"version", "1.20.1-forge"}}, "1.20.1"},
        {{{"subtitle", "версия 1.2.3.4"}}, "1.2.3"},
        {{{"mc_version", false}, {"version", 0}}, "1.20.1"},
        {Json::object(), "1.20.1"},
        {{{"subtitle", "x1.x2.3"}}, "2.3"},
        {{{"subtitle", "v12345678901234567890.5."}}, "12345678901234567890.5"},
        // Long runs of digits from a server once overflowed the stack of a backtracking matcher.
        {{{"version", std::string(300000, '7')}, {"subtitle", std::string(300000, '1') + "."}}, "1.20.1"},
        {{{"subtitle", std::string(300000, '9') + ".1"}}, std::string(300000, '9') + ".1"},
    };
    for (const auto& [server, expected] : cases)
        EXPECT_EQ(mc_version(server), expected) << server.dump();
}

}  // namespace
}  // namespace quillmar
