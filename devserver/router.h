#pragma once

#include <httplib.h>

#include <string>

#include "core/json_rules.h"
#include "devserver/fault_script.h"
#include "devserver/link.h"

namespace quillmar::devserver {

using Handler = httplib::Server::Handler;

// Registers routes so that every request is recorded and may be answered by the fault script
// first; unknown paths get a JSON 404 (and can be scripted too).
class Router {
  public:
    Router(httplib::Server& server, FaultScript& faults, Link& link)
        : _server(server), _faults(faults), _link(link) {}

    void get(const std::string& pattern, Handler handler);  // HEAD too
    void post(const std::string& pattern, Handler handler);
    void add_fallbacks();

  private:
    Handler wrap(Handler handler);
    static void answer(FaultScript& faults, const Handler& handler, const httplib::Request& request,
                       httplib::Response& response);

    httplib::Server& _server;
    FaultScript& _faults;
    Link& _link;
};

void reply_json(httplib::Response& response, const Json& body, int status = 200);
void reply_detail(httplib::Response& response, int status, const std::string& detail);
// The token of an "Authorization: Bearer ..." header, or "".
std::string bearer_token(const httplib::Request& request);

}  // namespace quillmar::devserver
