#pragma once

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "core/clock.h"
#include "net/http_session.h"
#include "provision/pack/pack_meta.h"

namespace quillmar {

inline constexpr Clock::Duration PACK_META_TTL = std::chrono::seconds(120);

// The last pack metadata fetched, with the time its fetch started and the API it came from (a
// document of another API is never served). Time and document are read and replaced together
// under one lock; fetches themselves run unlocked, so two callers may both fetch and the later
// store wins.
class PackMetaCache {
  public:
    explicit PackMetaCache(Clock& clock) : _clock(clock) {}

    Clock& clock() const { return _clock; }
    // The cached document of `api_base` while it is younger than PACK_META_TTL, else nothing.
    std::shared_ptr<const PackMeta> fresh(Clock::TimePoint now, const std::string& api_base) const;
    void store(Clock::TimePoint fetched_at, std::shared_ptr<const PackMeta> meta, std::string api_base = {});

  private:
    Clock& _clock;
    mutable std::mutex _mutex;
    Clock::TimePoint _fetched_at{};
    std::shared_ptr<const PackMeta> _meta;
    std::string _api_base;
};

// GET API_BASE/downloads/pack.json unless the cache holds a fresh copy. Throws the request's
// failure (HttpStatusError for an error status), the JSON decoder's error for a body that isn't
// JSON, or a UserError for a document that can't be read; a failure caches nothing. `stop`
// abandons the request.
std::shared_ptr<const PackMeta> fetch_pack_meta(HttpSession& http, const std::string& api_base,
                                                PackMetaCache& cache, std::stop_token stop = {});

}  // namespace quillmar
