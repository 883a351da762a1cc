#pragma once

#include <QWidget>
#include <memory>

#include "account/state_store.h"
#include "core/paths.h"

namespace quillmar {

// The composition root of the windowed launcher: owns the main window, the live state and
// every screen.
class Launcher {
  public:
    Launcher(AppPaths paths, TokenCrypter crypter);
    ~Launcher();

    // Shows the window and runs the UI loop until the window is gone.
    int run();

    QWidget* root() const { return _root.get(); }
    StateStore& state() { return _state; }

  private:
    StateStore _state;
    std::unique_ptr<QWidget> _root;
};

}  // namespace quillmar
