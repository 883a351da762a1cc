// What the game, its mods and other players' chat leave in its logs, as the crash doctor reads
// them: the first byte picks the source and the exit code, the rest is lines. Whatever comes, the
// doctor names no more causes than it may, and what it shows is whole UTF-8 without control
// characters, each captured name cut short.
#include "launch/doctor/crash_doctor.h"
#include "core/utf8.h"
#include "support/fuzz_support.h"

using namespace quillmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    constexpr std::int64_t CODES[] = {0, 1, -9, -11, 0xC0000005, 0xC000013A, 255, -6};
    CrashEvidence evidence;
    evidence.exit_code = CODES[data[0] % std::size(CODES)];
    std::vector<std::string>* sources[] = {&evidence.game_output, &evidence.latest_log,
                                           &evidence.crash_report, &evidence.fml_report};
    std::vector<std::string>& lines = *sources[(data[0] >> 3) % std::size(sources)];
    const std::string text = replace_invalid_utf8(fuzz::text_of(data + 1, size - 1));
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // The blamed mod's name comes from the report as well: it must come out as tamed as a capture.
    if (data[0] & 0x80)
        evidence.culprit =
            Culprit{.mod_id = "a\x01mod", .name = text.substr(0, 300), .file = "x.jar", .in_pack = true};
    const std::vector<Diagnosis> diagnoses = diagnose(crash_rules(), evidence);
    fuzz::check(diagnoses.size() <= DIAGNOSES_MAX, "more causes than the report may name", text);
    for (const Diagnosis& diagnosis : diagnoses) {
        fuzz::check(is_valid_utf8(diagnosis.text), "a diagnosis that isn't UTF-8", diagnosis.text);
        for (unsigned char c : diagnosis.text)
            fuzz::check(c >= 0x20 && c != 0x7f, "a control character in a diagnosis", diagnosis.text);
        fuzz::check(diagnosis.text.size() < 2048, "a diagnosis past any rule's length", diagnosis.text);
    }
    return 0;
}
