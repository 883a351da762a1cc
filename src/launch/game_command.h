#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "servers/server_catalogue.h"

namespace quillmar {

// Windows process creation flags, under names of their own: windows.h defines the originals
// as macros.
inline constexpr std::uint32_t WIN_CREATE_NO_WINDOW = 0x08000000;
inline constexpr std::uint32_t WIN_CREATE_NEW_PROCESS_GROUP = 0x00000200;

// javaw.exe gets no console window; a console java.exe keeps its own. On Windows the game
// always gets a process group of its own, so a Ctrl+C meant for the launcher never reaches it.
std::uint32_t game_creation_flags(const std::filesystem::path& java, bool windows);

// "--server", host, "--port", port when the server names a host of ASCII letters, digits, ".",
// "_" and "-" (blanks around it ignored) and a port of 1..65535 (a number or its digits);
// otherwise nothing, and the game starts without connecting.
std::vector<std::string> auto_connect_arguments(const ServerInfo& server);

}  // namespace quillmar
