#include "app/gate_view.h"

#include <QEvent>

#include "ui/widget_kit.h"

namespace quillmar {

using ui::body_font;
using ui::display_font;
using ui::label;

GateView::GateView(QWidget* parent, HeroCover& cover, const QString& eyebrow, const QString& title,
                   const QString& introduction)
    : QWidget(parent), _hero(new HeroCanvas(this, cover)) {
    setObjectName("gate");
    _rim = new QFrame(this);
    _rim->setObjectName("gate_rim");
    _rim->setStyleSheet("#gate_rim { background: #1a3038; }");
    auto* rim_layout = new QVBoxLayout(_rim);
    rim_layout->setContentsMargins(1, 1, 1, 1);
    _card = new QFrame(_rim);
    _card->setObjectName("gate_card");
    _card->setStyleSheet(QString("#gate_card { background: %1; }").arg(ui::text(theme::PANEL)));
    rim_layout->addWidget(_card);

    _body = new QVBoxLayout(_card);
    _body->setContentsMargins(34, 30, 34, 30);
    _body->setSpacing(0);
    auto* bar = new QFrame(_card);
    bar->setFixedHeight(2);
    bar->setStyleSheet(QString("background: %1;").arg(ui::text(theme::GREEN)));
    _body->addWidget(bar);
    _body->addSpacing(16);
    auto* eyebrow_label = label(_card, eyebrow, {.foreground = theme::MUTED, .font = body_font(8, true)});
    eyebrow_label->setObjectName("gate_eyebrow");
    _body->addWidget(eyebrow_label);
    _body->addSpacing(8);
    auto* title_label = label(_card, title, {.font = display_font(24, true)});
    title_label->setObjectName("gate_title");
    _body->addWidget(title_label);
    _body->addSpacing(8);
    auto* intro_label =
        label(_card, introduction, {.foreground = theme::MUTED, .font = body_font(10), .wrap_px = 380});
    intro_label->setObjectName("gate_intro");
    _body->addWidget(intro_label);
    _body->addSpacing(22);
}

QLineEdit* GateView::add_input(const QString& caption, QString* variable, bool password) {
    _body->addWidget(label(_card, caption, {.foreground = theme::MUTED, .font = body_font(8, true)}));
    _body->addSpacing(5);
    auto* entry = new QLineEdit(*variable, _card);
    entry->setAccessibleName(caption.left(1) + caption.mid(1).toLower());
    entry->setFont(body_font(11));
    entry->setStyleSheet(
        QString("QLineEdit { background: %1; color: %2; border: 1px solid %3; padding: 9px 8px;"
                " selection-background-color: %5; }"
                "QLineEdit:focus { border-color: %4; }")
            .arg(ui::text(theme::FIELD), ui::text(theme::TEXT), ui::text(theme::LINE), ui::text(theme::GREEN),
                 ui::text(theme::ACCENT_DEEP)));
    if (password) {
        entry->setEchoMode(QLineEdit::Password);
        // The platform style may pick another mask; the launcher always shows "●".
        entry->setStyleSheet(entry->styleSheet() + "QLineEdit { lineedit-password-character: 9679; }");
    }
    QObject::connect(entry, &QLineEdit::textChanged, entry,
                     [variable](const QString& text) { *variable = text; });
    _body->addWidget(entry);
    _body->addSpacing(13);
    return entry;
}

void GateView::resizeEvent(QResizeEvent*) {
    _hero->setGeometry(rect());
    place_card();
}

void GateView::place_card() {
    _rim->adjustSize();
    const QSize size = _rim->sizeHint().expandedTo(_rim->minimumSizeHint());
    _rim->resize(size);
    _rim->move(width() / 2 - size.width() / 2, static_cast<int>(height() * 0.52) - size.height() / 2);
    _rim->raise();
}

}  // namespace quillmar
