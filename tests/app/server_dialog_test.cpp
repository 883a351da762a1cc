#include <gtest/gtest.h>

#include <QApplication>

#include "app/launcher_fixture.h"
#include "servers/server_stats.h"
#include "servers/ui/server_dialog.h"

namespace quillmar {
namespace {

using devserver::CannedReply;
using namespace std::chrono_literals;

class ServerDialogFlow : public test::LauncherTest {
  protected:
    // The dialogs still in the window, closed ones waiting for deletion included.
    QList<ServerDialog*> dialogs() { return launcher->root()->findChildren<ServerDialog*>("server_dialog"); }
    ServerDialog* open_dialog() {
        for (ServerDialog* dialog : dialogs())
            if (!dialog->dismissed() && dialog->isVisible())
                return dialog;
        return nullptr;
    }
    bool wait_closed() {
        return QTest::qWaitFor([&] { return dialogs().isEmpty(); }, 5000);
    }
    void click(int card) { QTest::mouseClick(cards()[static_cast<size_t>(card)], Qt::LeftButton); }
    std::string size_line() {
        return "Вес сборки: " + fmt_bytes(static_cast<std::int64_t>(server.data().bootstrap_zip.size()));
    }
    Json selected_id() { return launcher->context().servers.selected().value().value("id", Json("none")); }
};

TEST_F(ServerDialogFlow, ACardOpensTheDialogWithItsFiguresAndOnlyItsControlsAct) {
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(wait_cards(4));

    click(0);
    QPointer<ServerDialog> dialog = open_dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->geometry(), launcher->root()->rect()) << "the dim layer covers the whole window";
    const QPoint off_centre = dialog->plate()->geometry().center() - dialog->rect().center();
    EXPECT_LE(off_centre.manhattanLength(), 2) << "the plate sits in the middle of the window";
    EXPECT_EQ(dialog->findChild<QLabel*>("dialog_name")->text(), "Infinity Skyblock");
    EXPECT_EQ(dialog->findChild<QLabel*>("dialog_version")->text(), "Minecraft 1.20.1");
    EXPECT_EQ(dialog->findChild<QLabel*>("dialog_subtitle")->text(), "Forge-сборка 1.20.1, 300 модов");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return dialog && dialog->findChild<QLabel*>("dialog_picture")->pixmap().size() == QSize(420, 118);
        },
        test::UI_WAIT_MS))
        << "the picture strip is made on a worker";
    // The focus is in the plate, on its primary button, so that Enter plays.
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(dialog->plate()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "dialog_enter");
    EXPECT_EQ(selected_id(), 1);
    EXPECT_TRUE(file_gets("selected_server_id", 1));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return dialog && dialog->size_line().toStdString() == size_line() &&
                   dialog->online_line() == "Онлайн: 12 / 750";
        },
        test::UI_WAIT_MS))
        << (dialog ? dialog->size_line().toStdString() + " | " + dialog->online_line().toStdString()
                   : std::string("the dialog was closed"));
    for (const auto& request : server.faults().seen("/downloads/bootstrap/" + server.data().bootstrap_name))
        EXPECT_EQ(request.method, "HEAD") << "the archive is never downloaded for its size";

    // The dark area, a second card and the navigation are all out of reach.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    click(1);
    QTest::mouseClick(launcher->root()->findChild<QPushButton*>("nav_settings"), Qt::LeftButton);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(open_dialog(), dialog.data());
    EXPECT_EQ(dialogs().size(), 1);
    EXPECT_EQ(selected_id(), 1);
    EXPECT_TRUE(file_gets("selected_server_id", 1));
    EXPECT_FALSE(cards().empty()) << "the play screen is still there";

    // Escape closes; the selection stays.
    QTest::keyClick(dialog->plate(), Qt::Key_Escape);
    EXPECT_EQ(open_dialog(), nullptr);
    ASSERT_TRUE(wait_closed());
    EXPECT_EQ(selected_id(), 1);

    // Cards answer again; Escape anywhere in the window closes, and so does НАЗАД.
    click(1);
    ASSERT_TRUE(open_dialog());
    EXPECT_EQ(open_dialog()->findChild<QLabel*>("dialog_name")->text(), "Техномагия");
    EXPECT_TRUE(file_gets("selected_server_id", 2));
    QTest::keyClick(launcher->root(), Qt::Key_Escape);
    ASSERT_TRUE(wait_closed());
    click(3);
    ASSERT_TRUE(open_dialog());
    QTest::mouseClick(open_dialog()->findChild<QPushButton*>("dialog_back"), Qt::LeftButton);
    ASSERT_TRUE(wait_closed());
    EXPECT_TRUE(file_gets("selected_server_id", 4));

    // A rebuild of the play screen closes an open dialog.
    click(0);
    ASSERT_TRUE(open_dialog());
    launcher->show_play();
    EXPECT_EQ(open_dialog(), nullptr);
    EXPECT_TRUE(wait_closed());
}

