#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "account/session_api.h"
#include "session/context.h"

namespace quillmar {

// The sign-in of a run. These functions (and the game ticket's refusal, through sign_out) are
// the only writers of the stored token and of Context::authenticated; the window only decides
// which screen follows. Those that save the state block on the disk: they run on workers.

// The token a session check asks about: the stored one trimmed of blanks, and stored back so.
// Empty when there is none; then none is stored either. A token still sealed reads as none and
// stays stored: open it first (StateStore::open_sealed_token).
std::string token_to_check(Context& ctx);

// A stored token that this run has confirmed: what the play and the reload rely on.
bool signed_in(Context& ctx);

struct CheckAnswer {
    SessionVerdict verdict;
    std::string nick;  // as the server writes it, when confirmed
};

// Asks the server about the stored token (4 s to connect, 8 s to read). Unless `newest` has
// moved past `generation` meanwhile, writes what the answer means and saves: confirmed stores
// the nick and the avatar's fields and signs in; rejected signs out; unreachable keeps the
// token. A check that a newer one has replaced changes nothing and answers nothing.
std::optional<CheckAnswer> check_stored_session(Context& ctx, const std::atomic<int>& newest, int generation);

// The login with its two-factor step (perform_login). On success stores the token, the nick and
// the avatar's fields, signs in and saves; returns the nick as the server writes it. Throws
// UserError with the sentence to show, and nothing is stored then.
std::string log_in(Context& ctx, const std::string& nick, const std::string& password,
                   const std::function<std::string()>& ask_totp_code);

struct SoftReloadOutcome {
    enum class Kind { success, failure, reauth } kind;
    std::string message;   // the failure's sentence
    std::string username;  // the nick as the server writes it, on success
};

// The reload behind "↻": revalidates the session (3 s / 5 s) and refreshes the server list
// while the shell stays. A confirmed session is stored and saved as a check's is; on reauth (401
// or 403) the sign-in is left for the window to drop with sign_out. Never throws; every way out
// is an outcome.
SoftReloadOutcome soft_reload(Context& ctx);

// Drops the sign-in: no token stored, not signed in. In memory only, so that the UI thread may
// call it: the caller saves the state, or hands the save to a worker.
void sign_out(Context& ctx);

}  // namespace quillmar
