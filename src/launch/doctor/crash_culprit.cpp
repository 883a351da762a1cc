#include "launch/doctor/crash_culprit.h"

#include <algorithm>
#include <iterator>

#include "core/text.h"

namespace quillmar {

namespace {

// Frames of these are the game's, Forge's, Java's or a library's, never a mod's own code.
constexpr std::string_view NOT_MOD_PACKAGES[] = {"java.",
                                                 "javax.",
                                                 "jdk.",
                                                 "sun.",
                                                 "com.sun.",
                                                 "net.minecraft.",
                                                 "net.minecraftforge.",
                                                 "cpw.mods.",
                                                 "org.spongepowered.",
                                                 "com.mojang.",
                                                 "org.lwjgl.",
                                                 "io.netty.",
                                                 "com.google.",
                                                 "it.unimi.",
                                                 "org.apache.",
                                                 "org.objectweb.",
                                                 "com.llamalad7.mixinextras.",
                                                 "net.fabricmc.",
                                                 "kotlin.",
                                                 "org.slf4j.",
                                                 "oshi.",
                                                 "com.electronwill.nightconfig."};
constexpr std::string_view NOT_MOD_IDS[] = {"minecraft", "forge", "mixinextras", "none"};

bool mod_id_like(std::string_view text) {
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}

bool not_a_mod(std::string_view mod_id) {
    return std::find(std::begin(NOT_MOD_IDS), std::end(NOT_MOD_IDS), lower_ascii(mod_id)) !=
           std::end(NOT_MOD_IDS);
}

// "Ice and Fire (iceandfire)" or "Create (create), Version: 0.5.1.f": the name and the id.
std::optional<std::pair<std::string, std::string>> named_mod(std::string_view text) {
    const std::size_t version = text.find("), Version:");
    const std::size_t close = version != std::string_view::npos ? version : text.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::size_t open = text.rfind('(', close);
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::string id(text.substr(open + 1, close - open - 1));
    if (!mod_id_like(id))
        return std::nullopt;
    return std::pair{trim(text.substr(0, open)), id};
}

void note_suspected(CrashMentions& mentions, std::string_view text) {
    if (const auto mod = named_mod(text)) {
        mentions.suspected.push_back(mod->second);
        mentions.suspected_names.push_back(mod->first);
    }
}

// "Suspected Mods: A (a), B (b)" on one line, or "Suspected Mod:" followed by one mod a line.
void read_suspected(CrashMentions& mentions, const std::vector<std::string>& report, std::size_t& i) {
    const std::string& line = report[i];
    const std::string rest = trim(std::string_view(line).substr(line.find(':') + 1));
    if (!rest.empty()) {
        std::size_t at = 0;
        while (at < rest.size()) {
            const std::size_t close = rest.find(')', at);
            if (close == std::string::npos)
                break;
            note_suspected(mentions, std::string_view(rest).substr(at, close + 1 - at));
            at = rest.find_first_not_of(", ", close + 1);
        }
        return;
    }
    for (++i; i < report.size(); ++i) {
        const std::string& next = report[i];
        if (next.starts_with("Stacktrace:") || next.starts_with("--") || next.starts_with("Details:")) {
            --i;
            return;
        }
        if (next.find("), Version:") != std::string::npos)
            note_suspected(mentions, next);
    }
}

// "at TRANSFORMER/create@0.5.1.f/com.simibubi.create.Foo.bar(Foo.java:1) ~[create.jar%23100!/:?]"
std::optional<CrashMentions::Frame> frame_of(std::string_view line) {
    const std::string_view at = line.substr(3);
    const std::size_t paren = at.find('(');
    const std::string_view qualified = at.substr(0, paren);
    CrashMentions::Frame frame;
    std::string_view code = qualified;
    for (std::size_t slash = code.find('/'); slash != std::string_view::npos; slash = code.find('/')) {
        const std::string_view part = code.substr(0, slash);
        if (part == "MC-BOOTSTRAP")
            return std::nullopt;
        if (const std::size_t sign = part.find('@'); sign != std::string_view::npos)
            frame.mod_id = std::string(part.substr(0, sign));
        code = code.substr(slash + 1);
    }
    const std::size_t method = code.rfind('.');
    const std::size_t type =
        method == std::string_view::npos ? std::string_view::npos : code.rfind('.', method - 1);
    if (type == std::string_view::npos)
        return std::nullopt;
    frame.package = std::string(code.substr(0, type));
    for (const std::string_view prefix : NOT_MOD_PACKAGES)
        if ((frame.package + ".").starts_with(prefix))
            return std::nullopt;
    if (!frame.mod_id.empty() && not_a_mod(frame.mod_id))
        return std::nullopt;
    if (paren != std::string_view::npos) {
        const std::size_t bracket = at.find('[', paren);
        if (bracket != std::string_view::npos) {
            const std::string_view inside = at.substr(bracket + 1);
            const std::string_view jar = inside.substr(0, inside.find_first_of("%!:]"));
            if (jar.ends_with(".jar"))
                frame.jar = std::string(jar);
        }
    }
    return frame;
}

// "create-1.20.1-0.5.1.f.jar |Create |create |0.5.1.f |DONE |Manifest: NOSIGNATURE"
std::optional<CrashMentions::Listed> listed_of(std::string_view line) {
    std::vector<std::string> fields;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t bar = std::min(line.find('|', at), line.size());
        fields.push_back(trim(line.substr(at, bar - at)));
        at = bar + 1;
    }
    if (fields.size() < 4 || !fields[0].ends_with(".jar") || !mod_id_like(fields[2]))
        return std::nullopt;
    return CrashMentions::Listed{fields[0], fields[1], fields[2]};
}

}  // namespace

