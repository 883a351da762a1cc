#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quillmar {

// An http:// address whose host is the loopback (127.0.0.0/8, ::1 or localhost): the only
// plain-text addresses the launcher talks to, and only for the stand-in of its services.
bool is_plain_loopback_url(std::string_view url);

// Resolves `reference` (trimmed) against `api_base` + "/" the way RFC 3986 resolves a
// reference, and keeps the result only when it is https on the very origin of `api_base`
// (host compared without regard to case, same port and user part). Refused or blank: "".
// For what the launcher downloads and runs: the pack's files and archive.
std::string resolve_launcher_url(std::string_view reference, std::string_view api_base);

// resolve_launcher_url for the many references of one API base, read once; from any number of
// threads at once.
class LauncherUrls {
  public:
    explicit LauncherUrls(std::string_view api_base);
    std::string resolve(std::string_view reference) const;

    struct Base;

  private:
    std::shared_ptr<const Base> _base;
};

// A picture's address (a banner, an avatar) as the API gives it: an http or https address of
// any host as it stands, anything else a path under `api_base`, whatever slashes lead it. Blank,
// nothing but slashes, or another scheme: "".
std::string picture_url(std::string_view reference, std::string_view api_base);

}  // namespace quillmar
