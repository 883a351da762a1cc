#pragma once

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

namespace quillmar {

// The launcher's one top-level window. It holds exactly one screen (a gate or the shell)
// in its layout; toasts float above it as direct children.
class MainWindow : public QWidget {
  public:
    MainWindow() {
        setObjectName("root");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

    void set_screen(QWidget* screen) { layout()->addWidget(screen); }

    std::function<void()> on_close;

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (on_close)
            on_close();
        event->accept();
    }
};

}  // namespace quillmar
