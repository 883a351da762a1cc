#include "core/bounded_log.h"

#include <fstream>
#include <string>
#include <system_error>

namespace quillmar {

namespace fs = std::filesystem;

namespace {

std::string read_at(std::ifstream& in, std::uint64_t offset, std::uint64_t size) {
    std::string bytes(size, '\0');
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}  // namespace

bool bound_log_file(const fs::path& log, std::uint64_t limit) {
    std::error_code error;
    const std::uint64_t size = fs::file_size(log, error);
    if (error || limit < 4 || size <= limit)
        return false;
    std::uint64_t head = limit / 2;
    const std::uint64_t tail_size = limit / 4;
    std::string tail;
    bool whole_head = false;
    {
        std::ifstream in(log, std::ios::binary);
        if (!in)
            return false;
        // The head ends after its last full line, the tail starts at its first.
        const std::string head_end = read_at(in, head / 2, head - head / 2);
        const auto newline = head_end.rfind('\n');
        if (newline != std::string::npos)
            head = head / 2 + newline + 1;
        whole_head = newline != std::string::npos;
        tail = read_at(in, size - tail_size, tail_size);
        if (const auto newline = tail.find('\n'); newline != std::string::npos && newline + 1 < tail.size())
            tail.erase(0, newline + 1);
    }
    fs::resize_file(log, head, error);
    if (error)
        return false;
    std::ofstream out(log, std::ios::binary | std::ios::app);
    out << (whole_head ? "" : "\n") << "[quillmar: output cut here to keep this log within " << limit
        << " bytes]\n"
        << tail;
    return true;
}

}  // namespace quillmar
