#include "support/private_keyring.h"

#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <thread>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace quillmar::test {

namespace fs = std::filesystem;

namespace {

constexpr int START_MS = 20000;

std::string find_program(const char* name) {
    return QStandardPaths::findExecutable(QString::fromUtf8(name)).toStdString();
}

void stop(std::unique_ptr<QProcess>& process) {
    if (!process)
        return;
    process->kill();
    process->waitForFinished(START_MS);
    process.reset();
}

}  // namespace

std::string missing_keyring_program() {
    const std::pair<const char*, const char*> needed[] = {
        {"dbus-daemon", "dbus-daemon"},
        {"dbus-send", "dbus-bin"},
        {"gnome-keyring-daemon", "gnome-keyring"},
    };
    for (const auto& [program, package] : needed)
        if (find_program(program).empty())
            return std::string(program) + " (Debian package " + package + ")";
    return "";
}

PrivateKeyring::PrivateKeyring(fs::path folder) : _folder(std::move(folder)) {}

PrivateKeyring::~PrivateKeyring() {
    stop(_keyring);
    stop(_bus);
}

bool PrivateKeyring::start_bus(std::string& error) {
    fs::create_directories(_folder);
    const fs::path config = _folder / "bus.conf";
    // No <servicedir>: nothing is started on demand, so only what the test starts answers.
    std::string text = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=SOCKET</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    text.replace(text.find("SOCKET"), 6, (_folder / "bus").string());
    write_text(config, text);
    _bus = std::make_unique<QProcess>();
    _bus->setProgram(QString::fromStdString(find_program("dbus-daemon")));
    _bus->setArguments(
        {"--config-file=" + QString::fromStdString(config.string()), "--nofork", "--print-address=1"});
    _bus->setProcessChannelMode(QProcess::SeparateChannels);
    _bus->start();
    while (!_bus->canReadLine() && _bus->waitForReadyRead(START_MS)) {
    }
    if (!_bus->canReadLine()) {
        error = "dbus-daemon gave no address: " + _bus->readAllStandardError().toStdString();
        return false;
    }
    _address = _bus->readLine().trimmed().toStdString();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", _address.c_str(), 1);
    return true;
}

bool PrivateKeyring::start_keyring(std::string& error) {
    const fs::path home = _folder / "home";
    const fs::path runtime = _folder / "run";
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(_address));
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home / "data").string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((home / "cache").string()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    _keyring = std::make_unique<QProcess>();
    _keyring->setProcessEnvironment(environment);
    _keyring->setProcessChannelMode(QProcess::MergedChannels);
    _keyring->setProgram(QString::fromStdString(find_program("gnome-keyring-daemon")));
    // An empty password creates no login keyring; any other makes a new one.
    _keyring->setArguments({"--foreground", "--components=secrets", "--unlock"});
    _keyring->start();
    if (!_keyring->waitForStarted(START_MS)) {
        error = "gnome-keyring-daemon didn't start: " + _keyring->errorString().toStdString();
        return false;
    }
    _keyring->write("quillmar-test-password");
    _keyring->closeWriteChannel();
    // Bounded: the daemon is up within a second or two even on a busy machine.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (keyring_ready())
            return true;
        if (_keyring->waitForFinished(100)) {
            error = "gnome-keyring-daemon ended: " + _keyring->readAll().toStdString();
            return false;
        }
    }
    error = "gnome-keyring-daemon never served secrets: " + _keyring->readAll().toStdString();
    return false;
}

bool PrivateKeyring::keyring_ready() {
    if (!fs::exists(_folder / "home" / "data" / "keyrings" / "login.keyring"))
        return false;
    platform::ProcessSpec ask;
    ask.program = find_program("dbus-send");
    ask.arguments = {"--bus=" + _address,
                     "--print-reply",
                     "--dest=org.freedesktop.DBus",
                     "/",
                     "org.freedesktop.DBus.NameHasOwner",
                     "string:org.freedesktop.secrets"};
    auto reply = platform::run_captured(ask, std::chrono::milliseconds(START_MS));
    return reply.exit_code == 0 && reply.output.find("boolean true") != std::string::npos;
}

}  // namespace quillmar::test
