#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>
#include <vector>

#include "servers/ui/server_card.h"
#include "ui/status_area.h"
#include "ui/step_bar.h"

namespace quillmar {

// The shell's first page: the header, the server cards (one wide card, or two narrow ones per
// row), and the status area: the status line, the bar of a long step and "Отмена".
class PlayScreen : public QWidget {
  public:
    // An empty list shows "Загружаем список…".
    PlayScreen(QWidget* parent, const ServerList& servers,
               const std::function<void(const ServerInfo&)>& on_select);

    const std::vector<ServerCard*>& cards() const { return _cards; }
    StatusArea* status_area() const { return _status; }
    QLabel* status_label() const { return _status->label(); }
    // Hidden until a long step reports progress.
    StepBar* step_bar() const { return _status->bar(); }

  private:
    std::vector<ServerCard*> _cards;
    StatusArea* _status;
};

}  // namespace quillmar
