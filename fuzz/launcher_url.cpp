// Addresses from the pack metadata, resolved against the API's base: the first byte picks the
// base, the rest is the reference. Whatever is accepted is https on the base's very origin,
// printable ASCII up to its fragment, and resolves to itself again.
#include "core/text.h"
#include "net/url_rules.h"
#include "support/fuzz_support.h"

using namespace quillmar;

namespace {

struct Base {
    const char* api_base;
    const char* origin;  // what every accepted address starts with; nullptr: nothing is accepted
};

constexpr Base BASES[] = {
    {"https://api.quillmar.test", "https://api.quillmar.test/"},
    {"https://api.quillmar.test:8443/base", "https://api.quillmar.test:8443/"},
    {"https://Stand.In.Example/api/v1/", "https://stand.in.example/"},
    {"https://player@api.quillmar.test", "https://player@api.quillmar.test/"},
    // the stand-in's plain loopback address: never a download origin
    {"http://127.0.0.1:8080", nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const Base& base = BASES[data[0] % std::size(BASES)];
    const std::string url = resolve_launcher_url(fuzz::text_of(data + 1, size - 1), base.api_base);
    if (url.empty())
        return 0;
    fuzz::check(base.origin != nullptr, "an address was accepted on a plain http base", url);
    fuzz::check(lower_case(url).starts_with(base.origin), "an address on another origin was accepted", url);
    // The fragment never leaves this machine, and the URL parser keeps its bytes as they came.
    for (unsigned char c : url.substr(0, url.find('#')))
        fuzz::check(c > 0x20 && c < 0x7f, "an accepted address holds a blank, control or non-ASCII byte",
                    url);
    fuzz::check(resolve_launcher_url(url, base.api_base) == url,
                "an accepted address doesn't resolve to itself", url);
    return 0;
}
