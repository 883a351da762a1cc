// options.txt as the game (or a player's editor) leaves it, read the way the launcher reads it
// (undecodable bytes dropped): formatting keeps every option, and the launcher's rules hold
// after one pass and change nothing on a second one.
#include <algorithm>

#include "core/utf8.h"
#include "provision/client_options.h"
#include "support/fuzz_support.h"

using namespace quillmar;

namespace {

void check_same(const OptionsMap& a, const OptionsMap& b, std::string_view what) {
    fuzz::check(a.entries() == b.entries(), what, format_options(a));
}

// A first key that itself begins with a byte order mark (after a line without ":", or after a
// second mark) loses that mark when written and read again. The game never writes one.
bool starts_with_mark(const OptionsMap& options) {
    return !options.empty() && options.entries().front().first.starts_with("\xEF\xBB\xBF");
}

void check_pack_rule(const OptionsMap& options) {
    const auto packs = parse_options_list(*options.find("resourcePacks"));
    fuzz::check(!packs.empty() && packs.back() == QUILLMAR_RU_PACK_OPTION, "our pack is not last");
    fuzz::check(std::count_if(packs.begin(), packs.end(), is_our_pack) == 1, "our pack is listed twice");
    fuzz::check(std::find(packs.begin(), packs.end(), "vanilla") != packs.end(), "vanilla is missing");
    if (const std::string* incompatible = options.find("incompatibleResourcePacks")) {
        const auto list = parse_options_list(*incompatible);
        fuzz::check(std::none_of(list.begin(), list.end(), is_our_pack),
                    "our pack is listed as incompatible");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = drop_invalid_utf8(fuzz::text_of(data, size));
    const OptionsMap parsed = parse_options(text);
    const std::string formatted = format_options(parsed);
    fuzz::check(is_valid_utf8(formatted), "formatted options are not UTF-8");
    if (!starts_with_mark(parsed))
        check_same(parse_options(formatted), parsed, "options changed over a format and parse");

    OptionsMap options = parsed;
    ensure_quillmar_ru_resource_pack(options);
    check_pack_rule(options);
    fuzz::check(!ensure_quillmar_ru_resource_pack(options), "the pack rule changed its own result");

    for (bool fresh : {false, true}) {
        options = parsed;
        apply_client_defaults(options, fresh);
        const OptionsMap defaults = options;
        fuzz::check(!apply_client_defaults(options, fresh), "defaults changed their own result");
        check_same(options, defaults, "defaults changed their own result");
        enforce_client_limits(options);
        check_pack_rule(options);
        fuzz::check(*options.find("darkMojangStudiosBackground") == "true", "background not dark");
        const std::string* lang = parsed.find("lang");
        fuzz::check(*options.find("lang") == "ru_ru" || (lang && *lang == *options.find("lang")),
                    "lang changed to something other than ru_ru");
        const OptionsMap limited = options;
        fuzz::check(!enforce_client_limits(options), "the limits changed their own result");
        check_same(options, limited, "the limits changed their own result");
        if (!starts_with_mark(options))
            check_same(parse_options(format_options(options)), options, "rewritten options don't read back");
    }

    if (const auto fml = with_early_window_provider(text)) {
        fuzz::check(fml->find(EARLY_WINDOW_PROVIDER_LINE) != std::string::npos, "provider line missing");
        fuzz::check(!with_early_window_provider(*fml), "the provider line was not kept");
    }
    return 0;
}
