#pragma once

#include <QImage>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/flow_services.h"
#include "app/shell_view.h"
#include "servers/ui/server_card.h"
#include "servers/ui/server_dialog.h"
#include "ui/owner_post.h"

namespace quillmar {

// The play screen's server cards with their pictures, the list's loads, and the server dialog
// with its figures.
class ServerBrowser {
  public:
    struct Hooks {
        std::function<void()> enter;         // the dialog's "▶   ВОЙТИ", once it has closed
        std::function<void()> screen_built;  // a play screen was built in the shell
    };

    ServerBrowser(FlowServices services, Hooks hooks);

    // Builds the play screen in the shell's content area.
    void show(ShellView& shell);
    // Loads the list in the background; it shows once it comes, if the play screen is up.
    void load_servers();
    // Selects the server and opens its dialog (only while the shell is up).
    void select_server(const ServerInfo& server);
    void close_dialog();
    bool dialog_open() const { return _dialog != nullptr; }
    // A list load is under way.
    bool loading() const { return _loads > 0; }
    // The window now shows on a screen of another pixel ratio: the cards and an open dialog's
    // strip are made again for it.
    void ratio_changed();

    // A list load, a card picture or a dialog's figures are under way.
    bool busy() const { return _loads > 0 || _figures > 0 || !_card_jobs.empty(); }

  private:
    void paint_card(ServerCard* card, const ServerInfo& server);
    std::vector<QPointer<ServerCard>> take_card_job(const std::string& key);
    void prepare_dialog_picture(qreal ratio);
    void load_done(bool arrived);

    FlowServices _services;
    Hooks _hooks;
    QPointer<ShellView> _shell;
    std::map<std::string, QImage> _card_pictures;
    // Cards waiting for a picture under way, by its key: a screen built again joins the job.
    std::map<std::string, std::vector<QPointer<ServerCard>>> _card_jobs;
    // Set while a server dialog is open: cards ignore clicks then.
    QPointer<ServerDialog> _dialog;
    int _dialog_serial = 0;  // which dialog a worker's figures are for
    // The dialogs' picture strip, made on the picture pool when the first dialog opens (nothing
    // there yet: on its way, or there is none), and again for a screen of another pixel ratio.
    std::optional<QImage> _dialog_picture;
    std::optional<qreal> _dialog_picture_ratio;  // the one last asked for
    // A list came while a dialog was open; the play screen shows it once the dialog closes.
    bool _servers_waiting = false;
    int _loads = 0;    // list loads under way
    int _figures = 0;  // dialogs' figures under way
    Reachable<ServerBrowser> _reach;
};

}  // namespace quillmar
