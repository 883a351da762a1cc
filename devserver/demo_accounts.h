#pragma once

#include <string>
#include <vector>

namespace quillmar::devserver {

struct DemoAccount {
    std::string username;  // as the site writes it; logins match it without regard to case
    std::string password;
    std::string totp_code;  // empty: no two-factor
    bool has_avatar = false;
    int avatar_rev = 0;
    bool sends_avatar_url = true;  // false: the reply leaves the address to the launcher
};

// Fixed, so the program can print them and tests can use them.
const std::vector<DemoAccount>& demo_accounts();
const DemoAccount* find_account(const std::string& username);

}  // namespace quillmar::devserver
