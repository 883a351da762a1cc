#include "provision/pack/pack_meta_cache.h"

#include "core/json_input.h"

#include "net/api_routes.h"
#include "net/http_status_error.h"

namespace quillmar {

std::shared_ptr<const PackMeta> PackMetaCache::fresh(Clock::TimePoint now,
                                                     const std::string& api_base) const {
    std::lock_guard lock(_mutex);
    if (_meta && _api_base == api_base && now - _fetched_at < PACK_META_TTL)
        return _meta;
    return nullptr;
}

void PackMetaCache::store(Clock::TimePoint fetched_at, std::shared_ptr<const PackMeta> meta,
                          std::string api_base) {
    std::lock_guard lock(_mutex);
    _fetched_at = fetched_at;
    _meta = std::move(meta);
    _api_base = std::move(api_base);
}

std::shared_ptr<const PackMeta> fetch_pack_meta(HttpSession& http, const std::string& api_base,
                                                PackMetaCache& cache, std::stop_token stop) {
    const auto started = cache.clock().now();
    if (auto cached = cache.fresh(started, api_base))
        return cached;
    const std::string url = api::url(api_base, api::PACK_META);
    HttpRequest request = HttpRequest::get(url);
    request.stop = std::move(stop);
    const HttpResponse response = http.send(request);
    require_success(response, url);
    Json document;
    try {
        document = parse_json_limited(response.body, OnMalformed::raise);
    } catch (const Json::parse_error&) {
        throw pack_meta_error("ответ не JSON");
    }
    auto meta = std::make_shared<const PackMeta>(parse_pack_meta(document));
    cache.store(started, meta, api_base);
    return meta;
}

}  // namespace quillmar
