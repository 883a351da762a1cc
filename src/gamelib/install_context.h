#pragma once

#include "gamelib/downloads.h"
#include "gamelib/endpoints.h"
#include "gamelib/environment.h"
#include "gamelib/progress.h"
#include "net/http_session.h"

namespace quillmar::gamelib {

// What one installation works with.
struct InstallContext {
    HttpSession& http;
    const Endpoints& endpoints;
    const Environment& environment;
    Downloader& downloads;
    Reporter& reporter;
};

}  // namespace quillmar::gamelib
