#include "ui/widget_kit.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTimer>

#include "core/imaging.h"
#include "ui/resources.h"

namespace quillmar::ui {

QColor color(std::string_view hex) {
    return QColor(text(hex));
}

QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

namespace {

#ifdef Q_OS_WIN
const QString BODY_FAMILY = "Segoe UI Semibold";
const QString DISPLAY_FAMILY = "Segoe UI";
#else
// Elsewhere the first sans that is installed, asked for by its own name: a family that isn't
// there costs a search of every fallback at each first use of a font (most of a first layout).
const QString& installed_sans() {
    static const QString family = [] {
        for (const char* candidate : {"Noto Sans", "DejaVu Sans", "Liberation Sans", "Arial"})
            if (QFontDatabase::hasFamily(candidate))
                return QString(candidate);
        return QString("Sans Serif");
    }();
    return family;
}
#endif

}  // namespace

void install_font_fallbacks() {
    const QStringList sans = {"Segoe UI", "Noto Sans", "DejaVu Sans", "Liberation Sans", "Arial"};
    QFont::insertSubstitutions("Segoe UI Semibold", sans);
    QFont::insertSubstitutions("Segoe UI", sans.mid(1));
}

QFont body_font(int points, bool bold) {
#ifdef Q_OS_WIN
    QFont font(BODY_FAMILY, points);
#else
    QFont font(installed_sans(), points);
#endif
    font.setWeight(bold ? QFont::Bold : QFont::DemiBold);
    return font;
}

QFont display_font(int points, bool bold) {
#ifdef Q_OS_WIN
    QFont font(DISPLAY_FAMILY, points);
#else
    QFont font(installed_sans(), points);
#endif
    font.setBold(bold);
    return font;
}

QLabel* label(QWidget* parent, const QString& text, const LabelOptions& options) {
    auto* widget = new QLabel(parent);
    widget->setTextFormat(options.format);  // before the text: it is never read as anything else
    widget->setText(text);
    widget->setFont(options.font);
    widget->setAlignment(options.alignment);
    widget->setStyleSheet(QString("QLabel { background: %1; color: %2; }")
                              .arg(ui::text(options.background), ui::text(options.foreground)));
    if (options.wrap_px > 0) {
        widget->setWordWrap(true);
        widget->setMaximumWidth(options.wrap_px);
    }
    return widget;
}

void dress_dialog(QDialog* dialog) {
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, color(theme::PANEL));
    palette.setColor(QPalette::WindowText, color(theme::TEXT));
    palette.setColor(QPalette::Base, color(theme::FIELD));
    palette.setColor(QPalette::Text, color(theme::TEXT));
    palette.setColor(QPalette::Button, color(theme::PANEL));
    palette.setColor(QPalette::ButtonText, color(theme::TEXT));
    palette.setColor(QPalette::Highlight, color(theme::ACCENT_DEEP));
    palette.setColor(QPalette::HighlightedText, color(theme::GREEN_LIGHT));
    dialog->setPalette(palette);
    dialog->setFont(body_font(10));
    const ButtonColors plain = button_colors({});
    const ButtonColors primary = button_colors({.primary = true});
    dialog->setStyleSheet(
        QString("QDialog { background: %1; }"
                "QLabel { background: transparent; color: %2; }"
                "QLineEdit { background: %3; color: %2; border: 1px solid %4; padding: 7px 10px;"
                " selection-background-color: %5; selection-color: %6; }"
                "QLineEdit:focus { border-color: %7; }")
            .arg(text(theme::PANEL), text(theme::TEXT), text(theme::FIELD), text(theme::LINE),
                 text(theme::ACCENT_DEEP), text(theme::GREEN_LIGHT), text(theme::GREEN)) +
        button_style(plain, 18, 8) + "QPushButton { min-width: 64px; }" +
        button_style(primary, 18, 8).replace("QPushButton", "QPushButton:default"));
}

