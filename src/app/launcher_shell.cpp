// The signed-in shell: top bar, navigation, status line and toasts.
#include "app/launcher.h"
#include "app/main_window.h"
#include "ui/tones.h"
#include "ui/widget_kit.h"

namespace quillmar {

void Launcher::open_launcher() {
    clear_root();
    _hero_cover->forget();  // the gates are gone; a later sign-out builds it again
    _shell = new ShellView(_root.get(),
                           {.show_play = [this] { show_play(); },
                            .show_settings = [this] { show_settings(); },
                            .reload = [this] { soft_reload(); }},
                           _mark_photos);
    _root->set_screen(_shell);
    build_user_badge();
    show_play();
    _shell->refresh_update_banner();
    start_load_servers();
}

QWidget* Launcher::content() const {
    return _shell ? _shell->content() : nullptr;
}

void Launcher::set_status(const QString& message, Tone tone) {
    status = message;
    if (!status_label)
        return;
    status_label->setText(message);
    status_label->setStyleSheet(QString("QLabel { background: %1; color: %2; }")
                                    .arg(ui::text(theme::BG), ui::text(ui::status_color(tone))));
}

void Launcher::toast(const std::string& message, Tone tone, std::optional<int> ms) {
    _toaster.toast(message, tone, ms);
}

}  // namespace quillmar
