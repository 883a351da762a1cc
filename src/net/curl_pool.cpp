#include "net/curl_pool.h"

#include <curl/curl.h>

#include <array>
#include <mutex>
#include <new>
#include <vector>

#include "core/json_file.h"
#include "core/paths.h"

namespace quillmar::net_detail {

// libcurl 7.88 can't share connections between threads safely, so connection reuse comes
// from easy handles kept idle between transfers, each with its own connection cache, and
// handed to whichever thread asks next. The pool owns them rather than each thread: with
// MinGW's emulated TLS a thread's storage may be freed before its thread_local destructors
// run. No more handles are kept than were ever leased at once.
struct CurlPool::State {
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    std::string ca_pem;  // empty: libcurl's own trust store
    std::mutex idle_mutex;
    std::vector<CURL*> idle;  // reserved for every handle made, so giving one back can't throw
    std::size_t made = 0;

    ~State() {
        for (CURL* easy : idle)
            curl_easy_cleanup(easy);  // before the share handle they use
        curl_share_cleanup(share);
    }
};

namespace {

void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<CurlPool::State*>(user)->locks[data].lock();
}

void unlock_share(CURL*, curl_lock_data data, void* user) {
    static_cast<CurlPool::State*>(user)->locks[data].unlock();
}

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

CurlPool::Lease CurlPool::acquire() {
    CURL* easy = nullptr;
    {
        std::lock_guard lock(_state->idle_mutex);
        if (!_state->idle.empty()) {
            easy = _state->idle.back();  // the most recently used has the freshest connections
            _state->idle.pop_back();
        }
    }
    if (easy) {
        curl_easy_reset(easy);
        configure(easy, *_state);
        return Lease(_state, easy);
    }
    easy = new_easy(*_state);
    try {
        std::lock_guard lock(_state->idle_mutex);
        _state->idle.reserve(_state->made + 1);
        ++_state->made;
    } catch (...) {
        curl_easy_cleanup(easy);
        throw;
    }
    return Lease(_state, easy);
}

CurlPool::Lease::~Lease() {
    std::lock_guard lock(_state->idle_mutex);
    _state->idle.push_back(static_cast<CURL*>(_easy));
}

}  // namespace quillmar::net_detail
