#include "provision/pack/pack_list.h"

#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/parallel.h"
#include "core/text.h"
#include "core/user_error.h"
#include "net/url_rules.h"
#include "platform/platform.h"
#include "provision/pack/pack_files.h"

namespace quillmar {

namespace fs = std::filesystem;

std::vector<ListedFile> read_pack_list(const PackMeta& meta, const ConfinedRoot& confiner,
                                       const std::string& api_base, int workers, Addresses addresses) {
    const std::size_t count = meta.files.size();
    std::vector<std::optional<ListedFile>> read(count);
    const LauncherUrls urls(api_base);
    run_in_slices(count, workers, PACK_CHECK_SLICE, [&](std::size_t begin, std::size_t end) {
        ConfinedRoot paths(confiner.root());  // one a thread: a shared one is a point they all queue at
        for (std::size_t i = begin; i < end; ++i) {
            const PackFileEntry& entry = meta.files[i];
            if (entry.path.empty())
                continue;
            ListedFile file{&entry, lower_case(entry.sha256), {}, {}};
            if (addresses == Addresses::resolved)
                file.url = urls.resolve(entry.url);
            if (!is_valid_sha256(file.digest)) {
                if (!(addresses == Addresses::resolved ? file.url : urls.resolve(entry.url)).empty())
                    throw UserError("Патч без sha256: " + entry.path);
                continue;
            }
            file.target = pack_file_path(paths, entry.path).native();
            read[i] = std::move(file);
        }
    });
    std::vector<ListedFile> listed;
    listed.reserve(count);
    std::unordered_map<fs::path::string_type, std::size_t> by_place;
    by_place.reserve(count);
    for (std::optional<ListedFile>& file : read) {
        if (!file)
            continue;
        const auto [known, first] = by_place.emplace(platform::file_system_key(file->target), listed.size());
        if (first) {
            listed.push_back(std::move(*file));
        } else if (listed[known->second].digest != file->digest) {
            throw pack_meta_error(file->entry->path + " указан дважды с разными sha256");
        }
    }
    return listed;
}

void resolve_addresses(std::vector<ListedFile>& listed, const std::string& api_base, int workers) {
    const LauncherUrls urls(api_base);
    run_in_slices(listed.size(), workers, PACK_CHECK_SLICE, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            listed[i].url = urls.resolve(listed[i].entry->url);
    });
}

}  // namespace quillmar
