#pragma once

#include <QCloseEvent>
#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "ui/widget_kit.h"

namespace quillmar {

// The launcher's one top-level window. It holds exactly one screen (a gate or the shell) in a
// scroll area, so that on a screen smaller than the screens' minimum the window keeps to the
// screen and the screen scrolls instead of being cut; toasts float above it as direct children.
class MainWindow : public QWidget {
  public:
    MainWindow() {
        setObjectName("root");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        _scroll = new QScrollArea(this);
        _scroll->setObjectName("root_scroll");
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setWidgetResizable(true);
        _scroll->setFocusPolicy(Qt::NoFocus);
        // Only seen on a screen too small for the screens: in the dark look like the rest.
        _scroll->setStyleSheet(ui::scroll_bar_style("#root_scroll"));
        _page = new QWidget(_scroll);
        _page->setObjectName("root_page");
        auto* page_layout = new QVBoxLayout(_page);
        page_layout->setContentsMargins(0, 0, 0, 0);
        page_layout->setSpacing(0);
        _scroll->setWidget(_page);
        layout->addWidget(_scroll);
    }

    void set_screen(QWidget* screen) { _page->layout()->addWidget(screen); }
    // Below this the screens scroll.
    void set_screens_minimum(QSize size) { _page->setMinimumSize(size); }
    QWidget* page() const { return _page; }
    QScrollArea* scroll_area() const { return _scroll; }

    std::function<void()> on_close;
    // The window has moved to a screen of another pixel ratio: pictures made for the old one blur.
    std::function<void()> on_ratio_change;

  protected:
    bool event(QEvent* event) override {
        const bool result = QWidget::event(event);
        if (event->type() == QEvent::ScreenChangeInternal && devicePixelRatioF() != _ratio) {
            _ratio = devicePixelRatioF();
            if (on_ratio_change)
                on_ratio_change();
        }
        return result;
    }

    void closeEvent(QCloseEvent* event) override {
        if (on_close)
            on_close();
        event->accept();
    }

  private:
    qreal _ratio = devicePixelRatioF();  // the one the pictures were made for
    QScrollArea* _scroll;
    QWidget* _page;
};

}  // namespace quillmar
