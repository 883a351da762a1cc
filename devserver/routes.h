#pragma once

#include <string>

#include "devserver/demo_data.h"
#include "devserver/disk_pack.h"
#include "devserver/game_files.h"
#include "devserver/router.h"
#include "devserver/session_store.h"

namespace quillmar::devserver {

struct RouteContext {
    const DemoData& data;
    SessionStore& sessions;
    std::string base_url;       // https://127.0.0.1:PORT, known once the port is bound
    const DiskPack* disk_pack;  // served instead of the demo pack when set
    GameFiles game{};           // made once the port is bound: the files name the stand-in's address
};

// Login, session checks and game tickets.
void add_auth_routes(Router& router, RouteContext& context);
// Server list, public status, avatars, banners and the site's front page.
void add_catalogue_routes(Router& router, RouteContext& context);
// pack.json, the bootstrap archive and the pack's files (from the disk pack when there is one).
void add_download_routes(Router& router, RouteContext& context);
// The Java vendor's runtime list and its archives.
void add_java_routes(Router& router, RouteContext& context);
// Mojang's version files, libraries and assets, and Forge's maven (game_files.h).
void add_game_routes(Router& router, RouteContext& context);

}  // namespace quillmar::devserver
