#include "net/http_session.h"

#include "core/build_settings.h"
#include "net/curl_pool.h"
#include "net/curl_transfer.h"
#include "net/retry_policy.h"

namespace quillmar {

using net_detail::FailureStage;

HttpSession::HttpSession(Clock& clock, const std::string& extra_ca_file)
    : _clock(clock), _pool(std::make_unique<net_detail::CurlPool>(extra_ca_file)) {}

HttpSession::~HttpSession() = default;

HttpResponse HttpSession::send(const HttpRequest& request) {
    return perform(request, nullptr, nullptr);
}

HttpResponse HttpSession::stream(const HttpRequest& request, const ChunkSink& sink, const HeadSink& head) {
    return perform(request, &sink, head ? &head : nullptr);
}

HttpResponse HttpSession::perform(const HttpRequest& request, const ChunkSink* sink, const HeadSink* head) {
    for (int retry = 1;; ++retry) {
        const bool retries_left = retry <= RETRY_TOTAL;
        auto attempt = net_detail::run_attempt(*_pool, request, sink, head);
        if (attempt.sink_failure)
            std::rethrow_exception(attempt.sink_failure);

        if (attempt.error) {
            const bool repeatable =
                attempt.stage == FailureStage::connect ||
                (attempt.stage == FailureStage::read && is_retried_method(request.method));
            if (!retries_left || !repeatable)
                throw *attempt.error;
            wait(backoff_wait(retry), request);
            continue;
        }

        HttpResponse& response = *attempt.response;
        std::optional<std::chrono::seconds> retry_after;
        if (auto header = response.headers.get("Retry-After"); header && honours_retry_after(response.status))
            retry_after = parse_retry_after(*header, std::chrono::system_clock::now());
        if (!retries_left || !should_retry_status(request.method, response.status, retry_after.has_value()))
            return std::move(response);
        // A server that asks for a long pause gets its answer back as the failure it is, rather
        // than a worker held for that long.
        if (retry_after && *retry_after > RETRY_AFTER_CAP)
            return std::move(response);
        wait(retry_after ? Clock::Duration(*retry_after) : backoff_wait(retry), request);
    }
}

void HttpSession::wait(Clock::Duration duration, const HttpRequest& request) {
    if (!_clock.wait_for(duration, request.stop))
        throw RequestError(request_error_kind::CANCELLED, "the request was abandoned");
}

std::shared_ptr<HttpSession> make_http(Clock& clock) {
    return std::make_shared<HttpSession>(clock, build_setting("QUILLMAR_CA_BUNDLE"));
}

}  // namespace quillmar
