// The state file on Windows: the token sealed with DPAPI on the way out and opened on the way in
// (or kept sealed until then), in a folder below a Cyrillic user name.
#include <gtest/gtest.h>

#include "account/launcher_state.h"
#include "core/base64.h"
#include "windows_fixture.h"

namespace quillmar::test {
namespace {

TEST_F(WindowsTest, StateFileKeepsTheTokenSealedWithDpapiAndReadsItBack) {
    const AppPaths paths = AppPaths::under(user / "AppData/Roaming/Quillmar");
    const TokenCrypter crypter = system_token_crypter();
    const std::string token = "7c1e0f4a-session-\xd1\x82\xd0\xbe\xd0\xba\xd0\xb5\xd0\xbd";  // …-токен
    LauncherState state = load_state(paths, crypter);
    state.username = "Steve";
    state.set_auth_token(token);
    save_state(state, paths, crypter);

    const std::string file = read_text(paths.state_path);
    EXPECT_EQ(file.find("7c1e0f4a"), std::string::npos) << "the token never stands in the clear";
    const Json stored = Json::parse(file);
    const std::string sealed = stored.value("auth_token_enc", "");
    ASSERT_TRUE(sealed.starts_with("dpapi:")) << sealed;
    const auto blob = base64_decode(sealed.substr(6));
    ASSERT_TRUE(blob);
    EXPECT_EQ(platform::dpapi_crypt(*blob, platform::CryptDirection::unprotect), token);

    // Read at start-up without DPAPI, a save writes the blob back as it was: sealing anew would
    // give other bytes.
    LauncherState sealed_state = read_state_sealed(paths, crypter);
    EXPECT_EQ(sealed_state.auth_token(), "");
    save_state(sealed_state, paths, crypter);
    EXPECT_EQ(Json::parse(read_text(paths.state_path)).value("auth_token_enc", ""), sealed);
    open_sealed_token(sealed_state, crypter);
    EXPECT_EQ(sealed_state.auth_token(), token);

    const LauncherState loaded = load_state(paths, crypter);
    EXPECT_EQ(loaded.auth_token(), token);
    EXPECT_EQ(loaded.username, "Steve");
}

}  // namespace
}  // namespace quillmar::test
