#pragma once

#include <functional>
#include <string>
#include <thread>

namespace quillmar::platform {

// Every thread the launcher starts outside its worker pools starts here, named before `job` runs
// so that debuggers, process lists and crash dumps tell them apart. Both throw std::system_error
// when the system gives no thread.

// Detached: it never keeps the process from ending.
void start_named_thread(std::string name, std::function<void()> job);

// Joined when the returned thread goes.
std::jthread start_joined_thread(std::string name, std::function<void()> job);

}  // namespace quillmar::platform
