#include "provision/game_ticket.h"

#include <iostream>

#include "core/json_file.h"
#include "core/json_rules.h"
#include "core/paths.h"
#include "platform/owned_file.h"
#include "provision/lossy_text.h"
#include "vexom_public_key.h"

namespace quillmar {

namespace fs = std::filesystem;

const std::string_view VEXOM_PUBLIC_KEY = build::VEXOM_PUBLIC_KEY_PEM;

namespace {

// A public key already there stays, even another one: the mod may have been given its own.
constexpr std::string_view PUBLIC_KEY_BEGIN_WORDS = "BEGIN PUBLIC KEY";

void place_public_key(const fs::path& game_dir) {
    const fs::path path = vexom_public_key_path(game_dir);
    fs::create_directories(path.parent_path());
    const std::optional<std::string> text = read_lossy_text(path);
    if (!text || text->find(PUBLIC_KEY_BEGIN_WORDS) == std::string::npos)
        write_file_atomic(path, VEXOM_PUBLIC_KEY);
}

// The ticket signs the player in: nobody else on the machine may read it. A system that can't
// say so (a file system without permissions) still gets its game.
void restrict_quietly(const fs::path& path) {
    if (const Done restricted = platform::restrict_to_owner(path); !restricted)
        std::cerr << "quillmar: " << path_utf8(path) << " could not be made private: " << restricted.error()
                  << std::endl;
}

// The launcher's own folder for the ticket, and what earlier versions made of it, owner-only.
void make_private_folder(const fs::path& folder) {
    fs::create_directories(folder);
    restrict_quietly(folder);
}

}  // namespace

fs::path vexom_session_path(const fs::path& game_dir) {
    return game_dir / "config" / "quillmar-local" / "session.json";
}

fs::path vexom_public_key_path(const fs::path& game_dir) {
    return game_dir / "config" / "vexomauth" / "public-key.pem";
}

void write_vexom_files(const fs::path& game_dir, const std::string& ticket, const std::string& device_id,
                       const std::string& username) {
    // The key first: the ticket is the last thing written, so a failure leaves none behind.
    place_public_key(game_dir);
    const fs::path session = vexom_session_path(game_dir);
    make_private_folder(session.parent_path());
    write_json_file(session,
                    Json{{"token", ticket},
                         {"localToken", ticket},
                         {"deviceId", device_id},
                         {"device_id", device_id},
                         {"username", username}},
                    {.permissions = fs::perms::owner_read | fs::perms::owner_write});
    restrict_quietly(session);
}

void remove_vexom_session(const fs::path& game_dir, const std::string& ticket) {
    const fs::path session = vexom_session_path(game_dir);
    const std::optional<Json> written = read_json_object(session);
    if (!written || string_member(*written, "token") != ticket)
        return;
    std::error_code ignored;
    fs::remove(session, ignored);
}

}  // namespace quillmar
