#include "net/curl_pool.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "core/json_file.h"
#include "core/paths.h"

namespace quillmar::net_detail {

struct CurlPool::State {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::string ca_pem;  // empty: libcurl's own trust store
    std::atomic<bool> closed{false};

    ~State() { curl_share_cleanup(share); }
};

namespace {

void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<CurlPool::State*>(user)->locks[data].lock();
}

void unlock_share(CURL*, curl_lock_data data, void* user) {
    static_cast<CurlPool::State*>(user)->locks[data].unlock();
}

// libcurl 7.88 can't share connections between threads safely, so connection reuse comes
// from keeping one easy handle (with its own connection cache) per thread and pool.
struct ThreadHandles {
    struct Entry {
        std::shared_ptr<CurlPool::State> state;
        CURL* easy = nullptr;
        bool busy = false;
        ~Entry() { curl_easy_cleanup(easy); }  // before `state` lets the share handle go
    };
    std::vector<std::unique_ptr<Entry>> entries;

    void drop_closed() {
        std::erase_if(entries, [](const auto& entry) { return entry->state->closed && !entry->busy; });
    }
};

thread_local ThreadHandles thread_handles;

std::string system_ca_file() {
#if LIBCURL_VERSION_NUM >= 0x075400
    CURL* probe = curl_easy_init();
    char* path = nullptr;
    curl_easy_getinfo(probe, CURLINFO_CAINFO, &path);
    std::string result = path ? path : "";
    curl_easy_cleanup(probe);
    return result;
#else
    return {};
#endif
}

// CURLOPT_CAINFO would replace the system's roots with the extra CA, and adding the CA to the
// OpenSSL store from an SSL_CTX callback would change the store libcurl caches and shares
// between handles (and works with one TLS backend only). A PEM blob of the system bundle
// plus the extra CA keeps both trusted, through any backend.
std::string combined_ca_pem(const std::string& extra_ca_file) {
    if (extra_ca_file.empty())
        return {};
    auto extra = read_file_bytes(u8path(extra_ca_file));
    if (!extra || extra->empty())
        return {};
    std::string pem;
    if (auto system_file = system_ca_file(); !system_file.empty())
        pem = read_file_bytes(u8path(system_file)).value_or("");
    if (!pem.empty() && pem.back() != '\n')
        pem += '\n';
    return pem + *extra;
}

void configure(CURL* easy, CurlPool::State& state) {
    curl_easy_setopt(easy, CURLOPT_SHARE, state.share);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_MAXCONNECTS, 8L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (!state.ca_pem.empty()) {
        curl_blob blob{state.ca_pem.data(), state.ca_pem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
#ifdef _WIN32
    // The system bundle is the Windows store there, not a file.
    curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
}

CURL* new_easy(CurlPool::State& state) {
    CURL* easy = curl_easy_init();
    if (!easy)
        throw std::bad_alloc();
    configure(easy, state);
    return easy;
}

}  // namespace

CurlPool::CurlPool(const std::string& extra_ca_file) : _state(std::make_shared<State>()) {
    static std::once_flag global_init;
    std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    _state->share = curl_share_init();
    if (!_state->share)
        throw std::bad_alloc();
    curl_share_setopt(_state->share, CURLSHOPT_LOCKFUNC, lock_share);
    curl_share_setopt(_state->share, CURLSHOPT_UNLOCKFUNC, unlock_share);
    curl_share_setopt(_state->share, CURLSHOPT_USERDATA, _state.get());
    curl_share_setopt(_state->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(_state->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    _state->ca_pem = combined_ca_pem(extra_ca_file);
}

CurlPool::~CurlPool() {
    // Other threads let go of their handles at their next request or when they end.
    _state->closed = true;
    thread_handles.drop_closed();
}

CurlPool::Lease CurlPool::acquire() {
    thread_handles.drop_closed();
    for (auto& entry : thread_handles.entries) {
        if (entry->state != _state)
            continue;
        if (entry->busy)
            return Lease(new_easy(*_state), true, nullptr);
        curl_easy_reset(entry->easy);
        configure(entry->easy, *_state);
        entry->busy = true;
        return Lease(entry->easy, false, &entry->busy);
    }
    auto entry = std::make_unique<ThreadHandles::Entry>();
    entry->state = _state;
    entry->easy = new_easy(*_state);
    entry->busy = true;
    thread_handles.entries.push_back(std::move(entry));
    auto& added = *thread_handles.entries.back();
    return Lease(added.easy, false, &added.busy);
}

CurlPool::Lease::~Lease() {
    if (_one_off)
        curl_easy_cleanup(_easy);
    else
        *_busy = false;
}

}  // namespace quillmar::net_detail
