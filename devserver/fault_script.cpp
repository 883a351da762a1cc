/*
 * Keeps two books by request path under one mutex: replies queued by push, which take hands out
 * first in, first out, and the requests noted by record. A wait sleeps on a condition variable
 * until its time is up or interrupt raises a flag that is never lowered here, so later waits
 * return at once.
 */
#include "devserver/fault_script.h"

#include "net/http_types.h"

namespace quillmar::devserver {

std::optional<std::string> SeenRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (iequals(key, name))
            return value;
    return std::nullopt;
}

void FaultScript::push(const std::string& path, const CannedReply& reply, int times) {
    std::lock_guard lock(_mutex);
    for (int i = 0; i < times; ++i)
        _queues[path].push_back(reply);
}

void FaultScript::drop(const std::string& path) {
    std::lock_guard lock(_mutex);
    _queues.erase(path);
}

std::optional<CannedReply> FaultScript::take(const std::string& path) {
    std::lock_guard lock(_mutex);
    auto queue = _queues.find(path);
    // A queue emptied by earlier takes stays in the map, so finding the path isn't enough.
    if (queue == _queues.end() || queue->second.empty())
        return std::nullopt;
    CannedReply reply = std::move(queue->second.front());
    queue->second.pop_front();
    return reply;
}

void FaultScript::record(SeenRequest request) {
    std::lock_guard lock(_mutex);
    // The move itself happens inside push_back, after request.path has served as the key.
    _seen[request.path].push_back(std::move(request));
}

std::map<std::string, std::size_t> FaultScript::seen_counts() const {
    std::lock_guard lock(_mutex);
    std::map<std::string, std::size_t> counts;
    for (const auto& [path, requests] : _seen)
        counts[path] = requests.size();
    return counts;
}

std::vector<SeenRequest> FaultScript::seen(const std::string& path) const {
    std::lock_guard lock(_mutex);
    auto found = _seen.find(path);
    return found == _seen.end() ? std::vector<SeenRequest>{} : found->second;
}

void FaultScript::wait(std::chrono::milliseconds duration) {
    std::unique_lock lock(_mutex);
    // The flag is tested before sleeping and after each wake-up, so an earlier interrupt isn't
    // missed.
    _wake.wait_for(lock, duration, [this] { return _interrupted; });
}

bool FaultScript::interrupted() const {
    std::lock_guard lock(_mutex);
    return _interrupted;
}

void FaultScript::interrupt() {
    {
        std::lock_guard lock(_mutex);
        _interrupted = true;
    }
    _wake.notify_all();
}

}  // namespace quillmar::devserver
