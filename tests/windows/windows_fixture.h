#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/build_settings.h"
#include "net/http_session.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace quillmar::test {

// A check against the stand-in that scripts/check-windows runs natively on the loopback; its
// addresses and CA come in the environment (QUILLMAR_API_BASE …), as the launcher reads them.
// Everything it writes lives below a user folder with a Cyrillic name.
class WindowsTest : public testing::Test {
  protected:
    TempDir temp;
    std::filesystem::path user = temp / "Users/\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd";  // Users\Иван
    FakeClock clock;
    HttpSession http{clock, build_setting("QUILLMAR_CA_BUNDLE")};

    // The stand-in's runtime launcher, built beside the checks (it answers the version probe).
    static std::filesystem::path fake_java();
};

// Sets an environment variable for the test's life and puts the old value back. Through the C
// runtime, so std::getenv sees it as a program started with it would: in the ANSI code page.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::string name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::wstring _name;
    std::optional<std::wstring> _old;
};

}  // namespace quillmar::test
