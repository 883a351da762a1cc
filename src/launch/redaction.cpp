#include "launch/redaction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace quillmar {

namespace {

constexpr std::size_t SECRET_MIN_CHARS = 6;
constexpr std::size_t NAME_MIN_CHARS = 3;

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool same_at(std::string_view text, std::size_t at, std::string_view needle, bool any_case) {
    if (at + needle.size() > text.size())
        return false;
    for (std::size_t i = 0; i < needle.size(); ++i) {
        const char a = text[at + i];
        const char b = needle[i];
        if (any_case ? lower(a) != lower(b) : a != b)
            return false;
    }
    return true;
}

// Every occurrence of `needle` (in any case when asked; as a whole word when asked) replaced.
std::string replaced(std::string_view text, std::string_view needle, std::string_view placeholder,
                     bool any_case, bool whole_word = false) {
    if (needle.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (same_at(text, at, needle, any_case) &&
            (!whole_word || ((at == 0 || !word_char(text[at - 1])) &&
                             (at + needle.size() == text.size() || !word_char(text[at + needle.size()]))))) {
            out += placeholder;
            at += needle.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

std::string without_hyphens(std::string_view text) {
    std::string plain;
    for (const char c : text)
        if (c != '-')
            plain += c;
    return plain;
}

// The value that follows a key: after blanks, "=", ":" or ", ", up to a blank or what ends a
// list or a member; the value's own quotes are kept out of it.
struct ValueSpan {
    std::size_t begin;
    std::size_t end;
};

std::optional<ValueSpan> value_after(std::string_view text, std::size_t at, bool quoted_only) {
    std::size_t i = at;
    bool separator = false;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '=' || text[i] == ':' || text[i] == ',')) {
        separator = true;
        ++i;
    }
    if (!separator || i >= text.size())
        return std::nullopt;
    if (text[i] == '"' || text[i] == '\'') {
        const char quote = text[i];
        const std::size_t close = text.find(quote, i + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        return ValueSpan{i + 1, close};
    }
    if (quoted_only)
        return std::nullopt;
    std::size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ',' &&
           text[end] != ']' && text[end] != '&' && text[end] != ';' && text[end] != '"')
        ++end;
    if (end == i)
        return std::nullopt;
    return ValueSpan{i, end};
}

// Already hidden, or the scheme word of an Authorization header whose token follows.
bool nothing_to_hide(std::string_view value) {
    return value.starts_with("<") || value.find("\u2744") != std::string_view::npos || value == "Bearer" ||
           value == "Basic" ||
           std::all_of(value.begin(), value.end(), [](char c) { return c == '*' || c == '?'; });
}

// Each key's value replaced; `quoted_keys` are matched only as JSON members ("key": "value").
std::string values_replaced(std::string_view text, std::string_view key, std::string_view placeholder,
                            bool quoted_key) {
    std::string out;
    std::size_t copied = 0;
    const std::string needle = quoted_key ? "\"" + std::string(key) + "\"" : std::string(key);
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        if (!quoted_key && at > 0 && (word_char(text[at - 1]) || text[at - 1] == '-') &&
            !std::string_view(key).starts_with("--"))
            continue;
        if (at + needle.size() < text.size() && word_char(text[at + needle.size()]))
            continue;
        const auto value = value_after(text, at + needle.size(), quoted_key);
        if (!value || value->begin < copied)
            continue;
        const std::string_view found = text.substr(value->begin, value->end - value->begin);
        if (nothing_to_hide(found))
            continue;
        out.append(text.substr(copied, value->begin - copied));
        out += placeholder;
        copied = value->end;
    }
    out.append(text.substr(copied));
    return out;
}

bool ip_context_before(std::string_view text, std::size_t at) {
    if (at == 0)
        return true;
    const char c = text[at - 1];
    // A version (mod-1.2.3.4, v1.2.3.4) is no address.
    return !std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' && c != '+';
}

// The length of an IPv4 address at `at`, or 0.
std::size_t ipv4_at(std::string_view text, std::size_t at, bool& keep) {
    std::size_t i = at;
    std::array<int, 4> parts{};
    for (int part = 0; part < 4; ++part) {
        std::size_t digits = 0;
        int value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 3) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || value > 255)
            return 0;
        parts[static_cast<std::size_t>(part)] = value;
        if (part < 3) {
            if (i >= text.size() || text[i] != '.')
                return 0;
            ++i;
        }
    }
    if (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
        return 0;
    keep = parts[0] == 127 || (parts[0] == 0 && parts[1] == 0 && parts[2] == 0 && parts[3] == 0);
    return i - at;
}

