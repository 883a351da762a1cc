// quillmar-devserver: the community API's stand-in as a program, for the demo and for trying
// the launcher by hand. Prints the settings to export, then serves until killed.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "devserver/demo_accounts.h"
#include "devserver/dev_server.h"

namespace {

// Returns 2, so a wrong command line can be told from a failure while starting or running, which
// gives 1.
int usage() {
    std::cerr << "usage: quillmar-devserver [--port N] [--data DIR] [--host-name NAME]\n";
    return 2;
}

}  // namespace

// Reads the options, starts the server, prints its settings and then sleeps until a stop signal
// arrives.
int main(int argc, char** argv) {
    quillmar::devserver::DevServerOptions options;
    std::filesystem::path data_dir = "devserver-data";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes a value, so a last argument standing alone is refused, and the ++i
        // reads below stay within argv.
        if (i + 1 >= argc)
            return usage();
        if (arg == "--port") {
            try {
                // stoi throws when the text doesn't start with a number or the number doesn't fit
                // an int.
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
        // The folder is made absolute against the working directory at start.
        quillmar::devserver::DevServer server(std::filesystem::absolute(data_dir), options);
        const auto game = server.game_endpoints();
        std::cout << "QUILLMAR_API_BASE=" << server.base_url() << "\n"
                  << "QUILLMAR_ADOPTIUM_BASE=" << server.base_url() << "\n"
                  << "QUILLMAR_MOJANG_META_BASE=" << game.mojang_meta << "\n"
                  << "QUILLMAR_MOJANG_RESOURCES_BASE=" << game.mojang_resources << "\n"
                  << "QUILLMAR_MOJANG_LIBRARIES_BASE=" << game.mojang_libraries << "\n"
                  << "QUILLMAR_FORGE_MAVEN_BASE=" << game.forge_maven << "\n"
                  << "QUILLMAR_FORGE_INSTALLER_SHA256=" << game.forge_installer_sha256 << "\n"
                  << "QUILLMAR_CA_BUNDLE=" << server.ca_file().string() << "\n";
        // The leading # makes these lines comments to a shell that reads the output as settings.
        for (const auto& account : quillmar::devserver::demo_accounts()) {
            std::cout << "# account: " << account.username << " / " << account.password;
            if (!account.totp_code.empty())
                std::cout << " (two-factor code " << account.totp_code << ")";
            std::cout << "\n";
        }
        // Output to a pipe is buffered, so without the flush a waiting script might not see the
        // settings until the program ends.
        std::cout << std::flush;
        int received = 0;
        // Sleeps until SIGINT or SIGTERM is pending. The stop then runs as ordinary code on the
        // main thread, not inside a signal handler, where few calls are allowed.
        sigwait(&stop_signals, &received);
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "quillmar-devserver: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
