#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>
#include <vector>

#include "servers/ui/server_card.h"

namespace quillmar {

// The shell's first page: the header, the server cards (one wide card, or two narrow ones per
// row) and the status line.
class PlayScreen : public QWidget {
  public:
    // An empty list shows "Загружаем список…".
    PlayScreen(QWidget* parent, const ServerList& servers,
               const std::function<void(const ServerInfo&)>& on_select);

    const std::vector<ServerCard*>& cards() const { return _cards; }
    QLabel* status_label() const { return _status_label; }

  private:
    std::vector<ServerCard*> _cards;
    QLabel* _status_label;
};

}  // namespace quillmar