bool hex_digit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The length of an IPv6 address (or a MAC address) at `at`, or 0: groups of up to four hex
// digits, with "::" or at least five colons.
std::size_t ipv6_at(std::string_view text, std::size_t at) {
    std::size_t i = at;
    int colons = 0;
    bool double_colon = false;
    std::size_t group = 0;
    while (i < text.size() && (hex_digit(text[i]) || text[i] == ':')) {
        if (text[i] == ':') {
            if (i > at && text[i - 1] == ':')
                double_colon = true;
            ++colons;
            group = 0;
        } else if (++group > 4) {
            return 0;
        }
        ++i;
    }
    if (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '.'))
        return 0;
    // More colons than an address has: a certificate's fingerprint, no address.
    if (colons < 2 || colons > 7 || !(double_colon || colons >= 5) || i - at < 3)
        return 0;
    return i - at;
}

std::string addresses_replaced(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (ip_context_before(text, at) && (hex_digit(text[at]) || text[at] == ':')) {
            bool keep = false;
            if (std::size_t length =
                    std::isdigit(static_cast<unsigned char>(text[at])) ? ipv4_at(text, at, keep) : 0) {
                out += keep ? std::string(text.substr(at, length)) : std::string(REDACTED_IP);
                at += length;
                continue;
            }
            if (const std::size_t length = ipv6_at(text, at)) {
                out += REDACTED_IP;
                at += length;
                continue;
            }
        }
        out += text[at++];
    }
    return out;
}

}  // namespace

std::string redact(std::string_view text, const Secrets& secrets) {
    std::string out(text);
    std::vector<std::string> homes;
    for (const std::string& home : secrets.home_folders) {
        if (home.size() < SECRET_MIN_CHARS)
            continue;
        std::string forward = home;
        std::replace(forward.begin(), forward.end(), '\\', '/');
        std::string backward = home;
        std::replace(backward.begin(), backward.end(), '/', '\\');
        homes.push_back(forward);
        homes.push_back(backward);
    }
    std::sort(homes.begin(), homes.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const std::string& home : homes)
        out = replaced(out, home, REDACTED_HOME, true);
    for (const std::string& token : secrets.tokens)
        if (token.size() >= SECRET_MIN_CHARS)
            out = replaced(out, token, REDACTED_TOKEN, false);
    if (secrets.device_id.size() >= SECRET_MIN_CHARS)
        out = replaced(out, secrets.device_id, REDACTED_DEVICE, true);
    if (secrets.player_uuid.size() >= SECRET_MIN_CHARS) {
        out = replaced(out, secrets.player_uuid, REDACTED_UUID, true);
        out = replaced(out, without_hyphens(secrets.player_uuid), REDACTED_UUID, true);
    }
    if (secrets.player_name.size() >= NAME_MIN_CHARS)
        out = replaced(out, secrets.player_name, REDACTED_PLAYER, true, true);

    struct Key {
        std::string_view key;
        std::string_view placeholder;
    };
    static constexpr Key FLAGS[] = {{"--accessToken", REDACTED_TOKEN}, {"--uuid", REDACTED_UUID},
                                    {"--username", REDACTED_PLAYER},   {"--xuid", REDACTED_TOKEN},
                                    {"--clientId", REDACTED_TOKEN},    {"Bearer", REDACTED_TOKEN},
                                    {"Authorization", REDACTED_TOKEN}};
    for (const Key& flag : FLAGS)
        out = values_replaced(out, flag.key, flag.placeholder, false);
    static constexpr Key MEMBERS[] = {{"token", REDACTED_TOKEN},       {"localToken", REDACTED_TOKEN},
                                      {"accessToken", REDACTED_TOKEN}, {"access_token", REDACTED_TOKEN},
                                      {"auth_token", REDACTED_TOKEN},  {"refresh_token", REDACTED_TOKEN},
                                      {"ticket", REDACTED_TOKEN},      {"password", REDACTED_TOKEN},
                                      {"deviceId", REDACTED_DEVICE},   {"device_id", REDACTED_DEVICE}};
    for (const Key& member : MEMBERS) {
        out = values_replaced(out, member.key, member.placeholder, true);
        out = values_replaced(out, member.key, member.placeholder, false);
    }
    return addresses_replaced(out);
}

}  // namespace quillmar
