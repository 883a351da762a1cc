// quillmar-devserver: the community API's stand-in as a program, for the demo and for trying
// the launcher by hand. Prints the settings to export, then serves until killed.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "devserver/demo_accounts.h"
#include "devserver/demo_catalogue.h"
#include "devserver/dev_server.h"
#include "devserver/java_runtime.h"

namespace {

int usage() {
    std::cerr << "usage: quillmar-devserver [--port N] [--data DIR] [--host-name NAME] [--slow-downloads]"
                 " [--pack-beyond-disk]\n";
    return 2;
}

// Failures the demo can show, scripted for as long as the stand-in runs.
constexpr int FOR_THE_WHOLE_RUN = 1000;

// The Java runtime and the pack's archive trickle in, slowly enough to press "Отмена".
void slow_downloads(quillmar::devserver::DevServer& server) {
    using namespace quillmar::devserver;
    const CannedReply trickle{
        .pass_through = true, .paced_block = 16 * 1024, .pace = std::chrono::milliseconds(500)};
    server.faults().push("/downloads/bootstrap/" + server.data().bootstrap_name, trickle, FOR_THE_WHOLE_RUN);
    for (const char* os : {"linux", "windows"})
        for (JavaLayout layout : {JavaLayout::top_folder, JavaLayout::flat})
            server.faults().push(
                "/java/" + java_archive_name(os, layout),
                {.pass_through = true, .paced_block = 16, .pace = std::chrono::milliseconds(500)},
                FOR_THE_WHOLE_RUN);
}

// The pack lists a file larger than any disk: the launcher's space check refuses the play.
void pack_beyond_disk(quillmar::devserver::DevServer& server) {
    using namespace quillmar::devserver;
    quillmar::Json meta = pack_json(server.data(), server.base_url());
    if (!meta["files"].empty())
        meta["files"][0]["size"] = std::uint64_t{64} << 40;
    server.faults().push("/downloads/pack.json", {.body = meta.dump()}, FOR_THE_WHOLE_RUN);
}

}  // namespace

int main(int argc, char** argv) {
    quillmar::devserver::DevServerOptions options;
    std::filesystem::path data_dir = "devserver-data";
    bool slow = false;
    bool beyond_disk = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--slow-downloads") {
            slow = true;
            continue;
        }
        if (arg == "--pack-beyond-disk") {
            beyond_disk = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        if (arg == "--port") {
            try {
                options.port = std::stoi(argv[++i]);
            } catch (const std::exception&) {
                return usage();
            }
        } else if (arg == "--data") {
            data_dir = argv[++i];
        } else if (arg == "--host-name") {
            options.host_name = argv[++i];
        } else {
            return usage();
        }
    }

    // Blocked before any thread starts, so every thread inherits it and sigwait gets the signal.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    try {
        quillmar::devserver::DevServer server(std::filesystem::absolute(data_dir), options);
        if (slow)
            slow_downloads(server);
        if (beyond_disk)
            pack_beyond_disk(server);
        const auto game = server.game_endpoints();
        std::cout << "QUILLMAR_API_BASE=" << server.base_url() << "\n"
                  << "QUILLMAR_ADOPTIUM_BASE=" << server.base_url() << "\n"
                  << "QUILLMAR_MOJANG_META_BASE=" << game.mojang_meta << "\n"
                  << "QUILLMAR_MOJANG_RESOURCES_BASE=" << game.mojang_resources << "\n"
                  << "QUILLMAR_MOJANG_LIBRARIES_BASE=" << game.mojang_libraries << "\n"
                  << "QUILLMAR_FORGE_MAVEN_BASE=" << game.forge_maven << "\n"
                  << "QUILLMAR_FORGE_INSTALLER_SHA256=" << game.forge_installer_sha256 << "\n"
                  << "QUILLMAR_CA_BUNDLE=" << server.ca_file().string() << "\n";
        for (const auto& account : quillmar::devserver::demo_accounts()) {
            std::cout << "# account: " << account.username << " / " << account.password;
            if (!account.totp_code.empty())
                std::cout << " (two-factor code " << account.totp_code << ")";
            std::cout << "\n";
        }
        std::cout << std::flush;
        int received = 0;
        sigwait(&stop_signals, &received);
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "quillmar-devserver: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
