#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "devserver/demo_data.h"
#include "devserver/fault_script.h"
#include "devserver/game_files.h"
#include "devserver/link.h"
#include "devserver/session_store.h"
#include "gamelib/endpoints.h"

namespace quillmar::devserver {

struct DiskPack;

struct DevServerOptions {
    int port = 0;  // 0: any free one
    // Served as the pack instead of the demo one; must outlive the server.
    const DiskPack* disk_pack = nullptr;
    GameDataOptions game{};
    // The name its addresses use; "localhost" (also in its certificate) for clients that can't
    // match an IP address against a certificate, as Schannel in libcurl 7.88 can't.
    std::string host_name = "127.0.0.1";
    LinkOptions link{};  // a distant server's pace, for benchmarks
};

// The stand-in of the community API, Mojang's servers and Forge's maven over HTTPS on
// 127.0.0.1. Construction prepares the CA and the demo data in `data_dir` (reusing what is
// there), binds `port` (0: any free one), makes the game files for that address and serves on
// its own threads until stop() or destruction.
class DevServer {
  public:
    explicit DevServer(const std::filesystem::path& data_dir, int port = 0, const GameDataOptions& game = {});
    DevServer(const std::filesystem::path& data_dir, const DevServerOptions& options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    int port() const;
    std::string base_url() const;           // https://127.0.0.1:PORT (or the host_name asked for)
    std::filesystem::path ca_file() const;  // the CA to trust (QUILLMAR_CA_BUNDLE)
    std::string url(const std::string& path) const { return base_url() + path; }

    FaultScript& faults();
    SessionStore& sessions();
    const DemoData& data() const;
    const GameFiles& game() const;
    // The Mojang and Forge addresses, for the game-installation library.
    gamelib::Endpoints game_endpoints() const;

    // The bytes of every body sent over the shaped link so far (LinkOptions).
    std::uint64_t bytes_sent_over_link() const;

    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace quillmar::devserver
