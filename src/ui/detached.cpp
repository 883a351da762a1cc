#include "ui/detached.h"

#include <exception>
#include <iostream>
#include <system_error>
#include <thread>

namespace quillmar::ui {

namespace {

void report(const char* what) {
    std::string text = "unknown error";
    try {
        throw;
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
    }
    std::cerr << "quillmar: " << what << " failed: " << text << std::endl;
}

void fall_back(const std::function<void()>& fallback, const char* what) {
    if (!fallback)
        return;
    try {
        fallback();
    } catch (...) {
        report(what);
    }
}

}  // namespace

void run_detached(const char* what, std::function<void()> job, std::function<void()> fallback) {
    auto body = [what, job = std::move(job), fallback] {
        try {
            job();
        } catch (...) {
            report(what);
            fall_back(fallback, what);
        }
    };
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
        report(what);
        fall_back(fallback, what);
    }
}

}  // namespace quillmar::ui
