#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/launcher.h"
#include "core/json_file.h"
#include "support/fake_crypter.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

class GateScreens : public testing::Test {
  protected:
    test::TempDir dir;
    std::unique_ptr<Launcher> launcher;

    void start() {
        launcher = std::make_unique<Launcher>(Launcher::Options{.paths = AppPaths::under(dir / "app"),
                                                                .crypter = test::fake_crypter(),
                                                                .api_base = "https://127.0.0.1:1",
                                                                .delay_scale = 0.05});
        launcher->root()->show();
    }
    // Without a saved sign-in the start-up gate hands over to the login gate.
    void start_and_settle() {
        start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return title() == "Войди в Quillmar"; }));
    }
    QString title() {
        auto* label = launcher->root()->findChild<QLabel*>("gate_title");
        return label ? label->text() : QString();
    }
    HeroCanvas* hero() { return launcher->root()->findChild<HeroCanvas*>("hero_canvas"); }
};

TEST_F(GateScreens, StartUpShowsTheTrackThenTheLoginGateStopsIt) {
    start();
    EXPECT_EQ(title(), "Проверяем лаунчер");
    QPointer<ProgressTrack> track = launcher->root()->findChild<ProgressTrack*>("update_track");
    ASSERT_TRUE(track);
    const int phase = track->phase();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !track || track->phase() > phase; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return title() == "Войди в Quillmar"; }));
    EXPECT_TRUE(track.isNull());
    EXPECT_EQ(launcher->root()->findChildren<QWidget*>("update_track").size(), 0);
}

TEST(ProgressTrackMath, TheBlockEntersCrossesAndWraps) {
    const std::pair<int, std::pair<int, int>> cases[] = {
        {0, {-92, 0}},     {8, {-84, 8}},   {92, {0, 92}},   {400, {308, 366}},
        {450, {358, 366}}, {458, {-92, 0}}, {466, {-84, 8}},
    };
    for (const auto& [phase, span] : cases)
        EXPECT_EQ(ProgressTrack::block_span(phase, 100), span) << phase;
    EXPECT_EQ(ProgressTrack::block_span(600, 600), (std::pair{508, 600}));
}

TEST_F(GateScreens, LoginGateMasksThePasswordAndKeepsTheNick) {
    start_and_settle();
    launcher->sign_in().typed().username = "Аня";
    launcher->show_login_gate();
    auto* nick = launcher->root()->findChild<QLineEdit*>("username_entry");
    auto* password = launcher->root()->findChild<QLineEdit*>("password_entry");
    ASSERT_TRUE(nick && password);
    EXPECT_EQ(nick->text(), "Аня");
    EXPECT_TRUE(password->text().isEmpty());
    password->setText("abc");
    EXPECT_EQ(password->displayText(), "●●●");
    EXPECT_EQ(launcher->sign_in().typed().password, "abc");
}

TEST_F(GateScreens, TheCoverFillsTheWindowAndIsRebuiltOnlyOnResize) {
    start_and_settle();
    launcher->show_connection_gate();
    HeroCanvas* canvas = hero();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->hero_photo().isNull(); }, 30000));
    EXPECT_EQ(canvas->hero_photo().size(), launcher->root()->size());
    const qint64 key = canvas->hero_photo().cacheKey();
    canvas->paint_hero_cover();
    EXPECT_EQ(canvas->hero_photo().cacheKey(), key);
    launcher->root()->resize(960, 640);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->hero_photo().size() == QSize(960, 640); }, 30000));
}

TEST_F(GateScreens, WithoutHeroPicturesTheGatesArePlain) {
    test::TempDir empty_resources;
    qputenv("QUILLMAR_RESOURCE_ROOT", QByteArray::fromStdString(empty_resources.path().string()));
    struct Restore {
        ~Restore() { qputenv("QUILLMAR_RESOURCE_ROOT", QUILLMAR_SOURCE_DIR); }
    } restore;
    start_and_settle();
    launcher->show_connection_gate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hero() != nullptr; }, 10000));
    EXPECT_TRUE(hero()->hero_photo().isNull());
    EXPECT_NE(launcher->root()->findChild<QPushButton*>("retry_button"), nullptr);
    // The brand mark falls back to the drawn square with the initial.
    launcher->open_shell();
    auto* mark = launcher->root()->findChild<QLabel*>("brand_mark");
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->property("fallback").toBool());
    EXPECT_EQ(mark->size(), QSize(30, 30));
}

TEST_F(GateScreens, TheWindowKeepsItsMinimumSize) {
    start();
    EXPECT_EQ(launcher->root()->windowTitle(), "Quillmar Launcher 1.8.74");
    EXPECT_EQ(launcher->root()->size(), QSize(1220, 740));
    launcher->root()->resize(500, 300);
    EXPECT_EQ(launcher->root()->size(), QSize(960, 640));
}

// A worker writes it, so the first frame never waits for the disk.
TEST_F(GateScreens, TheRepairedStateReachesTheDiskRightAfterTheStart) {
    const AppPaths paths = AppPaths::under(dir / "app");
    test::write_text(paths.state_path, "{broken");
    start();
    const auto device_id = launcher->context().state.snapshot().device_id;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto on_disk = read_json_object(paths.state_path);
        return on_disk && (*on_disk)["device_id"] == device_id;
    }));
}

TEST_F(GateScreens, TheShellOpensOnThePlayScreen) {
    start_and_settle();
    launcher->open_shell();
    auto* play = launcher->root()->findChild<QPushButton*>("nav_play");
    auto* settings = launcher->root()->findChild<QPushButton*>("nav_settings");
    ASSERT_TRUE(play && settings);
    EXPECT_TRUE(play->property("active").toBool());
    EXPECT_FALSE(settings->property("active").toBool());
    EXPECT_EQ(launcher->root()->findChild<QWidget*>("banner_slot")->height(), 1);
    EXPECT_EQ(launcher->root()->findChild<QLabel*>("version_label")->text(), "v1.8.74");
    QTest::mouseClick(settings, Qt::LeftButton);
    EXPECT_TRUE(settings->property("active").toBool());
    EXPECT_FALSE(play->property("active").toBool());
    EXPECT_EQ(launcher->root()->findChild<QLabel*>("gate_title"), nullptr);
}

}  // namespace
}  // namespace quillmar
