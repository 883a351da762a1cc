#include "app/gates.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include "ui/widget_kit.h"

namespace quillmar {

using ui::body_font;
using ui::label;

namespace {

void focus_when_shown(QWidget* widget) {
    QMetaObject::invokeMethod(
        widget, [widget] { widget->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

}  // namespace

void clear_window(MainWindow& window) {
    for (QWidget* child : window.page()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != window.scroll_area())
            delete child;
}

GateView* Gates::shell(const QString& eyebrow, const QString& title, const QString& introduction) {
    clear_window(_window);
    auto* gate = new GateView(&_window, _cover, eyebrow, title, introduction);
    _window.set_screen(gate);
    // The canvas has no real size until laid out: look again shortly after.
    QPointer<HeroCanvas> hero = gate->hero();
    for (int delay : {40, 80})
        _scheduler.after(delay, gate, [hero] {
            if (hero)
                hero->paint_hero_cover();
        });
    return gate;
}

void Gates::show_update(const QString& title, const QString& introduction) {
    GateView* gate = shell("Quillmar", title, introduction);
    gate->body()->addSpacing(2);
    _update_track = new ProgressTrack(gate->card());
    gate->body()->addWidget(_update_track);
    gate->body()->addSpacing(9);
    gate->body()->addWidget(label(gate->card(), "Проверяем целостность и версию",
                                  {.foreground = theme::GREEN_LIGHT, .font = body_font(9, true)}));
    _scheduler.after(ProgressTrack::FRAME_MS, _update_track, [this] { animate_update_track(); });
}

void Gates::animate_update_track() {
    if (!_update_track)
        return;
    _update_track->advance();
    _scheduler.after(ProgressTrack::FRAME_MS, _update_track, [this] { animate_update_track(); });
}

void Gates::show_loading() {
    GateView* gate = shell("Quillmar", "Проверяем вход…", "Подтверждаем сессию этого устройства.");
    gate->body()->addWidget(label(gate->card(), "Пожалуйста, подожди",
                                  {.foreground = theme::GREEN_LIGHT, .font = body_font(10, true)}));
}

void Gates::show_login(SignInFlow& sign_in, const std::string& site) {
    GateView* gate = shell("ВХОД", "Войди в Quillmar",
                           "Тот же аккаунт, что на сайте. После входа откроется игровой центр.");
    QLineEdit* username = gate->add_input("ИГРОВОЙ НИК", &sign_in.typed().username);
    username->setObjectName("username_entry");
    QLineEdit* password = gate->add_input("ПАРОЛЬ", &sign_in.typed().password, true);
    password->setObjectName("password_entry");
    sign_in.bind_username_field(username);
    sign_in.bind_password_field(password);
    QObject::connect(password, &QLineEdit::returnPressed, password, [&sign_in] { sign_in.login(); });

    gate->body()->addSpacing(6);
    auto* sign_in_button = ui::button(gate->card(), "Войти и играть", [&sign_in] { sign_in.login(); },
                                      {.amber = true, .pad_x = 20, .pad_y = 14});
    sign_in_button->setObjectName("login_button");
    gate->body()->addWidget(sign_in_button);
    // The reason a login failed stays under the button until the player types or tries again.
    QLabel* error =
        label(gate->card(), "", {.foreground = theme::RED, .font = body_font(9, true), .wrap_px = 330});
    error->setObjectName("login_error");
    error->hide();
    gate->body()->addWidget(error);
    QPointer<GateView> view = gate;
    auto show_error = [view, error](const QString& text) {
        if (!view)
            return;
        error->setText(text);
        error->setVisible(!text.isEmpty());
        view->place_card();
    };
    for (QLineEdit* entry : {username, password})
        QObject::connect(entry, &QLineEdit::textEdited, error, [show_error] { show_error({}); });
    QPointer<QPushButton> button = sign_in_button;
    sign_in.bind_login_form(
        {.busy =
             [button, show_error](bool busy) {
                 if (!button)
                     return;
                 if (busy)
                     show_error({});
                 button->setEnabled(!busy);
                 button->setText(busy ? "Входим…" : "Войти и играть");
             },
         .failed =
             [show_error](const std::string& message) { show_error(QString::fromStdString(message)); }});
    gate->body()->addSpacing(10);
    auto* site_button =
        ui::button(gate->card(), "Создать аккаунт на сайте",
                   [site] { QDesktopServices::openUrl(QUrl(QString::fromStdString(site))); },
                   {.background = theme::FIELD, .foreground = theme::TEXT, .pad_x = 18, .pad_y = 12});
    site_button->setObjectName("site_button");
    gate->body()->addWidget(site_button);
    QWidget::setTabOrder(username, password);
    QWidget::setTabOrder(password, sign_in_button);
    QWidget::setTabOrder(sign_in_button, site_button);
    // Typing starts at once: in the name, or in the password when the name is remembered. Once
    // the layout has shown the fields, or the focus would not take.
    focus_when_shown(username->text().isEmpty() ? username : password);
}

void Gates::show_connection(std::function<void()> retry) {
    GateView* gate =
        shell("НЕТ СОЕДИНЕНИЯ", "Не удалось проверить вход", "Нужно подключение к аккаунту при запуске.");
    auto* retry_button = ui::button(gate->card(), "ПОВТОРИТЬ ПРОВЕРКУ", std::move(retry), {.primary = true});
    retry_button->setObjectName("retry_button");
    gate->body()->addWidget(retry_button);
    focus_when_shown(retry_button);
}

}  // namespace quillmar
