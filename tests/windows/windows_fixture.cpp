#include "windows_fixture.h"

#include <windows.h>

#include <cstdlib>

#include "core/paths.h"
#include "platform/platform.h"

namespace quillmar::test {

namespace fs = std::filesystem;

fs::path WindowsTest::fake_java() {
    return platform::executable_path().parent_path() / "fake_java.exe";
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value)
    : _name(u8path(name).wstring()) {
    wchar_t buffer[32768];
    const DWORD length = GetEnvironmentVariableW(_name.c_str(), buffer, 32768);
    if (length > 0 && length < 32768)
        _old = std::wstring(buffer, length);
    _wputenv_s(_name.c_str(), u8path(value).c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
    _wputenv_s(_name.c_str(), _old ? _old->c_str() : L"");
}

}  // namespace quillmar::test
