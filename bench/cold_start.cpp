// cold_start: process start to the first painted window, and resident memory once the window has
// settled, for the launcher (a fresh app folder, its API on a closed local port) against a bare Qt
// Widgets window of the same size started the same way. Pairs alternate which program goes first.
// A third run of each pair starts the launcher signed in (its token in a private gnome-keyring,
// the stand-in in this process) and measures it on the play screen once both banners are in.
// Runs under its own Xvfb; without one it falls back to the offscreen platform and says so.
// Prints "name: value" lines:
//   cold_start_vs_bare_qt        median over pairs of launcher / bare window, start to first paint
//   rss_vs_bare_qt               median over pairs of launcher at the login gate / bare window,
//                                VmRSS after settling
//   rss_play_screen_vs_bare_qt   the same for the launcher on the play screen
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "account/session_api.h"
#include "account/state_store.h"
#include "bench_support.h"
#include "devserver/dev_server.h"
#include "support/private_keyring.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using quillmar::bench::load_average;
using quillmar::bench::median;
using quillmar::bench::WorkDir;

constexpr int PAIRS = 10;
// Long enough for the launcher to leave its first gate for the login gate and decode its cover.
constexpr auto SETTLE = std::chrono::milliseconds(2000);
constexpr auto PAINT_LIMIT = std::chrono::seconds(30);
// After settling, how long a window that is ready is watched for work it still does.
constexpr auto IDLE = std::chrono::milliseconds(3000);

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const fs::path& output = {}) {
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// An X server of our own on a free display, so that the figures include talking to a real one.
struct Xvfb {
    pid_t pid = 0;
    std::string display;

    static std::optional<Xvfb> start() {
        if (access("/usr/bin/Xvfb", X_OK) != 0)
            return std::nullopt;
        int fds[2];
        if (pipe(fds) != 0)
            return std::nullopt;
        Xvfb server;
        std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                                         "-screen",       "0",          "1920x1080x24",
                                         "-nolisten",     "tcp"};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        server.pid = spawn(argv, env);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            stop(server.pid);
            return std::nullopt;
        }
        server.display = ":" + number;
        return server;
    }
};

// A port on the loopback that refuses every connection: bound, never listening.
struct ClosedPort {
    int fd = -1;
    int port = 0;

    ClosedPort() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot bind a loopback port");
        port = ntohs(address.sin_port);
    }
    ~ClosedPort() { close(fd); }
};

double vm_rss_mib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    throw std::runtime_error("no VmRSS for " + std::to_string(pid));
}

