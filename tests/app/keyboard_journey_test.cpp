// Sign-in, a card, "▶   ВОЙТИ", the game, the settings and "Сохранить" with the keyboard alone.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/launcher_fixture.h"
#include "servers/ui/play_screen.h"
#include "settings/ui/toggle_switch.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

class KeyboardJourney : public test::LauncherTest {
  protected:
    QWidget* focused() { return QApplication::focusWidget(); }
    void press(Qt::Key key) {
        QWidget* target = focused();
        QTest::keyClick(target ? target : launcher->root(), key);
    }
    void type(const QString& text) { QTest::keyClicks(focused(), text); }
    // Tab until `wanted` holds for the focused widget; false after a whole round without it.
    template <class Wanted>
    bool tab_to(Wanted wanted) {
        for (int i = 0; i < 60; ++i) {
            press(Qt::Key_Tab);
            if (focused() && wanted(focused()))
                return true;
        }
        return false;
    }
    QString status_text() {
        auto* label = launcher->root()->findChild<QLabel*>("status_label");
        return label ? label->text() : QString();
    }
};

TEST_F(KeyboardJourney, FromSignInToTheGameAndTheSavedSettings) {
    fs::create_directories(paths.app_dir);
    // The window stays while the game runs: offscreen, no window manager would give a window
    // that hid and came back the keyboard again.
    write_json_file(
        paths.state_path,
        {{"device_id", device_id}, {"username", "Steve"}, {"settings", {{"hide_on_play", false}}}});
    launch(true);
    launcher->root()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(launcher->root()));
    ASSERT_TRUE(wait_gate("Войди в Quillmar"));
    // "Steve" is remembered from the state file: typing starts in the password.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "password_entry"; }))
        << (focused() ? focused()->metaObject()->className() + std::string(" ") +
                            focused()->objectName().toStdString()
                      : "none");
    QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused()->objectName(), "username_entry");
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    type("Steve");
    press(Qt::Key_Tab);
    ASSERT_EQ(focused()->objectName(), "password_entry");
    type("creeper123");
    press(Qt::Key_Return);
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher->servers().busy() && cards().size() == 4; },
                                test::UI_WAIT_MS));

    // Tab reaches the cards; the arrows go across and down them.
    ASSERT_TRUE(tab_to([](QWidget* w) { return w->objectName() == "server_card"; }));
    EXPECT_EQ(focused()->property("position").toInt(), 0);
    press(Qt::Key_Right);
    EXPECT_EQ(focused()->property("position").toInt(), 1);
    press(Qt::Key_Down);
    EXPECT_EQ(focused()->property("position").toInt(), 3);
    press(Qt::Key_Up);
    press(Qt::Key_Left);
    EXPECT_EQ(focused()->property("position").toInt(), 0);
    press(Qt::Key_Left);
    EXPECT_EQ(focused()->property("position").toInt(), 0) << "the first card stays first";

    // Escape closes the dialog, Enter opens it again and plays.
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher->root()->findChild<QWidget*>("server_dialog"); }));
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), "dialog_enter");
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher->root()->findChild<QWidget*>("server_dialog"); }));
    ASSERT_TRUE(tab_to([](QWidget* w) { return w->objectName() == "server_card"; }));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() && focused()->objectName() == "dialog_enter"; }));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status_text() == "Игра закрыта. Готов к запуску."; }, 180000))
        << status_text().toStdString();

    // The settings: a switch flipped by Space, then "Сохранить" by Enter.
    ASSERT_TRUE(tab_to([](QWidget* w) { return w->objectName() == "nav_settings"; }));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* screen = launcher->root()->findChild<QWidget*>("settings_screen");
        return screen && screen->isVisible();
    }));
    ASSERT_TRUE(tab_to([](QWidget* w) {
        auto* toggle = dynamic_cast<ToggleSwitch*>(w);
        return toggle && toggle->caption()->text() == "Полный экран";
    }));
    press(Qt::Key_Space);
    ASSERT_TRUE(tab_to([](QWidget* w) {
        auto* button = qobject_cast<QPushButton*>(w);
        return button && button->text() == "Сохранить";
    }));
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast_text() == "Настройки сохранены."; }, test::UI_WAIT_MS));
    EXPECT_TRUE(QTest::qWaitFor([&] { return file()["settings"].value("fullscreen", false); }));
}

}  // namespace
}  // namespace quillmar
