#include "net/curl_transfer.h"

#include "core/text.h"
#include "net/url_rules.h"

#include <curl/curl.h>

#include <charconv>
#include <chrono>
#include <memory>
#include <stop_token>
#include <string>

namespace quillmar::net_detail {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Transfer {
    Transfer(CURL* easy_, const HttpRequest& request_, const ChunkSink* sink_, const HeadSink* head_)
        : easy(easy_), request(request_), sink(sink_), head(head_) {}

    CURL* easy;
    const HttpRequest& request;
    const ChunkSink* sink;
    const HeadSink* head;
    HttpResponse response;
    bool body_to_sink = false;
    bool body_started = false;
    bool delivered = false;
    bool cancelled = false;
    bool read_timed_out = false;
    bool too_large = false;
    bool deadline_passed = false;
    bool error_body_cut = false;
    std::uint64_t body_bytes = 0;
    SteadyClock::time_point started = SteadyClock::now();
    std::exception_ptr sink_failure;
    SteadyClock::time_point last_activity = SteadyClock::now();
    curl_off_t last_down = 0;
    curl_off_t last_up = 0;
    SteadyClock::time_point window_started = SteadyClock::now();  // of the low-speed stretch
    curl_off_t window_moved = 0;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    transfer.last_activity = SteadyClock::now();
    std::string_view line = trim_view(std::string_view(data, length));
    if (line.starts_with("HTTP/")) {
        // A new answer (after a redirect or a 100 Continue): only the last one counts.
        transfer.response.headers.clear();
        transfer.body_started = false;
        transfer.body_bytes = 0;
        const auto space = line.find(' ');
        int status = 0;
        if (space != std::string_view::npos)
            std::from_chars(line.data() + space + 1, line.data() + line.size(), status);
        transfer.response.status = status;
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        transfer.response.headers.add(std::string(trim_view(line.substr(0, colon))),
                                      std::string(trim_view(line.substr(colon + 1))));
    }
    return length;
}

// Only a detail is read from an error reply: its start is kept and the transfer ends there, so
// an endless one can't fill memory. The reply still counts as answered.
size_t keep_error_body(Transfer& transfer, std::string_view chunk) {
    std::string& body = transfer.response.body;
    const size_t room = ERROR_BODY_CEILING - body.size();
    body.append(chunk.substr(0, room));
    if (chunk.size() <= room)
        return chunk.size();
    transfer.error_body_cut = true;
    return 0;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    transfer.last_activity = SteadyClock::now();
    if (transfer.request.stop.stop_requested()) {
        transfer.cancelled = true;
        return 0;
    }
    if (transfer.response.status >= 400)
        return keep_error_body(transfer, std::string_view(data, length));
    transfer.body_bytes += length;
    if (transfer.body_bytes > transfer.request.max_body) {
        transfer.too_large = true;  // an endless body must fill neither memory nor the disk
        return 0;
    }
    if (!transfer.body_started) {
        transfer.body_started = true;
        const int status = transfer.response.status;
        transfer.body_to_sink = transfer.sink && status >= 200 && status < 400;
        if (transfer.body_to_sink && transfer.head) {
            try {
                (*transfer.head)(status, transfer.response.headers);
            } catch (...) {
                transfer.sink_failure = std::current_exception();
                return 0;
            }
        }
    }
    if (!transfer.body_to_sink) {
        transfer.response.body.append(data, length);
        return length;
    }
    try {
        if (!(*transfer.sink)(std::string_view(data, length))) {
            transfer.cancelled = true;
            return 0;
        }
    } catch (...) {
        transfer.sink_failure = std::current_exception();
        return 0;
    }
    transfer.delivered = true;
    return length;
}

// The read time-out is the longest silence once the connection is up. libcurl's
// LOW_SPEED_LIMIT/TIME can't say that (it averages the speed over several seconds and counts
// whole seconds), so the progress callback, which libcurl calls about once a second even
// when idle, measures it: accurate to about a second.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto& transfer = *static_cast<Transfer*>(user);
    const auto now = SteadyClock::now();
    if (transfer.request.stop.stop_requested()) {
        transfer.cancelled = true;
        return 1;
    }
    if (transfer.request.timeouts.total.count() > 0 &&
        now - transfer.started > transfer.request.timeouts.total) {
        transfer.deadline_passed = true;
        return 1;
    }
    if (down != transfer.last_down || up != transfer.last_up) {
        transfer.last_down = down;
        transfer.last_up = up;
        transfer.last_activity = now;
    }
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    if (pretransfer == 0) {  // still connecting: the connect time-out's business
        transfer.last_activity = now;
        transfer.window_started = now;
        return 0;
    }
    if (now - transfer.last_activity > transfer.request.timeouts.read) {
        transfer.read_timed_out = true;
        return 1;
    }
    const Timeouts& timeouts = transfer.request.timeouts;
    if (timeouts.low_speed_window.count() > 0 && now - transfer.window_started >= timeouts.low_speed_window) {
        const curl_off_t moved = down + up;
        if (static_cast<std::uint64_t>(moved - transfer.window_moved) < timeouts.low_speed_bytes) {
            transfer.read_timed_out = true;
            return 1;
        }
        transfer.window_started = now;
        transfer.window_moved = moved;
    }
    return 0;
}

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

