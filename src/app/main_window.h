#pragma once

#include <QCloseEvent>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <utility>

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
    // Runs once the first frame has gone to the window system: what can wait for it doesn't hold
    // the start.
    std::function<void()> after_first_frame;

  protected:
    bool event(QEvent* event) override {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::UpdateRequest && after_first_frame)
            QTimer::singleShot(0, this, std::exchange(after_first_frame, nullptr));
        return handled;
    }

    void closeEvent(QCloseEvent* event) override {
        if (on_close)
            on_close();
        event->accept();
    }
};

}  // namespace quillmar
