#include "servers/ui/server_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "core/imaging.h"
#include "core/paths.h"
#include "core/text.h"
#include "ui/accessible.h"
#include "ui/resources.h"
#include "ui/widget_kit.h"

namespace quillmar {

namespace {

using ui::body_font;

constexpr std::string_view DIM = "#05080c";
constexpr std::string_view PICTURE_FAILED = "#102018";
constexpr std::string_view DESCRIPTION = "#8aa0aa";
constexpr std::string_view BACK_BUTTON = "#20323a";
constexpr int TEXT_WRAP = 400;

void fill(QWidget* widget, std::string_view colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ui::color(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The picture file cover-cropped to w × h pixels; nothing when it can't be read or scaled.
std::optional<QImage> strip_picture(const QString& path, int w, int h) {
    auto decoded = imaging::read_image(u8path(path.toStdString()));
    if (!decoded)
        return std::nullopt;
    QImage picture = imaging::cover_crop(imaging::to_rgb(*decoded), w, h);
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

QLabel* version_chip(QWidget* parent, const std::string& version) {
    auto* chip =
        ui::label(parent, ui::text("Minecraft " + version),
                  {.background = theme::GREEN, .foreground = theme::INK, .font = body_font(9, true)});
    chip->setObjectName("dialog_version");
    chip->setStyleSheet(QString("QLabel { background: %1; color: %2; padding: 4px 10px; }")
                            .arg(ui::text(theme::GREEN), ui::text(theme::INK)));
    return chip;
}

QString size_caption(std::string_view size) {
    return "Вес сборки: " + ui::text(size);
}

QString online_caption(std::string_view online) {
    return "Онлайн: " + ui::text(online);
}

// Wrapped at TEXT_WRAP: as wide as the text up to that, and as tall as its lines then need.
QLabel* wrapped(QLabel* label) {
    const int width = label->fontMetrics().horizontalAdvance(label->text()) + 1;
    label->setFixedWidth(std::min(TEXT_WRAP, width));
    return label;
}

bool is_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<QImage> dialog_picture(qreal ratio) {
    const int w = qRound(DIALOG_PICTURE_WIDTH * ratio);
    const int h = qRound(DIALOG_PICTURE_HEIGHT * ratio);
    for (const char* name : {"assets/card-infinity-skyblock.png", "assets/quillmar-skyblock-infinity.png"}) {
        const QString path = resource_path(name);
        if (!QFileInfo::exists(path))
            continue;
        QImage picture = strip_picture(path, w, h).value_or(QImage());
        if (picture.isNull()) {
            picture = QImage(w, h, QImage::Format_RGB32);
            picture.fill(ui::color(PICTURE_FAILED));
        }
        picture.setDevicePixelRatio(ratio);
        return picture;
    }
    return std::nullopt;
}

ServerDialog::ServerDialog(QWidget* window, const ServerInfo& server, ServerDialogActions actions)
    : QWidget(window), _window(window), _actions(std::move(actions)) {
    setObjectName("server_dialog");
    fill(this, DIM);
    hide();

    _plate = new QFrame(this);
    _plate->setObjectName("server_dialog_plate");
    _plate->setFocusPolicy(Qt::StrongFocus);
    fill(_plate, theme::GREEN);
    auto* rim = new QVBoxLayout(_plate);
    rim->setContentsMargins(1, 1, 1, 1);
    auto* panel = new QWidget(_plate);
    fill(panel, theme::PANEL);
    rim->addWidget(panel);

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(22, 18, 22, 18);
    column->setSpacing(0);
    _picture = ui::label(panel, "");
    _picture->setObjectName("dialog_picture");
    _picture->setFixedSize(DIALOG_PICTURE_WIDTH, DIALOG_PICTURE_HEIGHT);
    _picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(_picture, 0, Qt::AlignLeft);
    column->addSpacing(14);
    column->addWidget(
        ui::label(panel, "ВЫБРАННЫЙ СЕРВЕР", {.foreground = theme::GREEN_LIGHT, .font = body_font(8, true)}),
        0, Qt::AlignLeft);

    const std::string name = string_member(server, "name");
    auto* title =
        ui::label(panel, name.empty() ? QString("Сервер") : ui::text(name), {.font = ui::display_font(22)});
    title->setObjectName("dialog_name");
    ui::describe(_plate, QAccessible::Dialog, "Выбранный сервер: " + title->text(),
                 "Enter — войти в игру, Escape — назад");
    column->addSpacing(6);
    column->addWidget(title, 0, Qt::AlignLeft);
    column->addSpacing(10);
    column->addWidget(version_chip(panel, mc_version(server)), 0, Qt::AlignLeft);
    column->addSpacing(8);

    const ui::LabelOptions figure{.foreground = theme::MUTED, .font = body_font(10, true)};
    _size = ui::label(panel, size_caption(NO_FIGURE), figure);
    _size->setObjectName("dialog_size");
    _online = ui::label(panel, online_caption(NO_FIGURE), figure);
    _online->setObjectName("dialog_online");
    column->addSpacing(4);
    column->addWidget(_size);
    column->addSpacing(4);
    column->addWidget(_online);
    column->addSpacing(2);

    if (const std::string subtitle = trim(string_member(server, "subtitle")); !subtitle.empty()) {
        auto* line = ui::label(panel, ui::text(subtitle),
                               {.foreground = theme::MUTED, .font = body_font(10), .wrap_px = TEXT_WRAP});
        line->setObjectName("dialog_subtitle");
        column->addSpacing(10);
        column->addWidget(wrapped(line), 0, Qt::AlignLeft);
    }
    if (const std::string description = trim(string_member(server, "description")); !description.empty()) {
        auto* text = ui::label(panel, ui::text(description),
                               {.foreground = DESCRIPTION, .font = body_font(9), .wrap_px = TEXT_WRAP});
        text->setObjectName("dialog_description");
        column->addSpacing(8);
        column->addWidget(wrapped(text), 0, Qt::AlignLeft);
    }

    column->addSpacing(18);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(0);
    auto* back = ui::button(panel, "НАЗАД",
                            [this] {
                                if (_actions.close)
                                    _actions.close();
                            },
                            {.background = BACK_BUTTON, .pad_x = 16, .pad_y = 10});
    back->setObjectName("dialog_back");
    auto* enter = ui::button(panel, "▶   ВОЙТИ",
                             [this] {
                                 if (_actions.enter)
                                     _actions.enter();
                             },
                             {.primary = true, .pad_x = 24, .pad_y = 10});
    enter->setObjectName("dialog_enter");
    buttons->addWidget(back);
    buttons->addStretch(1);
    buttons->addWidget(enter);
    column->addLayout(buttons);

    auto* centre = new QGridLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(_plate, 0, 0, Qt::AlignCenter);
}

void ServerDialog::open() {
    _return_focus = QApplication::focusWidget();
    setGeometry(_window->rect());
    show();
    raise();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        _grabbing = true;
    }
    _window->activateWindow();
    // Enter plays and Escape closes from the first moment, without a mouse.
    if (auto* enter = _plate->findChild<QPushButton*>("dialog_enter"))
        enter->setFocus(Qt::OtherFocusReason);
    else
        _plate->setFocus(Qt::OtherFocusReason);
}

void ServerDialog::dismiss() {
    if (_dismissed)
        return;
    _dismissed = true;
    if (_grabbing)
        QCoreApplication::instance()->removeEventFilter(this);
    _grabbing = false;
    hide();
    if (_return_focus)
        _return_focus->setFocus(Qt::OtherFocusReason);
    deleteLater();
}

void ServerDialog::show_stats(const ServerStats& stats) {
    _size->setText(size_caption(stats.size));
    _online->setText(online_caption(stats.online));
}

void ServerDialog::show_picture(const QImage& picture) {
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setDevicePixelRatio(picture.devicePixelRatio());
    _picture->setPixmap(pixmap);
}

// Only the launcher's own window is held: a box of its own (the diagnostics, a prompt) that
// opens meanwhile must still take its keys and clicks.
bool ServerDialog::outside_plate(QObject* receiver) const {
    auto* widget = qobject_cast<QWidget*>(receiver);
    return widget && widget->window() == _window && widget != _plate && !_plate->isAncestorOf(widget);
}

bool ServerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize) {
        setGeometry(_window->rect());
        return false;
    }
    if (!is_input(event->type()))
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == _window) {
            if (_actions.close && !_dismissed)
                _actions.close();
            return true;
        }
    }
    return outside_plate(watched);
}

}  // namespace quillmar
