#include "app/cancel_key.h"

#include <QApplication>
#include <QKeyEvent>

namespace quillmar {

CancelKey::CancelKey(QWidget& window, StatusLine& status) : _window(&window), _status(status) {
    qApp->installEventFilter(this);
}

bool CancelKey::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !_window || widget->window() != _window)
        return false;
    return _status.cancel();
}

}  // namespace quillmar
