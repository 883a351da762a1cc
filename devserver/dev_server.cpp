#include "devserver/dev_server.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/hashing.h"
#include "devserver/routes.h"
#include "devserver/tls_material.h"

namespace quillmar::devserver {

struct DevServer::Impl {
    TlsFiles tls;
    DemoData data;
    FaultScript faults;
    std::unique_ptr<Link> link;
    SessionStore sessions;
    std::unique_ptr<httplib::SSLServer> server;
    RouteContext context{data, sessions, "", nullptr};
    int port = 0;
    std::thread thread;
};

DevServer::DevServer(const std::filesystem::path& data_dir, int port, const GameDataOptions& game)
    : DevServer(data_dir, DevServerOptions{port, nullptr, game}) {}

DevServer::DevServer(const std::filesystem::path& data_dir, const DevServerOptions& options)
    : _impl(std::make_unique<Impl>()) {
    Impl& impl = *_impl;
    const int port = options.port;
    impl.context.disk_pack = options.disk_pack;
    impl.tls = ensure_tls_material(data_dir / "tls");
    impl.data = ensure_demo_data(data_dir / "dataset");
    impl.server =
        std::make_unique<httplib::SSLServer>(impl.tls.server_cert.c_str(), impl.tls.server_key.c_str());
    if (!impl.server->is_valid())
        throw std::runtime_error("the stand-in's TLS set-up failed");
    // Enough workers that idle keep-alive connections of many client threads never starve a request.
    impl.server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    impl.server->set_keep_alive_max_count(100);
    impl.server->set_tcp_nodelay(true);  // headers and body go out in separate writes

    impl.link = std::make_unique<Link>(impl.faults, options.link);
    Router router(*impl.server, impl.faults, *impl.link);
    add_auth_routes(router, impl.context);
    add_catalogue_routes(router, impl.context);
    add_download_routes(router, impl.context);
    add_java_routes(router, impl.context);
    add_game_routes(router, impl.context);
    router.add_fallbacks();

    impl.port = port == 0 ? impl.server->bind_to_any_port("127.0.0.1") : port;
    if (port != 0 && !impl.server->bind_to_port("127.0.0.1", port))
        impl.port = -1;
    if (impl.port <= 0)
        throw std::runtime_error("the stand-in can't bind 127.0.0.1:" + std::to_string(port));
    impl.context.base_url = "https://" + options.host_name + ":" + std::to_string(impl.port);
    impl.context.game = make_game_files(impl.context.base_url, options.game);

    impl.thread = std::thread([server = impl.server.get()] { server->listen_after_bind(); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!impl.server->is_running()) {
        if (std::chrono::steady_clock::now() > give_up) {
            stop();
            throw std::runtime_error("the stand-in didn't start listening");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

DevServer::~DevServer() {
    stop();
}

// The order matters: interrupt() first wakes handlers held in a scripted delay, then the server
// stops, and only then can the join finish soon. A second call finds nothing to join, so the
// destructor may follow an explicit stop().
void DevServer::stop() {
    _impl->faults.interrupt();
    _impl->server->stop();
    if (_impl->thread.joinable())
        _impl->thread.join();
}

int DevServer::port() const {
    return _impl->port;
}
std::string DevServer::base_url() const {
    return _impl->context.base_url;
}
std::filesystem::path DevServer::ca_file() const {
    return _impl->tls.ca_cert;
}
std::uint64_t DevServer::bytes_sent_over_link() const {
    return _impl->link->carried();
}

FaultScript& DevServer::faults() {
    return _impl->faults;
}
SessionStore& DevServer::sessions() {
    return _impl->sessions;
}
const DemoData& DevServer::data() const {
    return _impl->data;
}
const GameFiles& DevServer::game() const {
    return _impl->context.game;
}
gamelib::Endpoints DevServer::game_endpoints() const {
    const std::string& base = _impl->context.base_url;
    const GameFiles& game = _impl->context.game;
    const auto installer = game.files.find(game.installer_path);
    return {base + MOJANG_META_PREFIX, base + MOJANG_RESOURCES_PREFIX, base + MOJANG_LIBRARIES_PREFIX,
            base + FORGE_MAVEN_PREFIX, installer == game.files.end() ? "" : sha256_hex(installer->second)};
}

}  // namespace quillmar::devserver
