#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "servers/server_catalogue.h"
#include "servers/server_stats.h"

namespace quillmar {

inline constexpr int DIALOG_PICTURE_WIDTH = 420;
inline constexpr int DIALOG_PICTURE_HEIGHT = 118;

// The strip's picture: the first built-in picture there is, cover-cropped; a flat dark green
// when it can't be read or scaled; nothing without one (the strip stays plain). Decoding and
// scaling take tens of milliseconds: call it on a worker.
std::optional<QImage> dialog_picture(qreal ratio = 1.0);

struct ServerDialogActions {
    std::function<void()> close;  // "НАЗАД" and Escape
    std::function<void()> enter;  // "▶   ВОЙТИ"
};

// The detail dialog of one server: an opaque dim layer over the whole window with the plate
// centred on it (picture strip, name, version chip, the two figures, subtitle, description,
// "НАЗАД" and "▶   ВОЙТИ"). While open it holds the application's input: clicks and keys
// meant for anything outside the plate are swallowed, and Escape anywhere in the window asks
// to close. The dialog never closes itself; its owner decides through the actions.
class ServerDialog : public QWidget {
  public:
    ServerDialog(QWidget* window, const ServerInfo& server, ServerDialogActions actions);

    // Lays the dim layer over the window, raises it, takes the input and forces the focus
    // onto the plate.
    void open();
    // Gives the input back and hides; the widgets go once the event loop is back, so this is
    // safe from inside one of the dialog's own handlers.
    void dismiss();
    bool dismissed() const { return _dismissed; }

    void show_stats(const ServerStats& stats);
    // The strip starts plain; its picture (dialog_picture()) is made elsewhere.
    void show_picture(const QImage& picture);

    QFrame* plate() const { return _plate; }
    QString size_line() const { return _size->text(); }
    QString online_line() const { return _online->text(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool outside_plate(QObject* receiver) const;

    QWidget* _window;
    QFrame* _plate;
    QLabel* _picture;
    QLabel* _size;
    QLabel* _online;
    ServerDialogActions _actions;
    bool _grabbing = false;
    QPointer<QWidget> _return_focus;  // what had the focus before, the card as a rule
    bool _dismissed = false;
};

}  // namespace quillmar