CrashMentions crash_mentions(const std::vector<std::string>& report) {
    CrashMentions mentions;
    for (std::size_t i = 0; i < report.size(); ++i) {
        const std::string& line = report[i];
        if (line.starts_with("Suspected Mod")) {
            read_suspected(mentions, report, i);
        } else if (line.starts_with("at ")) {
            if (mentions.frames.size() < CULPRIT_FRAMES)
                if (auto frame = frame_of(line))
                    mentions.frames.push_back(std::move(*frame));
        } else if (line.find('|') != std::string::npos) {
            if (auto listed = listed_of(line))
                mentions.mod_list.push_back(std::move(*listed));
        }
    }
    return mentions;
}

std::optional<Culprit> crash_culprit(const CrashMentions& mentions,
                                     const std::function<const InstalledMods&()>& installed) {
    Culprit culprit;
    for (std::size_t i = 0; i < mentions.suspected.size() && culprit.mod_id.empty(); ++i)
        if (!not_a_mod(mentions.suspected[i])) {
            culprit.mod_id = mentions.suspected[i];
            culprit.name = mentions.suspected_names[i];
        }
    auto listed = [&](auto matches) -> const CrashMentions::Listed* {
        const auto found = std::find_if(mentions.mod_list.begin(), mentions.mod_list.end(), matches);
        return found == mentions.mod_list.end() ? nullptr : &*found;
    };
    auto take_jar = [&](const ModJar* jar) {
        if (!jar || jar->mods.empty())
            return false;
        culprit.mod_id = jar->mods.front().id;
        culprit.name = jar->mods.front().name;
        culprit.file = jar->file;
        return true;
    };
    for (const CrashMentions::Frame& frame : mentions.frames) {
        if (!culprit.mod_id.empty())
            break;
        if (!frame.mod_id.empty()) {
            culprit.mod_id = frame.mod_id;
        } else if (!frame.jar.empty()) {
            if (const auto* entry = listed([&](const auto& l) { return l.file == frame.jar; })) {
                culprit.mod_id = entry->mod_id;
            } else {
                take_jar(installed().by_file(frame.jar));
            }
        } else {
            take_jar(installed().by_package(frame.package));
        }
    }
    if (culprit.mod_id.empty() || not_a_mod(culprit.mod_id))
        return std::nullopt;
    if (const auto* entry = listed([&](const auto& l) { return l.mod_id == culprit.mod_id; })) {
        if (culprit.name.empty())
            culprit.name = entry->name;
        culprit.file = entry->file;
    }
    if (culprit.file.empty() || culprit.name.empty())
        if (const ModJar* jar = installed().by_mod(culprit.mod_id)) {
            if (culprit.file.empty())
                culprit.file = jar->file;
            for (const ModJar::Mod& mod : jar->mods)
                if (mod.id == culprit.mod_id && culprit.name.empty())
                    culprit.name = mod.name;
        }
    return culprit;
}

}  // namespace quillmar
