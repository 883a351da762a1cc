// Archive bytes (ZIP or tar.gz) unpacked into a game folder that already holds two links
// leading out of it: nothing is ever written outside that folder, no link made by the archive
// leads out, and a refused archive leaves the folder as it was.
#include <algorithm>
#include <clocale>
#include <map>
#include <set>

#include "core/archive.h"
#include "core/user_error.h"
#include "support/fuzz_support.h"

using namespace quillmar;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view SECRET = "the player's own file";
// The game folder's own links, by name, with their targets.
const std::map<std::string, std::string> OWN_LINKS = {{"out_dir", "../../elsewhere"},
                                                      {"out_file", "../../elsewhere/secret.txt"}};

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool lies_within(const fs::path& path, const fs::path& root) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        return true;  // a loop of links leads nowhere
    auto [left, right] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return left == root.end();
}

void check_links_stay_inside(const fs::path& game) {
    for (auto it = fs::recursive_directory_iterator(game); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_symlink())
            continue;
        const std::string relative = it->path().lexically_relative(game).string();
        if (auto own = OWN_LINKS.find(relative);
            own != OWN_LINKS.end() && fs::read_symlink(it->path()) == own->second)
            continue;
        fuzz::check(lies_within(it->path(), game), "an archive's link leads out", relative);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libarchive converts non-ASCII names through the locale.
    std::setlocale(LC_ALL, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Scratch scratch("safe_unpack");
    const fs::path root = fs::canonical(scratch.fresh());
    const fs::path archive = root / "pack.archive";
    const fs::path elsewhere = root / "elsewhere";
    const fs::path game = root / "box" / "game";
    fuzz::write_bytes(archive, fuzz::text_of(data, size));
    fuzz::write_bytes(elsewhere / "secret.txt", SECRET);
    fs::create_directories(game);
    fs::create_directory_symlink(OWN_LINKS.at("out_dir"), game / "out_dir");
    fs::create_symlink(OWN_LINKS.at("out_file"), game / "out_file");

    bool refused = false;
    try {
        safe_unpack(archive, game, ArchiveLimits{64, 1 << 20});
    } catch (const UserError& error) {
        refused = std::string_view(error.what()) == UNSAFE_ARCHIVE_PATH;
    } catch (const std::runtime_error&) {
        // not an archive, or a broken one
    }

    fuzz::check(names_in(root) == std::set<std::string>{"box", "elsewhere", "pack.archive"},
                "something was written beside the game folder");
    fuzz::check(names_in(root / "box") == std::set<std::string>{"game"}, "something was written beside it");
    fuzz::check(names_in(elsewhere) == std::set<std::string>{"secret.txt"} &&
                    fuzz::read_bytes(elsewhere / "secret.txt") == SECRET,
                "something was written through a link on disk");
    if (refused)
        fuzz::check(names_in(game) == std::set<std::string>{"out_dir", "out_file"},
                    "a refused archive was partly extracted");
    check_links_stay_inside(game);
    return 0;
}
