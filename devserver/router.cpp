#include "devserver/router.h"

#include <algorithm>
#include <memory>

#include "net/http_types.h"

namespace quillmar::devserver {

namespace {

bool is_pseudo_header(const std::string& name) {
    // cpp-httplib files the peer's address among the headers.
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

SeenRequest seen_request(const httplib::Request& request) {
    SeenRequest seen{request.method, request.path, {}, request.body, request.remote_port};
    for (const auto& [name, value] : request.headers)
        if (!is_pseudo_header(name))
            seen.headers.emplace_back(name, value);
    return seen;
}

void cut_body(httplib::Response& response, const CannedReply& canned, FaultScript& faults) {
    auto body = std::make_shared<std::string>(std::move(response.body));
    response.body.clear();
    const std::string content_type = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    const size_t keep = std::min(*canned.cut_after, body->size());
    const auto stall = canned.stall;
    response.set_content_provider(
        body->size(), content_type,
        [body, keep, stall, &faults](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset < keep)
                sink.write(body->data() + offset, keep - offset);
            faults.wait(stall);
            return false;  // drops the connection short of the announced length
        });
}

void pace_body(httplib::Response& response, const CannedReply& canned, FaultScript& faults) {
    auto body = std::make_shared<std::string>(std::move(response.body));
    response.body.clear();
    const std::string content_type = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    const size_t block = std::max<size_t>(1, *canned.paced_block);
    response.set_content_provider(
        body->size(), content_type,
        [body, block, pace = canned.pace, &faults](size_t offset, size_t length, httplib::DataSink& sink) {
            const size_t count = std::min({block, length, body->size() - offset});
            if (!sink.write(body->data() + offset, count))
                return false;
            faults.wait(pace);
            return true;
        });
}

void send_chunked(httplib::Response& response) {
    auto body = std::make_shared<std::string>(std::move(response.body));
    response.body.clear();
    const std::string content_type = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    response.set_chunked_content_provider(content_type, [body](size_t offset, httplib::DataSink& sink) {
        if (offset < body->size() && !sink.write(body->data() + offset, body->size() - offset))
            return false;
        sink.done();
        return true;
    });
}

void send_endless(httplib::Response& response, FaultScript& faults) {
    auto body = std::make_shared<std::string>(std::move(response.body));
    if (body->empty())
        body->push_back(' ');  // something to repeat
    response.body.clear();
    const std::string content_type = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    response.set_chunked_content_provider(content_type, [body, &faults](size_t, httplib::DataSink& sink) {
        return !faults.interrupted() && sink.write(body->data(), body->size());  // false: the client left
    });
}

constexpr std::size_t LINK_BLOCK = 64 * 1024;

// The body goes out over the link, a block at a time, whatever made it.
void over_link(httplib::Response& response, Link& link) {
    if (!response.content_provider_) {
        if (response.body.empty())
            return;
        auto body = std::make_shared<std::string>(std::move(response.body));
        response.body.clear();
        const std::string content_type = response.get_header_value("Content-Type");
        response.headers.erase("Content-Type");
        response.set_content_provider(
            body->size(), content_type, [body](size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write(body->data() + offset, std::min(length, body->size() - offset));
            });
    }
    response.content_provider_ = [inner = std::move(response.content_provider_), &link](
                                     size_t offset, size_t length, httplib::DataSink& sink) {
        httplib::DataSink paced;
        paced.write = [&](const char* data, size_t size) {
            for (size_t at = 0; at < size; at += LINK_BLOCK) {
                const size_t count = std::min(LINK_BLOCK, size - at);
                link.carry(count);
                if (!sink.write(data + at, count))
                    return false;
            }
            return true;
        };
        paced.done = [&] {
            if (sink.done)
                sink.done();
        };
        paced.is_writable = [&] { return !sink.is_writable || sink.is_writable(); };
        return inner(offset, length, paced);
    };
}

}  // namespace

Handler Router::wrap(Handler handler) {
    return [&faults = _faults, &link = _link, handler](const httplib::Request& request,
                                                       httplib::Response& response) {
        faults.record(seen_request(request));
        link.before_answer();
        answer(faults, handler, request, response);
        if (link.shaped())
            over_link(response, link);
    };
}

void Router::answer(FaultScript& faults, const Handler& handler, const httplib::Request& request,
                    httplib::Response& response) {
    {
        auto canned = faults.take(request.path);
        if (!canned) {
            handler(request, response);
            return;
        }
        if (canned->delay.count() > 0)
            faults.wait(canned->delay);
        if (canned->ignore_range)
            const_cast<httplib::Request&>(request).ranges.clear();  // read by the server after us
        if (canned->pass_through) {
            handler(request, response);
        } else {
            // cpp-httplib cuts the body to a requested range after us, but only says so itself
            // when the handler leaves the status open.
            const bool ranged = canned->status == 200 && !request.ranges.empty() && !canned->ignore_range;
            response.status = ranged ? 206 : canned->status;
            response.set_content(canned->body, canned->content_type);
            for (const auto& [name, value] : canned->headers)
                response.set_header(name, value);
        }
        if (canned->cut_after)
            cut_body(response, *canned, faults);
        else if (canned->endless)
            send_endless(response, faults);
        else if (canned->chunked)
            send_chunked(response);
        else if (canned->paced_block)
            pace_body(response, *canned, faults);
    }
}

void Router::get(const std::string& pattern, Handler handler) {
    _server.Get(pattern, wrap(std::move(handler)));
}

void Router::post(const std::string& pattern, Handler handler) {
    _server.Post(pattern, wrap(std::move(handler)));
}

void Router::add_fallbacks() {
    auto not_found = [](const httplib::Request&, httplib::Response& response) {
        reply_detail(response, 404, "Not Found");
    };
    _server.Get(".*", wrap(not_found));
    _server.Post(".*", wrap(not_found));
    _server.Put(".*", wrap(not_found));
    _server.Delete(".*", wrap(not_found));
}

void reply_json(httplib::Response& response, const Json& body, int status) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void reply_detail(httplib::Response& response, int status, const std::string& detail) {
    reply_json(response, {{"detail", detail}}, status);
}

std::string bearer_token(const httplib::Request& request) {
    const std::string value = request.get_header_value("Authorization");
    if (value.size() < 7 || !iequals(std::string_view(value).substr(0, 7), "Bearer "))
        return {};
    std::string token = value.substr(7);
    token.erase(0, token.find_first_not_of(' '));
    token.erase(token.find_last_not_of(' ') + 1);
    return token;
}

}  // namespace quillmar::devserver
