#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/imaging.h"
#include "servers/ui/server_dialog.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

const fs::path ASSETS = fs::path(QUILLMAR_SOURCE_DIR) / "assets";

// A window with a button of its own under the dialog, and the dialog's actions counted.
class DialogTest : public testing::Test {
  protected:
    QWidget window;
    QPushButton* below = new QPushButton("below", &window);
    int closes = 0;
    int enters = 0;
    int clicks_below = 0;

    void SetUp() override {
        window.resize(1220, 740);
        below->setGeometry(10, 10, 100, 30);
        QObject::connect(below, &QPushButton::clicked, [this] { ++clicks_below; });
        window.show();
    }
    ServerDialog* open(const ServerInfo& server) {
        auto* dialog = new ServerDialog(&window, server, {[this] { ++closes; }, [this] { ++enters; }});
        dialog->open();
        return dialog;
    }
    static QString text(ServerDialog* dialog, const char* name) {
        auto* label = dialog->findChild<QLabel*>(name);
        return label ? label->text() : QString("(none)");
    }
};

TEST_F(DialogTest, ShowsTheServerOverTheWholeWindow) {
    ServerDialog* dialog = open({{"name", "sky island"},
                                 {"mc_version", "1.19.2"},
                                 {"subtitle", "  Ванилла  "},
                                 {"description", "Длинное описание. "}});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->geometry(), window.rect());
    EXPECT_EQ(text(dialog, "dialog_name"), "sky island");
    EXPECT_EQ(text(dialog, "dialog_version"), "Minecraft 1.19.2");
    EXPECT_EQ(text(dialog, "dialog_subtitle"), "Ванилла");
    EXPECT_EQ(text(dialog, "dialog_description"), "Длинное описание.");
    EXPECT_EQ(dialog->size_line(), "Вес сборки: —");
    EXPECT_EQ(dialog->online_line(), "Онлайн: —");
    EXPECT_EQ(dialog->findChild<QPushButton*>("dialog_back")->text(), "НАЗАД");
    EXPECT_EQ(dialog->findChild<QPushButton*>("dialog_enter")->text(), "▶   ВОЙТИ");
    EXPECT_LE(dialog->findChild<QLabel*>("dialog_description")->width(), 400);

    dialog->show_stats({"1.2 ГБ", "12 / 750"});
    EXPECT_EQ(dialog->size_line(), "Вес сборки: 1.2 ГБ");
    EXPECT_EQ(dialog->online_line(), "Онлайн: 12 / 750");

    // The dim layer follows the window, and the plate stays in its middle.
    window.resize(1000, 700);
    QTest::qWait(20);
    EXPECT_EQ(dialog->geometry(), window.rect());
    const QPoint off_centre = dialog->plate()->geometry().center() - dialog->rect().center();
    EXPECT_LE(off_centre.manhattanLength(), 2);

    const ServerInfo nameless = Json::object();
    EXPECT_EQ(text(open(nameless), "dialog_name"), "Сервер");
}

TEST_F(DialogTest, HoldsTheInputUntilDismissed) {
    QPointer<ServerDialog> dialog = open({{"name", "A"}});
    QTest::mouseClick(below, Qt::LeftButton);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(below, Qt::Key_Space);
    EXPECT_EQ(clicks_below, 0) << "the window under the dialog is out of reach";
    EXPECT_EQ(closes, 0);

    QTest::keyClick(dialog->plate(), Qt::Key_Escape);
    QTest::keyClick(below, Qt::Key_Escape);
    EXPECT_EQ(closes, 2) << "Escape on the plate and anywhere in the window";
    QTest::mouseClick(dialog->findChild<QPushButton*>("dialog_back"), Qt::LeftButton);
    EXPECT_EQ(closes, 3);
    QTest::mouseClick(dialog->findChild<QPushButton*>("dialog_enter"), Qt::LeftButton);
    EXPECT_EQ(enters, 1);

    dialog->dismiss();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog; }));
    QTest::mouseClick(below, Qt::LeftButton);
    QTest::keyClick(below, Qt::Key_Escape);
    EXPECT_EQ(clicks_below, 1);
    EXPECT_EQ(closes, 3);
}

class DialogPicture : public DialogTest {
  protected:
    test::TempDir resources;

    void SetUp() override {
        DialogTest::SetUp();
        fs::create_directories(resources / "assets");
        qputenv("QUILLMAR_RESOURCE_ROOT", QByteArray::fromStdString(resources.path().string()));
    }
    void TearDown() override { qunsetenv("QUILLMAR_RESOURCE_ROOT"); }
    // The picture as a dialog's strip shows it.
    QImage picture(qreal ratio = 1.0) {
        ServerDialog* dialog = open({{"name", "A"}});
        if (auto made = dialog_picture(ratio))
            dialog->show_picture(*made);
        return dialog->findChild<QLabel*>("dialog_picture")->pixmap().toImage();
    }
};

TEST_F(DialogPicture, WithoutTheAssetsTheStripStaysPlain) {
    EXPECT_TRUE(picture().isNull());
}

TEST_F(DialogPicture, TheSecondAssetCoverCropped) {
    fs::copy_file(ASSETS / "quillmar-skyblock-infinity.png",
                  resources / "assets/quillmar-skyblock-infinity.png");
    const QImage expected = imaging::cover_crop(
        imaging::to_rgb(*imaging::read_image(ASSETS / "quillmar-skyblock-infinity.png")), 420, 118);
    const QImage shown = picture();
    EXPECT_EQ(shown.size(), QSize(420, 118));
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
}

TEST_F(DialogPicture, AnUnreadablePictureShowsAFlatStrip) {
    test::write_text(resources / "assets/card-infinity-skyblock.png", "not a picture");
    fs::copy_file(ASSETS / "quillmar-skyblock-infinity.png",
                  resources / "assets/quillmar-skyblock-infinity.png");
    const QImage shown = picture();
    ASSERT_EQ(shown.size(), QSize(420, 118));
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0x10, 0x20, 0x18));
    EXPECT_EQ(shown.pixel(419, 117), qRgb(0x10, 0x20, 0x18));
}

// On a scaled screen the strip is made in its pixels, the flat stand-in too, and still fills
// the strip's 420 × 118.
TEST_F(DialogPicture, OnAScaledScreenTheStripIsMadeInTheScreensPixels) {
    fs::copy_file(ASSETS / "quillmar-skyblock-infinity.png",
                  resources / "assets/quillmar-skyblock-infinity.png");
    for (const bool readable : {true, false}) {
        if (!readable)
            test::write_text(resources / "assets/card-infinity-skyblock.png", "not a picture");
        for (const qreal ratio : {1.5, 2.0}) {
            const QImage shown = picture(ratio);
            EXPECT_EQ(shown.size(), QSize(qRound(420 * ratio), qRound(118 * ratio))) << readable << ratio;
            EXPECT_EQ(shown.devicePixelRatio(), ratio) << readable;
            EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(420, 118)) << readable << ratio;
        }
    }
}

}  // namespace
}  // namespace quillmar
