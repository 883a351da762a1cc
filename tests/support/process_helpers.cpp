#include "support/process_helpers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>

#include "support/temp_dir.h"

namespace quillmar::test {

namespace fs = std::filesystem;

long long finished_pid() {
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

void write_padded_script(const fs::path& path, const std::string& body, std::size_t size, bool executable) {
    std::string text = "#!/bin/sh\n" + body + "\nexit 0\n#";
    if (text.size() < size)
        text.append(size - text.size() - 1, 'x').push_back('\n');
    write_text(path, text);
    fs::permissions(path, executable ? fs::perms(0755) : fs::perms(0644));
}

bool wait_for_file(const fs::path& path, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> read_lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> log_messages(const fs::path& path) {
    static const std::regex stamped(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] (.*))");
    std::vector<std::string> messages;
    for (const auto& line : read_lines(path)) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, stamped)) << line;
        messages.push_back(match.size() > 1 ? match[1].str() : line);
    }
    return messages;
}

}  // namespace quillmar::test
