#pragma once

#include <string>

#include "core/json_rules.h"
#include "devserver/demo_data.h"

namespace quillmar::devserver {

// The API's answers built from the data set; `base_url` makes the absolute addresses.
Json demo_servers(const std::string& base_url);
std::string server_key(const Json& server);  // its id as text
Json pack_json(const DemoData& data, const std::string& base_url);
Json public_status();

}  // namespace quillmar::devserver
