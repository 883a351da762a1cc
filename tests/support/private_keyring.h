#pragma once

#include <filesystem>
#include <memory>
#include <string>

class QProcess;

namespace quillmar::test {

// The programs a private secret service needs, as "program (Debian package)", for the first
// one missing from PATH; "" when all are there.
std::string missing_keyring_program();

// A session bus of the test's own (no service activation, so nothing answers that the test
// didn't start), and on request gnome-keyring's secret service on it with a fresh login
// keyring under `folder`. This process talks to that bus from start() on. The daemons end with
// the object.
class PrivateKeyring {
  public:
    explicit PrivateKeyring(std::filesystem::path folder);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Starts the bus; false with the reason in `error`.
    bool start_bus(std::string& error);
    // Starts the keyring daemon and waits until its login keyring serves secrets.
    bool start_keyring(std::string& error);

  private:
    bool keyring_ready();

    std::filesystem::path _folder;
    std::string _address;
    std::unique_ptr<QProcess> _bus;
    std::unique_ptr<QProcess> _keyring;
};

}  // namespace quillmar::test
