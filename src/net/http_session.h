#pragma once

#include <memory>
#include <string>

#include "core/clock.h"
#include "net/http_types.h"
#include "net/request_error.h"

namespace quillmar {

namespace net_detail {
class CurlPool;
}

// The process-wide HTTP session. Every call carries the retry policy of retry_policy.h:
// statuses that outlast the retries come back as an ordinary reply; transport failures
// that do throw RequestError. Certificates are always verified; addresses and redirects are
// https only (plain http only on the loopback, for the stand-in), and the Authorization
// header never follows a redirect to another origin. Safe to use from any
// number of threads at once; open connections are kept for the next requests.
class HttpSession {
  public:
    // Waits between attempts go through `clock`, which must outlive the session.
    // `extra_ca_file`: a PEM file trusted in addition to the system's certificates (an
    // unreadable one adds nothing).
    explicit HttpSession(Clock& clock, const std::string& extra_ca_file = {});
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // The whole reply, body included; of a failed reply (400 and above), the first
    // ERROR_BODY_CEILING bytes of its body.
    HttpResponse send(const HttpRequest& request);

    // The body of a success reply (below 400) goes to `sink` chunk by chunk and the returned
    // body stays empty; a failed reply keeps the start of its body in the response, as send().
    // Once a chunk has reached the sink, a broken transfer is not repeated: it throws. A sink
    // returning false ends the call with RequestError kind "Cancelled"; an exception from the
    // sink passes through unchanged. `head` hears the status and headers just before the first
    // chunk of each attempt.
    HttpResponse stream(const HttpRequest& request, const ChunkSink& sink, const HeadSink& head = {});

  private:
    HttpResponse perform(const HttpRequest& request, const ChunkSink* sink, const HeadSink* head);
    void wait(Clock::Duration duration, const HttpRequest& request);

    Clock& _clock;
    std::unique_ptr<net_detail::CurlPool> _pool;
};

// The launcher's session: its retries wait on `clock`, and QUILLMAR_CA_BUNDLE is the extra
// trusted CA.
std::shared_ptr<HttpSession> make_http(Clock& clock);

}  // namespace quillmar
