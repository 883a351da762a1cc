#pragma once

#include <memory>
#include <string>

namespace quillmar::net_detail {

// The libcurl side of one session: a share handle for DNS and TLS sessions, the trusted
// certificates, and the idle easy handles kept for their open connections. libcurl's CURL
// and CURLSH are plain void, so no libcurl header is needed here.
class CurlPool {
  public:
    explicit CurlPool(const std::string& extra_ca_file);
    CurlPool(const CurlPool&) = delete;
    CurlPool& operator=(const CurlPool&) = delete;

    struct State;

    // An easy handle for one transfer at a time, reset and set up with the pool's sharing and
    // trust, with the multi handle it runs in (which keeps its open connections); both go back
    // to the pool when the lease ends. A lease may outlive the pool.
    class Lease {
      public:
        Lease(std::shared_ptr<State> state, void* easy, void* multi)
            : _state(std::move(state)), _easy(easy), _multi(multi) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        void* easy() const { return _easy; }
        void* multi() const { return _multi; }

      private:
        std::shared_ptr<State> _state;
        void* _easy;
        void* _multi;
    };

    Lease acquire();

  private:
    std::shared_ptr<State> _state;
};

}  // namespace quillmar::net_detail
