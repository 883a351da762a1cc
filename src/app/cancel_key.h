#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "app/status_line.h"

namespace quillmar {

// Escape in the launcher's window does what "Отмена" does while the status line offers it;
// otherwise the key goes on to whoever wanted it (a dialog closing on Escape sees it first).
class CancelKey : public QObject {
  public:
    CancelKey(QWidget& window, StatusLine& status);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> _window;
    StatusLine& _status;
};

}  // namespace quillmar