namespace {

// A message box wraps its text at half the screen's width, however low the screen: when it comes
// out taller than the screen's free area, its text takes the screen's width instead, so that its
// buttons stay on the screen.
class BoxFit : public QObject {
  public:
    explicit BoxFit(QMessageBox* box) : QObject(box), _box(box) { box->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] { fit(); });
        return false;
    }

  private:
    void fit() {
        QScreen* screen = _box->screen();
        auto* label = _box->findChild<QLabel*>("qt_msgbox_label");
        if (!screen || !label)
            return;
        const QRect free = screen->availableGeometry();
        if (_box->frameGeometry().height() <= free.height())
            return;
        const int beside = _box->frameGeometry().width() - label->width();
        label->setMinimumWidth(std::max(label->width(), free.width() - beside));
        _box->setText(_box->text());  // sizes the box again
        QRect placed = _box->frameGeometry();
        placed.moveCenter(free.center());
        placed.moveTop(std::max(free.top(), placed.top()));
        placed.moveLeft(std::max(free.left(), placed.left()));
        _box->move(placed.topLeft());
    }

    QMessageBox* _box;
};

}  // namespace

QMessageBox* message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    auto* box = new QMessageBox(icon, title, QString(), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    // A reader can go through the report line by line and copy a part of it.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    dress_dialog(box);
    new BoxFit(box);
    return box;
}

QInputDialog* input_box(QWidget* parent, const QString& title, const QString& label) {
    auto* dialog = new QInputDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dress_dialog(dialog);
    return dialog;
}

QString scroll_bar_style(const QString& owner) {
    return QString(
               "%1 QScrollBar { background: %2; border: none; width: 10px; height: 10px; }"
               "%1 QScrollBar::handle { background: %3; min-width: 30px; min-height: 30px; }"
               "%1 QScrollBar::add-line, %1 QScrollBar::sub-line { width: 0; height: 0; }"
               "%1 QScrollBar::add-page, %1 QScrollBar::sub-page { background: none; }"
               "%1::corner { background: %2; }")
        .arg(owner, text(theme::BG), text(theme::LINE));
}

ButtonColors button_colors(const ButtonOptions& options) {
    ButtonColors colors;
    if (options.amber) {
        colors = {std::string(theme::AMBER), std::string(theme::INK), std::string(theme::AMBER_HOVER),
                  std::string(theme::INK)};
    } else if (options.primary) {
        colors = {std::string(theme::GREEN), std::string(theme::INK), std::string(theme::GREEN_LIGHT),
                  std::string(theme::INK)};
    } else {
        colors = {std::string(theme::PANEL), std::string(theme::TEXT), "#1f3340", ""};
    }
    if (options.background)
        colors.background = *options.background;
    if (options.foreground)
        colors.foreground = *options.foreground;
    if (!options.amber && !options.primary)
        colors.active_foreground = colors.foreground;
    return colors;
}

QString button_style(const ButtonColors& colors, int pad_x, int pad_y) {
    // The ring's room is taken from the padding, so that a button keeps its size and its look
    // until it has the focus.
    const int ring = FOCUS_RING_WIDTH;
    return QString(
               "QPushButton { background: %1; color: %2; border: %8px solid %1; padding: %5px %6px;"
               " outline: none; }"
               "QPushButton:hover, QPushButton:pressed { background: %3; color: %4; border-color: %3; }"
               "QPushButton:disabled { color: %7; }"
               "QPushButton:focus { border-color: %9; }")
        .arg(text(colors.background), text(colors.foreground), text(colors.active_background),
             text(colors.active_foreground))
        .arg(std::max(0, pad_y - ring))
        .arg(std::max(0, pad_x - ring))
        .arg(text(theme::MUTED))
        .arg(ring)
        .arg(text(theme::TEXT));
}

void paint_focus_ring(QPainter& painter, const QRectF& area, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(theme::TEXT), FOCUS_RING_WIDTH));
    painter.setBrush(Qt::NoBrush);
    const qreal half = FOCUS_RING_WIDTH / 2.0;
    painter.drawRoundedRect(area.adjusted(half, half, -half, -half), radius, radius);
    painter.restore();
}

namespace {

// A push button outside a QDialog ignores Enter and Return; the launcher's take them as Space.
class EnterPresses : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* pressed = qobject_cast<QPushButton*>(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && pressed && pressed->isEnabled()) {
            pressed->click();
            return true;
        }
        return false;
    }
};

}  // namespace

