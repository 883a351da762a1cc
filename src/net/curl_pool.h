#pragma once

#include <memory>
#include <string>

namespace quillmar::net_detail {

// The libcurl side of one session: a share handle for DNS and TLS sessions, the trusted
// certificates, and one reusable easy handle per thread. libcurl's CURL and CURLSH are
// plain void, so no libcurl header is needed here.
class CurlPool {
  public:
    explicit CurlPool(const std::string& extra_ca_file);
    ~CurlPool();
    CurlPool(const CurlPool&) = delete;
    CurlPool& operator=(const CurlPool&) = delete;

    struct State;

    // The calling thread's handle, reset and set up with the pool's sharing and trust. A
    // request made from inside another one's callbacks on the same thread gets a one-off handle.
    class Lease {
      public:
        Lease(void* easy, bool one_off, bool* busy) : _easy(easy), _one_off(one_off), _busy(busy) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        void* easy() const { return _easy; }

      private:
        void* _easy;
        bool _one_off;
        bool* _busy;
    };

    Lease acquire();

  private:
    std::shared_ptr<State> _state;
};

}  // namespace quillmar::net_detail
