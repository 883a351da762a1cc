// The four full-window gates shown before the player is signed in.
#include <QDesktopServices>
#include <QUrl>

#include "app/launcher.h"
#include "app/main_window.h"
#include "ui/widget_kit.h"

namespace quillmar {

using ui::body_font;
using ui::label;

// Deletes at once rather than through deleteLater, so the next screen starts in an empty window.
// Only direct children are listed, since each takes its own descendants with it; deleting while
// looping works because findChildren returns a separate list.
void Launcher::clear_root() {
    for (QWidget* child : _root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    // The pointers to the screen's widgets (content, track, entries, status label) are
    // QPointers and read as none from here on.
}

// Common start of the gates below: it empties the window, so widget pointers kept from the
// previous screen are dead once it returns. The window owns the returned gate, and callers only
// add to its body.
GateView* Launcher::gate_shell(const QString& eyebrow, const QString& title, const QString& introduction) {
    clear_root();
    auto* gate = new GateView(_root.get(), *_hero_cover, eyebrow, title, introduction);
    _root->set_screen(gate);
    // The canvas has no real size until laid out: look again shortly after.
    QPointer<HeroCanvas> hero = gate->hero();
    // Two repaints are booked, at 40 and 80, in case the layout isn't settled at the first. A gate
    // replaced in between leaves `hero` null and the repaint is skipped.
    for (int delay : {40, 80})
        _scheduler.after(delay, gate, [hero] {
            if (hero)
                hero->paint_hero_cover();
        });
    return gate;
}

void Launcher::show_update_gate(const QString& title, const QString& introduction) {
    GateView* gate = gate_shell("Quillmar", title, introduction);
    gate->body()->addSpacing(2);
    // Kept in a member because the animation finds the track again on every frame.
    update_track = new ProgressTrack(gate->card());
    gate->body()->addWidget(update_track);
    gate->body()->addSpacing(9);
    gate->body()->addWidget(label(gate->card(), "Проверяем целостность и версию",
                                  {.foreground = theme::GREEN_LIGHT, .font = body_font(9, true)}));
    _scheduler.after(ProgressTrack::FRAME_MS, update_track, [this] { animate_update_track(); });
}

// Each call moves the track one step and books the next call, so a single chain keeps itself
// going. It ends when the gate is cleared: the track is deleted with it, the pointer reads null
// and nothing more is booked.
void Launcher::animate_update_track() {
    if (!update_track)
        return;
    update_track->advance();
    _scheduler.after(ProgressTrack::FRAME_MS, update_track, [this] { animate_update_track(); });
}

// Offers nothing to click, so it stays until another screen replaces it.
void Launcher::show_loading_gate() {
    GateView* gate = gate_shell("Quillmar", "Проверяем вход…", "Подтверждаем сессию этого устройства.");
    gate->body()->addWidget(label(gate->card(), "Пожалуйста, подожди",
                                  {.foreground = theme::GREEN_LIGHT, .font = body_font(10, true)}));
}

void Launcher::show_login_gate() {
    GateView* gate = gate_shell("ВХОД", "Войди в Quillmar",
                                "Тот же аккаунт, что на сайте. После входа откроется игровой центр.");
    // Both inputs are given the address of a launcher member, which outlives the widgets of this
    // gate.
    _username_entry = gate->add_input("ИГРОВОЙ НИК", &username);
    _username_entry->setObjectName("username_entry");
    _password_entry = gate->add_input("ПАРОЛЬ", &password, true);
    _password_entry->setObjectName("password_entry");
    // Enter in the password field does the same as the button. The field is also the connection's
    // context, so the connection goes away with it.
    QObject::connect(_password_entry, &QLineEdit::returnPressed, _password_entry,
                     [this] { login_and_open(); });

    gate->body()->addSpacing(6);
    auto* sign_in = ui::button(gate->card(), "Войти и играть", [this] { login_and_open(); },
                               {.amber = true, .pad_x = 20, .pad_y = 14});
    sign_in->setObjectName("login_button");
    gate->body()->addWidget(sign_in);
    gate->body()->addSpacing(10);
    // The address is copied into the callback, so the click doesn't depend on the context. It
    // opens in the system's browser.
    auto* site =
        ui::button(gate->card(), "Создать аккаунт на сайте",
                   [base = _ctx->api_base] { QDesktopServices::openUrl(QUrl(QString::fromStdString(base))); },
                   {.background = theme::FIELD, .foreground = theme::TEXT, .pad_x = 18, .pad_y = 12});
    site->setObjectName("site_button");
    gate->body()->addWidget(site);
    // The pairs chain the Tab key from name to password to the sign-in button, and the second call
    // relies on the first.
    QWidget::setTabOrder(_username_entry, _password_entry);
    QWidget::setTabOrder(_password_entry, sign_in);
}

// Retrying is the only action here, and it runs the session check again from its beginning.
void Launcher::show_connection_gate() {
    GateView* gate = gate_shell("НЕТ СОЕДИНЕНИЯ", "Не удалось проверить вход",
                                "Нужно подключение к аккаунту при запуске.");
    auto* retry =
        ui::button(gate->card(), "ПОВТОРИТЬ ПРОВЕРКУ", [this] { retry_session(); }, {.primary = true});
    retry->setObjectName("retry_button");
    gate->body()->addWidget(retry);
}

void Launcher::retry_session() {
    begin_session_check();
}

}  // namespace quillmar