Slist header_list(const HttpRequest& request) {
    curl_slist* list = nullptr;
    auto append = [&](const std::string& line) {
        if (auto* next = curl_slist_append(list, line.c_str()))
            list = next;
    };
    for (const auto& [name, value] : request.headers.fields())
        append(value.empty() ? name + ";" : name + ": " + value);  // "Name;" sends an empty value
    // No "Expect: 100-continue" round trip, and no form content type on a bare POST.
    append("Expect:");
    if (request.method == "POST" && !request.headers.contains("Content-Type"))
        append("Content-Type:");
    return Slist(list);
}

// https everywhere; plain http only where the address asked was already http on the loopback
// (the stand-in), so a redirect can never downgrade a call to plain text.
void set_protocols(CURL* easy, const HttpRequest& request) {
    const char* allowed = is_plain_loopback_url(request.url) ? "http,https" : "https";
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, allowed);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, allowed);
    // libcurl drops Authorization (and cookies) when a redirect leaves the origin; never undo that.
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
}

void set_method(CURL* easy, const HttpRequest& request) {
    if (request.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.head_follows_redirects ? 1L : 0L);
        return;
    }
    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        if (request.method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    const bool follow = request.method == "GET" || request.method == "POST";
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 30L);
}

struct Failure {
    const char* kind;
    FailureStage stage;
};

Failure classify(CURLcode code) {
    using namespace request_error_kind;
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return {CONNECTION, FailureStage::connect};
        case CURLE_OPERATION_TIMEDOUT:  // only the connect time-out is set in libcurl
            return {CONNECT_TIMEOUT, FailureStage::connect};
        case CURLE_SSL_CONNECT_ERROR:  // the handshake broke off
            return {SSL, FailureStage::connect};
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_USE_SSL_FAILED:
            return {SSL, FailureStage::final};  // a refused certificate stays refused
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
            return {CONNECTION, FailureStage::read};
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return {BROKEN_BODY, FailureStage::read};
        case CURLE_TOO_MANY_REDIRECTS:
            return {TOO_MANY_REDIRECTS, FailureStage::final};
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {INVALID_URL, FailureStage::final};
        default:
            return {OTHER, FailureStage::final};
    }
}

// The transfer in its multi handle, so that a stop ends the wait for the network at once; with
// curl_easy_perform libcurl would look at the stop (in on_progress) only about once a second
// while the line is quiet.
CURLcode perform(CURLM* multi, CURL* easy, Transfer& transfer) {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode code = CURLE_OK;
    {
        const std::stop_callback wake(transfer.request.stop, [multi] { curl_multi_wakeup(multi); });
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_OUT_OF_MEMORY;
                break;
            }
            if (running == 0)
                break;
            if (transfer.request.stop.stop_requested()) {
                transfer.cancelled = true;
                code = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
                code = CURLE_OUT_OF_MEMORY;
                break;
            }
        }
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy && code == CURLE_OK)
            code = message->data.result;
    curl_multi_remove_handle(multi, easy);  // a transfer cut short takes its connection with it
    return code;
}

}  // namespace

AttemptResult run_attempt(CurlPool& pool, const HttpRequest& request, const ChunkSink* sink,
                          const HeadSink* head) {
    CurlPool::Lease lease = pool.acquire();
    CURL* easy = lease.easy();
    Transfer transfer(easy, request, sink, head);
    char error_text[CURL_ERROR_SIZE] = "";
    const Slist headers = header_list(request);

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    set_protocols(easy, request);
    set_method(easy, request);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeouts.connect.count()));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);

    const CURLcode code = perform(static_cast<CURLM*>(lease.multi()), easy, transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);

    AttemptResult result;
    if (transfer.sink_failure) {
        result.sink_failure = transfer.sink_failure;
        return result;
    }
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.error_body_cut)) {
        long status = 0;
        char* final_url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &final_url);
        transfer.response.status = static_cast<int>(status);
        transfer.response.url = final_url ? final_url : request.url;
        result.response = std::move(transfer.response);
        return result;
    }
    std::string detail = *error_text ? error_text : curl_easy_strerror(code);
    Failure failure = classify(code);
    if (transfer.cancelled) {
        failure = {request_error_kind::CANCELLED, FailureStage::final};
        detail = "the transfer was stopped by its receiver";
    } else if (transfer.too_large) {
        failure = {request_error_kind::TOO_LARGE, FailureStage::final};
        detail = "the answer from " + request.url + " is longer than " + std::to_string(request.max_body) +
                 " bytes";
    } else if (transfer.deadline_passed) {
        failure = {request_error_kind::DEADLINE, FailureStage::final};
        detail = "no complete answer within " + std::to_string(request.timeouts.total.count()) + " ms from " +
                 request.url;
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        failure = {request_error_kind::INSECURE_URL, FailureStage::final};
        detail = "refused a plain-text or unknown address (https only): " + detail;
    } else if (transfer.read_timed_out) {
        failure = {request_error_kind::READ_TIMEOUT, FailureStage::read};
        detail = "no data for " + std::to_string(request.timeouts.read.count()) + " ms from " + request.url;
    }
    if (transfer.delivered)
        failure.stage = FailureStage::final;
    result.error.emplace(failure.kind, detail);
    result.stage = failure.stage;
    return result;
}

}  // namespace quillmar::net_detail
