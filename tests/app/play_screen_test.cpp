#include <gtest/gtest.h>

#include "account/ui/user_badge.h"
#include "app/launcher_fixture.h"
#include "servers/card_art.h"
#include "servers/ui/play_screen.h"
#include "ui/tones.h"
#include "ui/widget_kit.h"

namespace quillmar {
namespace {

using devserver::CannedReply;
using namespace std::chrono_literals;

class PlayScreenFlow : public test::LauncherTest {
  protected:
    QString status_text() {
        auto* label = launcher->root()->findChild<QLabel*>("status_label");
        return label ? label->text() : QString();
    }
    QString status_style() {
        auto* label = launcher->root()->findChild<QLabel*>("status_label");
        return label ? label->styleSheet() : QString();
    }
    void press_reload() {
        QTest::mouseClick(launcher->root()->findChild<QPushButton*>("reload_button"), Qt::LeftButton);
    }
    bool wait_reload_done() {
        return QTest::qWaitFor([&] { return !launcher->sign_in().soft_reload_busy(); }, test::UI_WAIT_MS);
    }
};

TEST_F(PlayScreenFlow, TheDemoServersShowAsNarrowCardsInTwoColumns) {
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(wait_cards(4));
    // The screen may still be rebuilt by a late load: never keep a card across a wait.
    auto column_of = [](ServerCard* card) { return card->mapTo(card->window(), QPoint()).x(); };
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto list = cards();
        return list.size() == 4 && column_of(list[1]) > column_of(list[0]);
    }));
    auto list = cards();
    EXPECT_EQ(column_of(list[2]), column_of(list[0])) << "two per row: the third sits under the first";
    EXPECT_EQ(list[0]->title(), "INFINITY SKYBLOCK");
    EXPECT_EQ(list[1]->title(), "ТЕХНОМАГИЯ");
    EXPECT_EQ(list[1]->version(), "1.20.1");
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->size(), QSize(380, 196));
        EXPECT_EQ(list[i]->property("position").toInt(), static_cast<int>(i));
    }
    // The banner replaces the gradient shown at first.
    const QImage gradient = card_picture({}, NARROW_CARD, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cards().empty() && cards()[0]->picture() != gradient; },
                                test::UI_WAIT_MS));
    // The badge shows the name and, once fetched, the avatar.
    QPointer<UserBadge> badge = launcher->root()->findChild<UserBadge*>("user_badge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->initial(), "S");
    auto* top_bar = launcher->root()->findChild<QWidget*>("top_bar");
    const QRect in_bar(badge->mapTo(top_bar, QPoint()), badge->size());
    EXPECT_EQ(in_bar.top(), 12);
    EXPECT_EQ(top_bar->height() - 1 - in_bar.bottom(), 12);
    EXPECT_EQ(top_bar->width() - 1 - in_bar.right(), 18);
    EXPECT_TRUE(QTest::qWaitFor([&] { return badge && badge->shows_avatar(); }, test::UI_WAIT_MS));
}

TEST_F(PlayScreenFlow, OneServerIsOneWideCardAndAClickSelectsIt) {
    server.faults().push("/api/servers", {.body = R"({"servers": [{"id": 42, "name": "Solo"}]})"}, 2);
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(wait_cards(1));
    EXPECT_EQ(cards()[0]->size(), QSize(640, 228));
    launcher->context().state.update([](LauncherState& s) { s.selected_server_id = Json(nullptr); });
    QTest::mouseClick(cards()[0], Qt::LeftButton);
    EXPECT_EQ(launcher->context().servers.selected().value()["id"], 42);
    EXPECT_TRUE(file_gets("selected_server_id", 42));
}

// A banner that failed once is tried again when the screen is built again; a stand-in picture
// is never kept in its place.
TEST_F(PlayScreenFlow, AFailedBannerIsTriedAgainOnTheNextBuild) {
    const std::string banner = "/api/public/banners/1.png";
    server.faults().push(
        "/api/servers",
        {.body = R"({"servers": [{"id": 42, "name": "Solo", "banner_url": "/api/public/banners/1.png"}]})"},
        3);
    server.faults().push(banner, {.status = 404, .body = "{}"}, 20);
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(wait_cards(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.faults().seen(banner).size() >= 1; }, test::UI_WAIT_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher->servers().busy(); }, test::UI_WAIT_MS));
    while (server.faults().take(banner)) {
    }  // the builds so far had their failures; the next one finds the banner
    const QImage stand_in = cards()[0]->picture();

    const size_t asked = server.faults().seen(banner).size();
    launcher->show_play();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return server.faults().seen(banner).size() > asked; }, test::UI_WAIT_MS))
        << "the picture made without the banner was kept";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !cards().empty() && !cards()[0]->picture().isNull() && cards()[0]->picture() != stand_in;
        },
        test::UI_WAIT_MS));
}

