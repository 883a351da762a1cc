#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmar::devserver {

// One scripted answer for the next request to a path.
struct CannedReply {
    int status = 200;
    std::string body{};
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers{};
    std::chrono::milliseconds delay{0};  // before answering
    bool pass_through = false;           // after the delay, answer as the route always does
    // Announce the whole body's length, send only this many bytes, wait `stall`, drop the connection.
    std::optional<std::size_t> cut_after{};
    std::chrono::milliseconds stall{0};
    // Sends the body in blocks of this many bytes with `pace` between them: a slow server.
    std::optional<std::size_t> paced_block{};
    std::chrono::milliseconds pace{0};
    // Answers a Range request with the whole body, as servers without range support do.
    bool ignore_range = false;
    // Sends the body in chunks, so the answer (to HEAD as well) announces no Content-Length.
    bool chunked = false;
    // Sends the body over and over, chunked, until the client hangs up: a reply without end.
    bool endless = false;
};

struct SeenRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
    int remote_port = 0;  // tells connections apart

    std::optional<std::string> header(const std::string& name) const;  // any case
};

// Scripted faults per path and the record of what was asked. Shared by the server's threads.
class FaultScript {
  public:
    // Queues `reply` for the next `times` requests to `path` (no query).
    void push(const std::string& path, const CannedReply& reply, int times = 1);
    std::optional<CannedReply> take(const std::string& path);
    // Forgets the replies still queued for `path`: its route answers again.
    void drop(const std::string& path);

    void record(SeenRequest request);
    std::vector<SeenRequest> seen(const std::string& path) const;
    // How many requests each path has had so far.
    std::map<std::string, std::size_t> seen_counts() const;

    // Waits that end early once the server stops, so a stop never waits for a delay.
    void wait(std::chrono::milliseconds duration);
    void interrupt();
    bool interrupted() const;

  private:
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _interrupted = false;
    std::map<std::string, std::deque<CannedReply>> _queues;
    std::map<std::string, std::vector<SeenRequest>> _seen;
};

}  // namespace quillmar::devserver
