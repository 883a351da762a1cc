#include "java_fakes.h"

#include "support/temp_dir.h"

namespace quillmar::test {

namespace fs = std::filesystem;

namespace {

void write_script(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    write_text(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
}

}  // namespace

void write_fake_java(const fs::path& path, const std::string& version_line) {
    write_script(path, "echo '" + version_line + "' >&2\necho 'Runtime Environment (fake)' >&2\n");
}

void write_hanging_java(const fs::path& path) {
    // exec: the killed process is the sleeper itself, nothing keeps the output open.
    write_script(path, "exec sleep 60\n");
}

std::string openjdk_line(const std::string& version) {
    return "openjdk version \"" + version + "\" 2024-01-16";
}

}  // namespace quillmar::test