// A screen built ten times while its banner is still on the way asks for it once, and the
// cards of the last build show it.
TEST_F(PlayScreenFlow, AScreenBuiltTenTimesMakesEachPictureOnce) {
    const std::string banner = "/api/public/banners/1.png";
    server.faults().push(
        "/api/servers",
        {.body = R"({"servers": [{"id": 42, "name": "Solo", "banner_url": "/api/public/banners/1.png"}]})"},
        3);
    server.faults().push(banner, {.delay = 800ms, .pass_through = true}, 20);
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(wait_cards(1));
    // The gradient the card wears until its picture comes.
    const QImage stand_in = card_picture({}, cards()[0]->card_size(), 0);
    for (int build = 0; build < 10; ++build)
        launcher->show_play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cards().empty() && cards()[0]->picture() != stand_in; },
                                test::UI_WAIT_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher->servers().busy(); }, test::UI_WAIT_MS));
    EXPECT_EQ(server.faults().seen(banner).size(), 1u);
}

TEST_F(PlayScreenFlow, SoftReloadOutcomes) {
    struct Case {
        const char* name;
        CannedReply reply;
        int times;       // a 500 outlasts the session's three retries
        QString status;  // empty: the login gate follows
        Tone tone = Tone::err;
    };
    const std::string foreign = R"({"username":"Steve","deviceId":"a","device_id":"b"})";
    const Case cases[] = {
        {"server error", {.status = 500, .body = "{}"}, 4, "Сессия недоступна (500)"},
        {"foreign device", {.body = foreign}, 1, "Сессия не подходит этому устройству"},
        {"broken body", {.body = "not json"}, 1, "Нет связи с Quillmar"},
        {"fine", {.pass_through = true}, 1, "Готов к запуску", Tone::ok},
        {"forbidden", {.status = 403, .body = "{}"}, 1, ""},
    };
    size_t requests = 1;  // the check at start
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    // A late rebuild of the play screen would show the kept status text in the muted tone.
    ASSERT_TRUE(wait_cards(4));
    for (const auto& c : cases) {
        server.faults().push("/api/session", c.reply, c.times);
        requests += static_cast<size_t>(c.times);
        press_reload();
        press_reload();  // ignored while busy
        ASSERT_TRUE(wait_reload_done()) << c.name;
        if (c.status.isEmpty()) {
            EXPECT_TRUE(wait_gate("Войди в Quillmar")) << c.name;
            // The save that drops the token runs on a worker: wait for the file itself.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !file().contains("auth_token_enc"); }, test::UI_WAIT_MS))
                << c.name;
        } else {
            EXPECT_EQ(status_text(), c.status) << c.name;
            EXPECT_TRUE(status_style().contains("color: " + ui::text(ui::status_color(c.tone)) + ";"))
                << c.name << ": " << status_style().toStdString();
            EXPECT_NE(launcher->root()->findChild<QWidget*>("shell"), nullptr) << c.name;
        }
    }
    // The second press of each pair was ignored while the first reload ran.
    EXPECT_EQ(server.faults().seen("/api/session").size(), requests);
}

TEST(UserInitial, FirstLetterUpperCasedOrAQuestionMark) {
    EXPECT_EQ(user_initial("  "), "?");
    EXPECT_EQ(user_initial(""), "?");
    EXPECT_EQ(user_initial(" аня"), "А");
    EXPECT_EQ(user_initial("steve"), "S");

    UserBadge blank(nullptr, "  ");
    EXPECT_EQ(blank.findChild<QLabel*>("badge_name")->text(), "Игрок");
    EXPECT_EQ(blank.initial(), "?");
    EXPECT_FALSE(blank.shows_avatar());
}

}  // namespace
}  // namespace quillmar
