#include "ui/detached.h"

#include <exception>
#include <iostream>
#include <string>
#include <system_error>

#include "core/exception_text.h"
#include "platform/named_thread.h"

namespace quillmar::ui {

namespace {

void report(const char* what) {
    std::cerr << "quillmar: " << what << " failed: " << exception_text(std::current_exception()) << std::endl;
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

// The job with its failures reported and ending in `fallback`.
std::function<void()> guarded(const char* what, std::function<void()> job, std::function<void()> fallback) {
    return [what, job = std::move(job), fallback = std::move(fallback)] {
        try {
            job();
        } catch (...) {
            report(what);
            fall_back(fallback, what);
        }
    };
}

}  // namespace

void run_detached(const char* what, std::function<void()> job, std::function<void()> fallback) {
    try {
        platform::start_named_thread(what, guarded(what, std::move(job), fallback));
    } catch (const std::system_error&) {
        report(what);
        fall_back(fallback, what);
    }
}

void run_pooled(const WorkerPool& pool, const char* what, std::function<void()> job,
                std::function<void()> fallback) {
    if (!pool.post(guarded(what, std::move(job), fallback))) {
        std::cerr << "quillmar: " << what << " failed: no thread" << std::endl;
        fall_back(fallback, what);
    }
}

}  // namespace quillmar::ui
