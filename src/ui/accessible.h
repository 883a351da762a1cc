#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>

namespace quillmar::ui {

// What a screen reader learns of a widget the launcher paints itself: its role, its Russian
// name and, where useful, a description. A painted switch also tells whether it is on.
void describe(QWidget* widget, QAccessible::Role role, const QString& name, const QString& description = {});
void set_accessible_checked(QWidget* widget, bool checked);

// Tells a screen reader that `widget`'s text changed; `urgent` reads it out at once (an alert).
void announce(QWidget* widget, bool urgent);

// Lets describe()'s roles reach the accessibility tree; once, before the first window.
void install_accessibility();

}  // namespace quillmar::ui
