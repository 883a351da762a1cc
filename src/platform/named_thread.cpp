#include "platform/named_thread.h"

#include <utility>

#include "platform/platform.h"

namespace quillmar::platform {

namespace {

std::function<void()> named(std::string name, std::function<void()> job) {
    return [name = std::move(name), job = std::move(job)] {
        name_this_thread(name);
        job();
    };
}

}  // namespace

void start_named_thread(std::string name, std::function<void()> job) {
    std::thread(named(std::move(name), std::move(job))).detach();
}

std::jthread start_joined_thread(std::string name, std::function<void()> job) {
    return std::jthread(named(std::move(name), std::move(job)));
}

}  // namespace quillmar::platform