TEST_F(ServerDialogFlow, AServerWithoutIdIsSelectedButNotStored) {
    server.faults().push("/api/servers", {.body = R"({"servers": [{"id": 42, "name": "Solo"},
                                                  {"id": null, "name": "безымянный", "subtitle": "  "}]})"},
                         2);
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(wait_cards(2));
    ASSERT_EQ(file()["selected_server_id"], 42);

    click(1);
    ASSERT_TRUE(open_dialog());
    EXPECT_EQ(launcher->context().servers.selected().value()["name"], "безымянный");
    EXPECT_EQ(file()["selected_server_id"], 42);
    // Shown as written, where its card upper-cases it; a blank subtitle and no description leave no lines.
    EXPECT_EQ(cards()[1]->title(), "БЕЗЫМЯННЫЙ");
    EXPECT_EQ(open_dialog()->findChild<QLabel*>("dialog_name")->text(), "безымянный");
    EXPECT_EQ(open_dialog()->findChild<QLabel*>("dialog_subtitle"), nullptr);
    EXPECT_EQ(open_dialog()->findChild<QLabel*>("dialog_description"), nullptr);
}

TEST_F(ServerDialogFlow, WithoutTheShellTheSelectionIsMadeButNoDialogShows) {
    start();
    ASSERT_TRUE(wait_gate("Войди в Quillmar"));
    launcher->servers().select_server({{"id", 7}, {"name", "Seven"}});
    EXPECT_EQ(launcher->context().servers.selected().value()["id"], 7);
    EXPECT_TRUE(file_gets("selected_server_id", 7));
    EXPECT_TRUE(dialogs().isEmpty());
}

// Figures that arrive after their dialog closed land nowhere: not on a closed dialog, nor on
// the next one.
TEST_F(ServerDialogFlow, ADialogClosedBeforeItsFiguresArriveStaysClosed) {
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(wait_cards(4));
    server.faults().push("/api/public/status", {.body = R"({"online": 1})", .delay = 1500ms});

    click(0);
    QPointer<ServerDialog> first = open_dialog();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size_line(), "Вес сборки: —");
    EXPECT_EQ(first->online_line(), "Онлайн: —");
    // Its status request is on its way (answered 1.5 s after it arrived) when the dialog closes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.faults().seen("/api/public/status").size() == 1; },
                                test::UI_WAIT_MS));
    QTest::keyClick(first->plate(), Qt::Key_Escape);
    ASSERT_TRUE(wait_closed());

    click(1);
    QPointer<ServerDialog> second = open_dialog();
    ASSERT_TRUE(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second && second->online_line() == "Онлайн: 12 / 750"; },
                                test::UI_WAIT_MS));
    // The first dialog's figures come later, and must land nowhere.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher->servers().busy(); }, test::UI_WAIT_MS));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->online_line(), "Онлайн: 12 / 750");
    EXPECT_EQ(dialogs().size(), 1);
    QTest::keyClick(second->plate(), Qt::Key_Escape);
    EXPECT_TRUE(wait_closed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs().isEmpty(); }, test::UI_WAIT_MS));
}

TEST_F(ServerDialogFlow, AListArrivingWhileTheDialogIsOpenWaitsForItToClose) {
    // The shell asks for the list twice; the second answer comes 4 s late, long after the
    // dialog is open even on a busy machine.
    server.faults().push("/api/servers", {.pass_through = true});
    server.faults().push("/api/servers", {.delay = 4000ms, .pass_through = true});
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards().size() == 4; }, test::UI_WAIT_MS));
    QPointer<ServerCard> card = cards()[0];
    click(0);
    QPointer<ServerDialog> dialog = open_dialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.faults().seen("/api/servers").size() >= 2; }, test::UI_WAIT_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher->servers().busy(); }, test::UI_WAIT_MS));
    EXPECT_TRUE(dialog && !dialog->dismissed()) << "the late list closed the dialog";
    EXPECT_TRUE(card) << "the cards behind the dialog were rebuilt";

    QTest::keyClick(dialog->plate(), Qt::Key_Escape);
    ASSERT_TRUE(wait_closed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card && cards().size() == 4; }, test::UI_WAIT_MS))
        << "the waiting list shows once the dialog is closed";
}

}  // namespace
}  // namespace quillmar
