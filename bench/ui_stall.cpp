// ui_stall: the longest stalls of the UI loop while the real window goes through a new player's
// first session against the stand-in, offscreen: start-up, sign-in, the play screen with its
// banners, the server dialog, a first play (Java, a 1,000-file pack, Forge) up to the fake
// game's start and end, and the settings screen with "Диагностика ПК". The stall probe watches
// the whole of it. Prints "name: value" lines:
//   ui_stall_max_ms         the longest time the loop handled nothing else (goal ≤ 50)
//   ui_stall_1_ms … _3_ms   the three longest, each with the receiver and event type that held it
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>

#include "app/launcher.h"
#include "bench_support.h"
#include "devserver/dev_server.h"
#include "devserver/disk_pack.h"
#include "launch/exit_report.h"
#include "servers/ui/play_screen.h"
#include "servers/ui/server_dialog.h"
#include "support/java_search.h"
#include "ui/stall_probe.h"

namespace fs = std::filesystem;
using namespace quillmar;
using namespace std::chrono_literals;
using Wall = std::chrono::steady_clock;

namespace {

using quillmar::bench::load_average;
using quillmar::bench::WorkDir;

constexpr int FILE_COUNT = 1000;
constexpr std::uint64_t PACK_BYTES = 64ull << 20;
// Each step may take this long before the journey gives up; the play installs everything.
constexpr auto STEP_LIMIT = 5min;
// A player's pause after each step: the screen paints, pictures arrive, animations run.
constexpr auto LOOK = 1500ms;
constexpr int SERVER_COUNT = 4;

// The window's parts, found by their object names.
struct Window {
    QWidget* root;
    template <class T>
    T* named(const char* name) const {
        return root->findChild<T*>(name);
    }
    QString text_of(const char* label) const {
        auto* found = named<QLabel>(label);
        return found ? found->text() : QString();
    }
    void click(const char* button) const { QTest::mouseClick(named<QPushButton>(button), Qt::LeftButton); }
};

// One step of the journey: what the player does, then what shows it is done.
struct Step {
    const char* name;
    std::function<void()> act;
    std::function<bool()> done;
};

// Plays the steps from the UI loop's own timer, so the loop that is measured is the launcher's
// real one and not a test's waiting loop. Between steps the player looks for a moment.
class Journey {
  public:
    explicit Journey(std::vector<Step> steps) : _steps(std::move(steps)) {
        QObject::connect(&_tick, &QTimer::timeout, [this] { advance(); });
        _tick.start(10);
    }
    const char* failed() const { return _failed; }

  private:
    void advance() {
        const auto now = Wall::now();
        if (now < _resume)
            return;
        if (_next == _steps.size()) {
            _tick.stop();
            QApplication::closeAllWindows();
            return;
        }
        Step& step = _steps[_next];
        if (!_acting) {
            _acting = true;
            _deadline = now + STEP_LIMIT;
            if (step.act)
                step.act();
        }
        if (step.done()) {
            _acting = false;
            ++_next;
            _resume = Wall::now() + LOOK;
        } else if (now > _deadline) {
            _failed = step.name;
            _next = _steps.size();
        }
    }

    std::vector<Step> _steps;
    QTimer _tick;
    size_t _next = 0;
    bool _acting = false;
    Wall::time_point _deadline;
    Wall::time_point _resume;
    const char* _failed = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    bench::use_utf8_locale();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QUILLMAR_RESOURCE_ROOT", QUILLMAR_SOURCE_DIR, 0);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const fs::path runtime = fs::temp_directory_path() / ("quillmar-xdg-" + std::to_string(::getuid()));
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    int code = 0;
    try {
        std::cout << "load_average_start: " << load_average() << std::endl;
        WorkDir work(fs::temp_directory_path() / ("quillmar-bench-stall-" + std::to_string(::getpid())));
        const devserver::DiskPack pack =
            devserver::write_sparse_pack(work.path / "source", FILE_COUNT, PACK_BYTES);
        devserver::DevServer server(QUILLMAR_STAND_IN_DATA, devserver::DevServerOptions{0, &pack});

        QApplication app(argc, argv);
        // Installed before the launcher exists, as the program does: its start-up counts.
        ui::StallProbe probe(&app);
        // The token is kept as it is: the desktop's secret service is no part of this journey.
        auto keep_as_is = [](std::string_view bytes, platform::CryptDirection) {
            return std::optional<std::string>(bytes);
        };
        PlaySources sources;
        sources.java_vendor_base = server.base_url();
        sources.game = server.game_endpoints();
        sources.java_search = test::installed_java_only;
        Launcher launcher({.paths = AppPaths::under(work.path / "app"),
                           .crypter = keep_as_is,
                           .http = std::make_shared<HttpSession>(system_clock(), server.ca_file().string()),
                           .api_base = server.base_url(),
                           .play_sources = std::move(sources)});
        const Window window{launcher.root()};
        auto cards = [&] {
            auto* screen = window.named<PlayScreen>("play_screen");
            return screen ? screen->cards() : std::vector<ServerCard*>{};
        };
        auto requests = [&](const std::string& path) { return server.faults().seen(path).size(); };

        Journey journey({
            {"start-up", {}, [&] { return window.text_of("gate_title") == "Войди в Quillmar"; }},
            {"sign-in",
             [&] {
                 window.named<QLineEdit>("username_entry")->setText("Steve");
                 auto* password = window.named<QLineEdit>("password_entry");
                 password->setText("creeper123");
                 QTest::keyClick(password, Qt::Key_Return);
             },
             [&] { return window.named<QWidget>("shell") != nullptr; }},
            // The shell and the empty play screen each load the list; both banners come after.
            {"play screen",
             {},
             [&] {
                 return requests("/api/servers") >= 2 && cards().size() == SERVER_COUNT &&
                        requests("/api/public/banners/1.png") >= 1 &&
                        requests("/api/public/banners/2.png") >= 1;
             }},
            {"server dialog", [&] { QTest::mouseClick(cards().front(), Qt::LeftButton); },
             [&] {
                 auto* dialog = window.named<ServerDialog>("server_dialog");
                 return dialog && dialog->online_line().startsWith("Онлайн:");
             }},
            {"first play", [&] { window.click("dialog_enter"); },
             [&] { return window.text_of("status_label") == QString::fromUtf8(GAME_CLOSED_READY); }},
            {"settings", [&] { window.click("nav_settings"); },
             [&] { return window.named<QPushButton>("diagnostics_button") != nullptr; }},
            {"diagnostics", [&] { window.click("diagnostics_button"); },
             [&] { return window.named<QMessageBox>("diagnostics_box") != nullptr; }},
        });
        const auto start = Wall::now();
        launcher.run();
        if (journey.failed())
            throw std::runtime_error(std::string("the step \"") + journey.failed() + "\" did not finish");
        std::cout << "journey_s: " << std::chrono::duration<double>(Wall::now() - start).count() << std::endl;
        std::cout << probe.report() << std::flush;
        std::cout << "load_average_end: " << load_average() << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "ui_stall: " << error.what() << std::endl;
        code = 1;
    }
    // Workers may still be mid-request, as in the launcher: end without waiting for them.
    std::fflush(nullptr);
    std::_Exit(code);
}
