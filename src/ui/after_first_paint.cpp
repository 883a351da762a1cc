#include "ui/after_first_paint.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace quillmar::ui {

AfterFirstPaint::AfterFirstPaint(QWidget& window, std::function<void()> then)
    : QObject(&window), _window(&window), _then(std::move(then)) {
    // On the application: children that cover the whole window may take its first paint.
    qApp->installEventFilter(this);
}

bool AfterFirstPaint::eventFilter(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::Paint || !receiver->isWidgetType() ||
        static_cast<QWidget*>(receiver)->window() != _window)
        return false;
    qApp->removeEventFilter(this);
    // The paint event comes before the picture is drawn and flushed; a queued call runs after both.
    QMetaObject::invokeMethod(
        this, [this] { _then(); }, Qt::QueuedConnection);
    return false;
}

}  // namespace quillmar::ui
