#include "ui/accessible.h"

#include <QAccessibleWidget>
#include <QVariant>

namespace quillmar::ui {

namespace {

constexpr const char* ROLE = "quillmar_accessible_role";
constexpr const char* CHECKED = "quillmar_accessible_checked";

class PaintedWidget : public QAccessibleWidget {
  public:
    PaintedWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const QVariant checked = widget()->property(CHECKED);
        if (checked.isValid()) {
            state.checkable = true;
            state.checked = checked.toBool();
        }
        return state;
    }
};

QAccessibleInterface* painted_factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(ROLE);
    if (!role.isValid())
        return nullptr;
    return new PaintedWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void describe(QWidget* widget, QAccessible::Role role, const QString& name, const QString& description) {
    widget->setProperty(ROLE, static_cast<int>(role));
    widget->setAccessibleName(name);
    if (!description.isEmpty())
        widget->setAccessibleDescription(description);
}

void set_accessible_checked(QWidget* widget, bool checked) {
    widget->setProperty(CHECKED, checked);
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void announce(QWidget* widget, bool urgent) {
    QAccessibleEvent changed(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    if (urgent) {
        QAccessibleEvent alert(widget, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void install_accessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(painted_factory);
        return true;
    }();
    (void)installed;
}

}  // namespace quillmar::ui
