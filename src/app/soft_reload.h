#pragma once

#include <string>

namespace quillmar {

struct Context;

struct SoftReloadOutcome {
    enum class Kind { success, failure, reauth } kind;
    std::string message;   // the failure's sentence
    std::string username;  // the nick as the server writes it, on success
};

// The reload behind "↻": revalidates the session (3 s / 5 s) and refreshes the server list
// while the shell stays. Never throws; every way out is an outcome.
SoftReloadOutcome soft_reload_worker(Context& ctx);

}  // namespace quillmar