QPushButton* button(QWidget* parent, const QString& caption, std::function<void()> command,
                    const ButtonOptions& options) {
    auto* widget = new QPushButton(caption, parent);
    widget->setFlat(true);
    widget->setCursor(Qt::PointingHandCursor);
    widget->setFocusPolicy(Qt::TabFocus);
    widget->installEventFilter(new EnterPresses(widget));
    widget->setFont(options.font.value_or(body_font(10, true)));
    widget->setStyleSheet(button_style(button_colors(options), options.pad_x, options.pad_y));
    if (command)
        QObject::connect(widget, &QPushButton::clicked, widget,
                         [command = std::move(command)] { command(); });
    return widget;
}

QWidget* brand_mark(QWidget* parent, int size, std::string_view background, std::vector<QPixmap>& keep) {
    auto* holder = new QLabel(parent);
    holder->setObjectName("brand_mark");
    holder->setAccessibleName("Quillmar");
    holder->setFixedSize(size, size);
    holder->setAlignment(Qt::AlignCenter);
    holder->setStyleSheet(QString("QLabel { background: %1; }").arg(text(background)));
    // Made in the screen's own pixels: scaled up from 1× it would blur at 150 % and 200 %.
    const qreal ratio = holder->devicePixelRatioF();
    const int pixels = qRound(size * ratio);
    QImage picture(resource_path("assets/quillmar-mark.png"));
    if (!picture.isNull()) {
        QImage scaled = imaging::resize_lanczos(imaging::to_rgba(picture), pixels, pixels);
        if (!scaled.isNull()) {
            QPixmap sharp = QPixmap::fromImage(scaled);
            sharp.setDevicePixelRatio(ratio);
            keep.push_back(sharp);
            holder->setPixmap(keep.back());
            return holder;
        }
    }
    QPixmap drawn(size, size);
    drawn.fill(color(theme::GREEN));
    QPainter painter(&drawn);
    painter.setPen(color(theme::INK));
    painter.setFont(display_font(std::max(10, size / 2), true));
    painter.drawText(drawn.rect(), Qt::AlignCenter, "Q");
    painter.end();
    keep.push_back(drawn);
    holder->setPixmap(keep.back());
    holder->setProperty("fallback", true);
    return holder;
}

QString combobox_style() {
    return QString(
               // A plain list for a popup: the style's own one has scroll bands above and below.
               "QComboBox { background: %1; color: %2; border: 1px solid %3; padding: 9px 12px;"
               " combobox-popup: 0; }"
               "QComboBox:disabled { background: #0a1218; color: %4; }"
               "QComboBox::drop-down { border: none; width: 22px; }"
               "QComboBox::down-arrow { image: none; border: none; width: 0; height: 0; }"
               "QComboBox QAbstractItemView { background: %1; color: %2; selection-background-color: %6;"
               " selection-color: %5; border: 1px solid %3; outline: 0; padding: 0; }"
               "QComboBox QAbstractItemView::item { min-height: 30px; padding: 0 12px; }"
               "QComboBox QAbstractItemView::item:hover, QComboBox QAbstractItemView::item:selected"
               " { background: %6; color: %5; }")
        .arg(text(theme::FIELD), text(theme::TEXT), text(theme::LINE), text(theme::MUTED),
             text(theme::GREEN_LIGHT), text(theme::ACCENT_DEEP));
}

namespace {

class ComboBox : public QComboBox {
  public:
    using QComboBox::QComboBox;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect area =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
        // Drawn as a path, so it stays sharp at any scale.
        const QPointF middle = QRectF(area).center() - QPointF(4, 0);
        QPainterPath arrow;
        arrow.moveTo(middle + QPointF(-5, -3));
        arrow.lineTo(middle + QPointF(5, -3));
        arrow.lineTo(middle + QPointF(0, 3));
        arrow.closeSubpath();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(arrow, color(isEnabled() ? theme::GREEN_LIGHT : theme::MUTED));
    }
};

}  // namespace

QComboBox* combo_box(QWidget* parent) {
    auto* box = new ComboBox(parent);
    box->setFont(body_font(10));
    box->view()->setFont(body_font(10));
    return box;
}

}  // namespace quillmar::ui
