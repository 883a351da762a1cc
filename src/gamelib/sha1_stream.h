#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quillmar::gamelib {

// SHA-1 of bytes that arrive in pieces, so a download is checked on its way to disk.
class Sha1Stream {
  public:
    Sha1Stream();
    ~Sha1Stream();
    Sha1Stream(const Sha1Stream&) = delete;
    Sha1Stream& operator=(const Sha1Stream&) = delete;

    void update(std::string_view bytes);
    std::string hex();  // lower case; ends the stream

  private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace quillmar::gamelib
