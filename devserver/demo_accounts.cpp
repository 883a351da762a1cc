/*
 * Holds the fixed accounts in a static list and finds one by nick, ignoring case.
 */
#include "devserver/demo_accounts.h"

#include "net/http_types.h"

namespace quillmar::devserver {

const std::vector<DemoAccount>& demo_accounts() {
    static const std::vector<DemoAccount> accounts = {
        {"Steve", "creeper123", "", true, 3, true},
        {"Alex", "enderman456", "123456", true, 1, false},
    };
    return accounts;
}

// The result points into the static list, so callers don't own it; null means no match.
const DemoAccount* find_account(const std::string& username) {
    for (const auto& account : demo_accounts())
        if (iequals(account.username, username))
            return &account;
    return nullptr;
}

}  // namespace quillmar::devserver
