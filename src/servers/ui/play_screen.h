#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>
#include <vector>

#include "servers/ui/server_card.h"
#include "ui/step_bar.h"

namespace quillmar {

// The shell's first page: the header, the server cards (one wide card, or two narrow ones per
// row), the status line and the bar of a long step under it.
class PlayScreen : public QWidget {
  public:
    // An empty list shows "Загружаем список…".
    PlayScreen(QWidget* parent, const ServerList& servers,
               const std::function<void(const ServerInfo&)>& on_select);

    const std::vector<ServerCard*>& cards() const { return _cards; }
    QLabel* status_label() const { return _status_label; }
    // Hidden until a long step reports progress.
    StepBar* step_bar() const { return _step_bar; }
    // Buttons for what the status offers to do; empty most of the time.
    QWidget* status_actions() const { return _status_actions; }

  private:
    std::vector<ServerCard*> _cards;
    QLabel* _status_label;
    StepBar* _step_bar;
    QWidget* _status_actions;
};

}  // namespace quillmar
