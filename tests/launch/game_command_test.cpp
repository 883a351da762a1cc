/*
 * Checks two small decisions made when the game's process is prepared: which creation flags it
 * gets, and which arguments make it join a server. Both are tables of inputs and expected results.
 * A server entry that can't be used gives no arguments instead of an error.
 */
#include "launch/game_command.h"

#include <gtest/gtest.h>

namespace quillmar {
namespace {

// The two bits are decided apart and then combined: 0x08000000 + 0x00000200 = 0x08000200. The
// first follows the Java file name, which has to be javaw.exe as a whole in any letter case, so
// javaw.exe.bak doesn't count. The second follows `windows` alone.
TEST(GameCommand, CreationFlagsFollowTheJavaFlavourAndTheSystem) {
    struct Case {
        const char* java;
        bool windows;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {R"(C:\Quillmar\runtime\bin\javaw.exe)", true, 0x08000200},
        {R"(C:\Program Files\Java\BIN\JAVAW.EXE)", true, 0x08000200},
        {R"(C:\Quillmar\runtime\bin\java.exe)", true, 0x00000200},
        {R"(C:\Quillmar\runtime\bin\javaw.exe.bak)", true, 0x00000200},
        {"/opt/jdk/bin/java", false, 0},
        {"/opt/jdk/bin/JavaW.exe", false, 0x08000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game_creation_flags(c.java, c.windows), c.flags) << c.java << " windows=" << c.windows;
}

TEST(GameCommand, AutoConnectNeedsAPlainHostAndAPortInRange) {
    using Args = std::vector<std::string>;
    // Shared by the rows that have to mean the same: the port as a number, as text, and with white
    // space around both values.
    const Args joins = {"--server", "mc.quillmar.net", "--port", "25565"};
    // Ports 1 and 65535 are the accepted ends, 0 and 65536 the first refused. A host with an inner
    // space, its own port or letters outside ASCII is refused as a whole, not repaired, and a
    // missing member or an entry that isn't an object is no error.
    const std::pair<Json, Args> cases[] = {
        {{{"host", "mc.quillmar.net"}, {"port", 25565}}, joins},
        {{{"host", "mc.quillmar.net"}, {"port", "25565"}}, joins},
        {{{"host", "  mc.quillmar.net\t"}, {"port", " 25565 "}}, joins},
        {{{"host", "127.0.0.1"}, {"port", 1}}, {"--server", "127.0.0.1", "--port", "1"}},
        {{{"host", "node_7-eu.example"}, {"port", 65535}},
         {"--server", "node_7-eu.example", "--port", "65535"}},
        {{{"host", "mc.quillmar.net"}, {"port", 0}}, {}},
        {{{"host", "mc.quillmar.net"}, {"port", 65536}}, {}},
        {{{"host", "mc.quillmar.net"}, {"port", -25565}}, {}},
        {{{"host", "mc.quillmar.net"}, {"port", "abc"}}, {}},
        {{{"host", "mc.quillmar.net"}, {"port", ""}}, {}},
        {{{"host", "mc.quillmar.net"}, {"port", nullptr}}, {}},
        {{{"host", "mc.quillmar.net"}}, {}},
        {{{"host", "mc quillmar.net"}, {"port", 25565}}, {}},
        {{{"host", "mc.quillmar.net:25565"}, {"port", 25565}}, {}},
        {{{"host", "мс.квиллмар.рф"}, {"port", 25565}}, {}},
        {{{"host", "   "}, {"port", 25565}}, {}},
        {{{"port", 25565}}, {}},
        {Json::array(), {}},
    };
    for (const auto& [server, expected] : cases)
        EXPECT_EQ(auto_connect_arguments(server), expected) << server.dump();
}

}  // namespace
}  // namespace quillmar
