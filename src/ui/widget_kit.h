#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/theme.h"

namespace quillmar::ui {

QColor color(std::string_view hex);
QString text(std::string_view utf8);

// The two font roles: BODY is the semibold face, DISPLAY the regular one; headings take
// their weight from `bold`. Where "Segoe UI" is missing the nearest sans stands in.
QFont body_font(int points, bool bold = false);
QFont display_font(int points, bool bold = true);
void install_font_fallbacks();

struct LabelOptions {
    std::string_view background = theme::PANEL;
    std::string_view foreground = theme::TEXT;
    QFont font = body_font(10);
    int wrap_px = 0;  // 0: no wrapping
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Left to guess, a label renders text whose first tag is known HTML as rich text, and an
    // <img> in it makes Qt open that path. Qt::RichText only on purpose, with every string put
    // into the markup passed through QString::toHtmlEscaped.
    Qt::TextFormat format = Qt::PlainText;
};

// Shows its text as it is, also when set again later (the format stays).
QLabel* label(QWidget* parent, const QString& text, const LabelOptions& options = {});

// The dark palette and the kit's buttons and fields for a dialog and all it holds; its default
// button is drawn as the primary one.
void dress_dialog(QDialog* dialog);

// A message box with an OK button that shows its text as it is, in the launcher's look.
QMessageBox* message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

// Thin bars in the dark look for the scroll areas under `owner` (a selector), with the corner
// between them.
QString scroll_bar_style(const QString& owner);

// A one-line text prompt with OK and Cancel, in the launcher's look.
QInputDialog* input_box(QWidget* parent, const QString& title, const QString& label);

struct ButtonOptions {
    bool primary = false;
    bool amber = false;  // wins over primary
    std::optional<std::string_view> background{};
    std::optional<std::string_view> foreground{};
    int pad_x = 16;
    int pad_y = 11;
    std::optional<QFont> font{};
};

struct ButtonColors {
    std::string background;
    std::string foreground;
    std::string active_background;
    std::string active_foreground;
};

// An overridden colour replaces the resting colours only; the active colours stay the
// variant's, except that a plain button's active text follows its own text colour.
ButtonColors button_colors(const ButtonOptions& options);
QString button_style(const ButtonColors& colors, int pad_x, int pad_y);

// Reached by Tab (a click leaves the focus where it was), shown by the focus ring, pressed by
// Space, Enter or Return.
QPushButton* button(QWidget* parent, const QString& text, std::function<void()> command,
                    const ButtonOptions& options = {});

// The one focus ring every focusable thing of the launcher shows: a two-pixel TEXT outline
// just inside `area`.
inline constexpr int FOCUS_RING_WIDTH = 2;
void paint_focus_ring(QPainter& painter, const QRectF& area, qreal radius = 0);

// The brand mark: the mark picture scaled to size × size, or a GREEN square with the brand's
// initial when the picture is missing. The pixmap is kept in `keep` while shown.
QWidget* brand_mark(QWidget* parent, int size, std::string_view background, std::vector<QPixmap>& keep);

// The launcher's combo-box look, applied application-wide.
QString combobox_style();

// A read-only drop-down in that look, BODY 10, whose arrow is drawn rather than left to the style.
QComboBox* combo_box(QWidget* parent);

}  // namespace quillmar::ui
