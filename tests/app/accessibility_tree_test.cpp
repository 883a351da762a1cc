// What a screen reader finds on each screen: every element one can act on has a name.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMessageBox>

#include "app/launcher_fixture.h"
#include "settings/ui/ram_slider.h"
#include "settings/ui/toggle_switch.h"

namespace quillmar {
namespace {

bool acts(const QAccessibleInterface& element) {
    switch (element.role()) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::Slider:
        case QAccessible::EditableText:
        case QAccessible::ComboBox:
        case QAccessible::SpinBox:
        case QAccessible::Link:
            return true;
        default:
            return element.state().focusable;
    }
}

// Walks the tree under `element` and lists the interactive ones that have no name.
void nameless(QAccessibleInterface* element, QStringList& found, int depth = 0) {
    if (!element || !element->isValid() || depth > 40 || element->state().invisible)
        return;
    if (acts(*element) && element->text(QAccessible::Name).trimmed().isEmpty()) {
        QObject* object = element->object();
        found << QString("%1 (role %2)")
                     .arg(object ? object->metaObject()->className() + QString(" ") + object->objectName()
                                 : "?")
                     .arg(static_cast<int>(element->role()));
    }
    for (int i = 0; i < element->childCount(); ++i)
        nameless(element->child(i), found, depth + 1);
}

class AccessibilityTree : public test::LauncherTest {
  protected:
    void expect_all_named(const char* screen) {
        QTest::qWait(50);
        QStringList found;
        nameless(QAccessible::queryAccessibleInterface(launcher->root()), found);
        EXPECT_TRUE(found.isEmpty()) << screen << ": " << found.join(", ").toStdString();
    }
    // The painted widgets have no meta-object of their own, so no findChild.
    template <class T>
    T* first() {
        for (QWidget* widget : launcher->root()->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<T*>(widget))
                return found;
        return nullptr;
    }
    QAccessibleInterface* of(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }
};

TEST_F(AccessibilityTree, EveryInteractiveElementOfEveryScreenHasAName) {
    start();
    ASSERT_TRUE(wait_gate("Войди в Quillmar"));
    expect_all_named("login");
    EXPECT_EQ(of(launcher->root()->findChild<QWidget*>("password_entry"))->text(QAccessible::Name), "Пароль");
    launcher->show_connection_gate();
    expect_all_named("connection");

    launcher.reset();
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(wait_cards(4));
    expect_all_named("play");
    QAccessibleInterface* card = of(cards()[1]);
    EXPECT_EQ(card->role(), QAccessible::Button);
    EXPECT_EQ(card->text(QAccessible::Name), "Техномагия");
    EXPECT_EQ(card->text(QAccessible::Description), "Сервер, Minecraft 1.20.1. Enter или пробел — открыть");
    EXPECT_EQ(of(launcher->root()->findChild<QWidget*>("user_badge"))->text(QAccessible::Name),
              "Steve, в сети");

    launcher->show_settings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher->root()->findChild<QWidget*>("settings_screen"); }));
    expect_all_named("settings");
    auto* toggle = first<ToggleSwitch>();
    ASSERT_TRUE(toggle);
    QAccessibleInterface* switch_element = of(toggle);
    EXPECT_EQ(switch_element->role(), QAccessible::CheckBox);
    EXPECT_EQ(switch_element->text(QAccessible::Name), toggle->caption()->text());
    EXPECT_EQ(switch_element->state().checked, toggle->on());
    toggle->set_on(!toggle->on());
    EXPECT_EQ(of(toggle)->state().checked, toggle->on()) << "the state follows the switch";
    ASSERT_TRUE(first<RamSlider>());
    EXPECT_EQ(of(first<RamSlider>())->role(), QAccessible::Slider);

    launcher->show_play();
    ASSERT_TRUE(wait_cards(4));
    QTest::mouseClick(cards()[0], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher->root()->findChild<QWidget*>("server_dialog"); }));
    expect_all_named("server dialog");
}

}  // namespace
}  // namespace quillmar
