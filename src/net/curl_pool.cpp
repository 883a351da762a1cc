#include "net/curl_pool.h"

#include <curl/curl.h>

#include <array>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "core/json_file.h"
#include "core/paths.h"

namespace quillmar::net_detail {

// libcurl 7.88 can't share connections between threads safely, so connection reuse comes
// from easy handles kept idle between transfers, each in a multi handle of its own that holds
// its connection cache, and handed to whichever thread asks next. (A transfer runs in its multi
// handle so that a stop can wake its wait at once.) The pool owns them rather than each thread:
// with MinGW's emulated TLS a thread's storage may be freed before its thread_local destructors
// run. No more handles are kept than were ever leased at once.
struct CurlPool::State {
    struct Handles {
        CURL* easy;
        CURLM* multi;
    };
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    // At most one of the two; both empty: libcurl's own trust store.
    std::string ca_file;  // the extra CA alone, beside libcurl's certificate folder
    std::string ca_pem;   // the system bundle plus the extra CA
    std::mutex idle_mutex;
    std::vector<Handles> idle;  // reserved for every pair made, so giving one back can't throw
    std::size_t made = 0;

    ~State() {
        // Before the share handle they use.
        for (const Handles& handles : idle) {
            curl_easy_cleanup(handles.easy);
            curl_multi_cleanup(handles.multi);
        }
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

std::string system_ca_location(CURLINFO what) {
#if LIBCURL_VERSION_NUM >= 0x075400
    CURL* probe = curl_easy_init();
    char* path = nullptr;
    curl_easy_getinfo(probe, what, &path);
    std::string result = path ? path : "";
    curl_easy_cleanup(probe);
    return result;
#else
    (void)what;
    return {};
#endif
}

// CURLOPT_CAINFO alone would replace the system's roots with the extra CA, and adding the CA to
// the OpenSSL store from an SSL_CTX callback would change the store libcurl caches and shares
// between handles (and works with one TLS backend only). Where libcurl looks the system's roots
// up in a certificate folder, the extra CA goes in as the CA file beside it: a new connection
// then reads one certificate, where a PEM blob of the whole bundle is parsed afresh on every
// handshake (a tenth of a first sync's time). Elsewhere the blob keeps both trusted, through any
// backend.
void choose_trust(CurlPool::State& state, const std::string& extra_ca_file) {
    if (extra_ca_file.empty())
        return;
    auto extra = read_file_bytes(u8path(extra_ca_file));
    if (!extra || extra->empty())
        return;
    std::error_code error;
    if (const std::string folder = system_ca_location(CURLINFO_CAPATH);
        !folder.empty() && std::filesystem::is_directory(u8path(folder), error)) {
        state.ca_file = extra_ca_file;
        return;
    }
    std::string pem;
    if (auto system_file = system_ca_location(CURLINFO_CAINFO); !system_file.empty())
        pem = read_file_bytes(u8path(system_file)).value_or("");
    if (!pem.empty() && pem.back() != '\n')
        pem += '\n';
    state.ca_pem = pem + *extra;
}

void configure(CURL* easy, CurlPool::State& state) {
    curl_easy_setopt(easy, CURLOPT_SHARE, state.share);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_MAXCONNECTS, 8L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (!state.ca_file.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, state.ca_file.c_str());
    if (!state.ca_pem.empty()) {
        curl_blob blob{state.ca_pem.data(), state.ca_pem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
#ifdef _WIN32
    // The system bundle is the Windows store there, not a file.
    curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
}

CurlPool::State::Handles new_handles(CurlPool::State& state) {
    CURLM* multi = curl_multi_init();
    if (!multi)
        throw std::bad_alloc();
    CURL* easy = curl_easy_init();
    if (!easy) {
        curl_multi_cleanup(multi);
        throw std::bad_alloc();
    }
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 8L);
    configure(easy, state);
    return {easy, multi};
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
    choose_trust(*_state, extra_ca_file);
}

CurlPool::Lease CurlPool::acquire() {
    std::optional<State::Handles> handles;
    {
        std::lock_guard lock(_state->idle_mutex);
        if (!_state->idle.empty()) {
            handles = _state->idle.back();  // the most recently used has the freshest connections
            _state->idle.pop_back();
        }
    }
    if (handles) {
        curl_easy_reset(handles->easy);
        configure(handles->easy, *_state);
        return Lease(_state, handles->easy, handles->multi);
    }
    handles = new_handles(*_state);
    try {
        std::lock_guard lock(_state->idle_mutex);
        _state->idle.reserve(_state->made + 1);
        ++_state->made;
    } catch (...) {
        curl_easy_cleanup(handles->easy);
        curl_multi_cleanup(handles->multi);
        throw;
    }
    return Lease(_state, handles->easy, handles->multi);
}

CurlPool::Lease::~Lease() {
    std::lock_guard lock(_state->idle_mutex);
    _state->idle.push_back({static_cast<CURL*>(_easy), static_cast<CURLM*>(_multi)});
}

}  // namespace quillmar::net_detail
