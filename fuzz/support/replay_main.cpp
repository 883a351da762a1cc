// A fuzz target as an ordinary program: feeds it the empty input (as libFuzzer does first), then
// every file below the folders or files named on the command line, in name order. A broken
// property aborts as it does under the fuzzer, so ctest sees the failure; the last input named
// on the output is the one that broke it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputs_below(const fs::path& place) {
    std::vector<fs::path> found;
    if (fs::is_regular_file(place))
        found.push_back(place);
    else
        for (const auto& entry : fs::recursive_directory_iterator(place))
            if (entry.is_regular_file())
                found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

void feed(const std::string& bytes) {
    // A copy of its own, as libFuzzer gives: an overread past the end is the target's fault.
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(copy.data(), copy.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    feed({});
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        if (!fs::exists(argv[i])) {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
        for (const fs::path& input : inputs_below(argv[i])) {
            std::printf("%s\n", input.string().c_str());
            std::fflush(stdout);
            std::ifstream in(input, std::ios::binary);
            feed({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
            ++count;
        }
    }
    if (count == 0) {
        std::fprintf(stderr, "no inputs found\n");
        return 2;
    }
    std::printf("%zu inputs replayed, every property held\n", count);
    return 0;
}