// CPU time of every thread of the process so far, in milliseconds.
double cpu_ms(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text(std::istreambuf_iterator<char>(in), {});
    const auto close = text.rfind(')');  // the program's name may hold blanks
    if (close == std::string::npos)
        throw std::runtime_error("no stat for " + std::to_string(pid));
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stoll(field);
        if (index == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// How often the process's threads have been woken or switched out so far.
long long wakeups(pid_t pid) {
    long long total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stoll(line.substr(line.find(':') + 1));
    }
    return total;
}

struct Run {
    double start_ms = 0;
    double ready_ms = 0;  // start to the last paint once the screen settled
    double rss_mib = 0;
    double idle_cpu_ms = 0;  // CPU used during IDLE after settling
    long long idle_wakeups = 0;
};

// What one kind of run adds to the common environment, puts in its app folder before the start,
// and waits for after the first paint before it settles.
struct RunSetup {
    std::vector<std::string> env;
    std::function<void(const fs::path& appdata)> prepare = [](const fs::path&) {};
    std::function<std::function<bool()>()> arm_ready = [] { return [] { return true; }; };
    // Sees the app folder once more before it is removed.
    std::function<void(const fs::path& appdata)> finish = [](const fs::path&) {};
};

Run run_once(const std::vector<std::string>& command, const std::vector<std::string>& base_env,
             const RunSetup& setup) {
    const std::string& program = command.front();
    const fs::path dir = fs::temp_directory_path() / ("quillmar-cold-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "appdata");
    setup.prepare(dir / "appdata");
    const fs::path stamp = dir / "first-paint";
    const fs::path last_stamp = dir / "last-paint";
    std::vector<std::string> env = base_env;
    env.insert(env.end(), setup.env.begin(), setup.env.end());
    env.push_back("APPDATA=" + (dir / "appdata").string());
    env.push_back("QUILLMAR_FIRST_PAINT=" + stamp.string());
    env.push_back("QUILLMAR_LAST_PAINT=" + last_stamp.string());
    const auto ready = setup.arm_ready();

    const auto started = Clock::now();
    const fs::path output = dir / "output";
    const pid_t pid = spawn(command, env, output);
    std::string text;
    while (text.empty() || text.back() != '\n') {
        if (Clock::now() - started > PAINT_LIMIT) {
            stop(pid);
            std::ifstream log(output);
            throw std::runtime_error(program + " painted nothing within 30 s; it wrote:\n" +
                                     std::string(std::istreambuf_iterator<char>(log), {}));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::ifstream in(stamp);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto painted = Clock::time_point(std::chrono::nanoseconds(std::stoll(text)));
    Run run;
    run.start_ms = std::chrono::duration<double, std::milli>(painted - started).count();
    while (!ready()) {
        if (Clock::now() - started > PAINT_LIMIT) {
            stop(pid);
            throw std::runtime_error(program + " never showed what the run waits for within 30 s");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(SETTLE);
    run.rss_mib = vm_rss_mib(pid);
    // Nothing happens from here on: whatever the process does now is no one's wish.
    const double cpu_before = cpu_ms(pid);
    const long long wakeups_before = wakeups(pid);
    std::this_thread::sleep_for(IDLE);
    run.idle_cpu_ms = cpu_ms(pid) - cpu_before;
    run.idle_wakeups = wakeups(pid) - wakeups_before;
    {
        std::ifstream in(last_stamp);
        std::string last(std::istreambuf_iterator<char>(in), {});
        const auto settled =
            last.empty() ? painted : Clock::time_point(std::chrono::nanoseconds(std::stoll(last)));
        run.ready_ms = std::chrono::duration<double, std::milli>(settled - started).count();
    }
    stop(pid);
    setup.finish(dir / "appdata");
    fs::remove_all(dir);
    return run;
}

// The launcher started as a returning player: a token kept in a secret service of this run's own,
// the stand-in answering its API, and the play screen as its first screen.
class SignedInLauncher {
  public:
    explicit SignedInLauncher(const fs::path& folder)
        : _keyring(folder / "keyring"),
          _server(QUILLMAR_STAND_IN_DATA, {}),
          _http(quillmar::system_clock(), _server.ca_file().string()) {}

    // Starts the bus and the keyring; this process and the programs it starts use them from then on.
    bool start(std::string& error) {
        error = quillmar::test::missing_keyring_program();
        return error.empty() && _keyring.start_bus(error) && _keyring.start_keyring(error);
    }

    // A returning player has started the launcher before, so the gates' cover made then (kept
    // in `covers` by the gate's run) is in the app folder too.
    RunSetup setup(const fs::path& covers) {
        return {.env = {"QUILLMAR_API_BASE=" + _server.base_url(),
                        "QUILLMAR_CA_BUNDLE=" + _server.ca_file().string()},
                .prepare =
                    [this, covers](const fs::path& appdata) {
                        sign_in(appdata);
                        if (fs::exists(covers))
                            fs::copy(covers, appdata / "Quillmar" / "cover_cache",
                                     fs::copy_options::recursive);
                    },
                .arm_ready =
                    [this] {
                        const auto before = banner_requests();
                        return std::function<bool()>([this, before] { return banner_requests() > before; });
                    }};
    }

  private:
    // Signs Steve in on the stand-in and keeps his token as the launcher does after a login.
    void sign_in(const fs::path& appdata) {
        using namespace quillmar;
        const AppPaths paths = AppPaths::under(appdata / "Quillmar");
        const TokenCrypter crypter = system_token_crypter();
        StateStore store(load_state(paths, crypter), paths, crypter);
        const std::string device = store.snapshot().device_id;
        const Json reply = perform_login(_http, _server.base_url(), "Steve", "creeper123", device,
                                         [] { return std::string(); });
        if (!store.update([&](LauncherState& s) {
                s.set_auth_token(reply["token"].get<std::string>());
                s.username = reply["username"].get<std::string>();
                store_avatar_meta(s, reply);
            }))
            throw std::runtime_error("cannot keep the signed-in state");
    }

    // The play screen asks for the second banner last.
    std::size_t banner_requests() { return _server.faults().seen("/api/public/banners/2.png").size(); }

    quillmar::test::PrivateKeyring _keyring;
    quillmar::devserver::DevServer _server;
    quillmar::HttpSession _http;
};

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : PAIRS;
    std::cout << "load_average_start: " << load_average() << std::endl;

    // Both programs get the same environment, less what would point them at another display or
    // at this run's own settings.
    const auto ours = [](const std::string& entry) {
        for (const char* name :
             {"DISPLAY=", "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY=", "APPDATA=", "QUILLMAR_API_BASE=",
              "QUILLMAR_CA_BUNDLE=", "QUILLMAR_FIRST_PAINT=", "QUILLMAR_STALL_PROBE="})
            if (entry.rfind(name, 0) == 0)
                return true;
        return false;
    };
    WorkDir work(fs::temp_directory_path() / ("quillmar-cold-signed-in-" + std::to_string(getpid())));
    SignedInLauncher signed_in(work.path);
    std::string no_keyring;
    const bool with_play_screen = signed_in.start(no_keyring);
    if (!with_play_screen)
        std::cout << "rss_play_screen: skipped, no private secret service: " << no_keyring << std::endl;

    // After the keyring's start: every program gets its bus.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!ours(*e))
            env.emplace_back(*e);
    auto xvfb = Xvfb::start();
    if (xvfb)
        env.push_back("DISPLAY=" + xvfb->display);
    else
        env.push_back("QT_QPA_PLATFORM=offscreen");
    std::cout << "cold_start_display: " << (xvfb ? "xvfb" : "offscreen (no Xvfb)") << std::endl;

    ClosedPort closed;
    const RunSetup offline{.env = {"QUILLMAR_API_BASE=https://127.0.0.1:" + std::to_string(closed.port)}};
    const fs::path covers = work.path / "covers";
    RunSetup first_start = offline;
    first_start.finish = [covers](const fs::path& appdata) {
        const fs::path made = appdata / "Quillmar" / "cover_cache";
        if (fs::exists(made) && !fs::exists(covers))
            fs::copy(made, covers, fs::copy_options::recursive);
    };
    std::vector<double> launcher_ms, bare_ms, start_ratio, launcher_rss, bare_rss, rss_ratio, play_rss,
        play_ratio, ready_gate, ready_play, ready_bare, ready_label, ready_gate_ratio, ready_play_ratio,
        idle_cpu_gate, idle_cpu_play, idle_wake_gate, idle_wake_play, play_start;
    try {
        for (int i = 0; i < pairs; ++i) {
            Run launcher, bare, label, play;
            auto run_launchers = [&] {
                launcher = run_once({QUILLMAR_LAUNCHER_PROGRAM}, env, first_start);
                if (with_play_screen)
                    play = run_once({QUILLMAR_LAUNCHER_PROGRAM}, env, signed_in.setup(covers));
            };
            auto run_baselines = [&] {
                bare = run_once({QUILLMAR_BARE_QT_WINDOW_PROGRAM}, env, offline);
                label = run_once({QUILLMAR_BARE_QT_WINDOW_PROGRAM, "--label"}, env, offline);
            };
            if (i % 2 == 0) {
                run_launchers();
                run_baselines();
            } else {
                run_baselines();
                run_launchers();
            }
            ready_gate.push_back(launcher.ready_ms);
            ready_bare.push_back(bare.ready_ms);
            ready_label.push_back(label.ready_ms);
            ready_gate_ratio.push_back(launcher.ready_ms / label.ready_ms);
            idle_cpu_gate.push_back(launcher.idle_cpu_ms);
            idle_wake_gate.push_back(static_cast<double>(launcher.idle_wakeups));
            if (with_play_screen) {
                play_start.push_back(play.start_ms);
                ready_play.push_back(play.ready_ms);
                ready_play_ratio.push_back(play.ready_ms / label.ready_ms);
                idle_cpu_play.push_back(play.idle_cpu_ms);
                idle_wake_play.push_back(static_cast<double>(play.idle_wakeups));
            }
            launcher_ms.push_back(launcher.start_ms);
            bare_ms.push_back(bare.start_ms);
            start_ratio.push_back(launcher.start_ms / bare.start_ms);
            launcher_rss.push_back(launcher.rss_mib);
            bare_rss.push_back(bare.rss_mib);
            rss_ratio.push_back(launcher.rss_mib / bare.rss_mib);
            if (with_play_screen) {
                play_rss.push_back(play.rss_mib);
                play_ratio.push_back(play.rss_mib / bare.rss_mib);
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "cold_start: " << e.what() << std::endl;
        if (xvfb)
            stop(xvfb->pid);
        return 1;
    }
    if (xvfb)
        stop(xvfb->pid);

    std::cout << "cold_start_pairs: " << pairs << "\n"
              << "cold_start_launcher_ms: " << median(launcher_ms) << "\n"
              << "cold_start_bare_qt_ms: " << median(bare_ms) << "\n"
              << "cold_start_vs_bare_qt: " << median(start_ratio) << "\n"
              << "rss_launcher_mib: " << median(launcher_rss) << "\n"
              << "rss_bare_qt_mib: " << median(bare_rss) << "\n"
              << "rss_vs_bare_qt: " << median(rss_ratio) << "\n"
              << "ready_gate_ms: " << median(ready_gate) << "\n"
              << "ready_bare_qt_ms: " << median(ready_bare) << "\n"
              << "ready_one_label_ms: " << median(ready_label) << "\n"
              << "ready_gate_vs_one_label: " << median(ready_gate_ratio) << "\n"
              << "ready_gate_minus_one_label_ms: " << median(ready_gate) - median(ready_label) << "\n"
              << "idle_cpu_gate_ms: " << median(idle_cpu_gate) << "\n"
              << "idle_wakeups_gate: " << median(idle_wake_gate) << "\n";
    if (with_play_screen)
        std::cout << "rss_play_screen_mib: " << median(play_rss) << "\n"
                  << "rss_play_screen_vs_bare_qt: " << median(play_ratio) << "\n"
                  << "cold_start_signed_in_ms: " << median(play_start) << "\n"
                  << "ready_play_screen_ms: " << median(ready_play) << "\n"
                  << "ready_play_screen_vs_one_label: " << median(ready_play_ratio) << "\n"
                  << "idle_cpu_play_screen_ms: " << median(idle_cpu_play) << "\n"
                  << "idle_wakeups_play_screen: " << median(idle_wake_play) << "\n";
    std::cout << "load_average_end: " << load_average() << std::endl;
}
