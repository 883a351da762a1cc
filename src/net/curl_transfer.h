#pragma once

#include <exception>
#include <optional>

#include "net/curl_pool.h"
#include "net/http_types.h"
#include "net/request_error.h"

namespace quillmar::net_detail {

// How a failed attempt may be repeated: connection failures always, read failures only for
// methods that are retried, and nothing once part of the body has reached the caller's sink.
enum class FailureStage { connect, read, final };

struct AttemptResult {
    std::optional<HttpResponse> response;
    std::optional<RequestError> error;
    FailureStage stage = FailureStage::final;
    std::exception_ptr sink_failure;  // the sink threw; passed on unchanged
};

// One attempt, no retries. With a sink, the body of a success reply (below 400) goes to the
// sink; every other body is kept in the response, an error reply's cut to ERROR_BODY_CEILING.
AttemptResult run_attempt(CurlPool& pool, const HttpRequest& request, const ChunkSink* sink,
                          const HeadSink* head = nullptr);

}  // namespace quillmar::net_detail
