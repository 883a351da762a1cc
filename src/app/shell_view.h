#pragma once

#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace quillmar {

struct ShellActions {
    std::function<void()> show_play;
    std::function<void()> show_settings;
    std::function<void()> reload;
};

// The signed-in frame: top bar (brand, navigation, version, reload, badge slot), the accent
// lines, the banner slot and the content area that holds one screen at a time.
class ShellView : public QWidget {
  public:
    ShellView(QWidget* parent, const ShellActions& actions, std::vector<QPixmap>& mark_photos);

    QWidget* content() const { return _content; }
    QWidget* banner_slot() const { return _banner_slot; }
    // The right end of the top bar, where the user badge goes.
    QWidget* badge_slot() const { return _badge_slot; }
    QPushButton* nav_play() const { return _nav_play; }
    QPushButton* nav_settings() const { return _nav_settings; }

    // Marks the navigation item of the screen now shown: "play" or "settings".
    void nav_state(const std::string& screen);
    const std::string& screen() const { return _screen; }
    // Empties the content area; the top bar stays.
    void clear_content();
    void refresh_update_banner();
    // Makes the brand mark again in the pixels of the screen the window is on now.
    void remake_mark();

  private:
    std::vector<QPixmap>& _mark_photos;
    QWidget* _mark;
    QWidget* _content;
    QWidget* _banner_slot;
    QWidget* _badge_slot;
    QPushButton* _nav_play;
    QPushButton* _nav_settings;
    std::string _screen;
};

}  // namespace quillmar
