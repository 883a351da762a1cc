#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>

#include "app/launcher_fixture.h"
#include "core/archive.h"
#include "core/paths.h"
#include "launch/memory_policy.h"
#include "settings/settings_layout.h"
#include "settings/ui/settings_screen.h"
#include "support/process_helpers.h"
#include "ui/status_area.h"
#include "ui/widget_kit.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Stands in for the desktop's file browser: records the folders it is asked to show.
class FolderOpener : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened << url; }
};

class SettingsScreenFlow : public test::LauncherTest {
  protected:
    void SetUp() override {
        fs::create_directories(paths.app_dir);
        write_state(valid_token());
        relaunch();
    }
    // Diagnostics find no Java here: only runtimes the launcher installed count.
    void relaunch() {
        launch(true);
        ASSERT_TRUE(wait_shell());
        open_settings();
    }
    // Opens the screen and waits until its column is laid out where it belongs.
    void open_settings() {
        QTest::mouseClick(launcher->root()->findChild<QPushButton*>("nav_settings"), Qt::LeftButton);
        ASSERT_TRUE(screen());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QWidget* column = screen()->column();
            const ColumnPlacement placement = settings_column(column->parentWidget()->width());
            return column->x() == placement.x && column->width() == placement.width;
        }));
    }
    bool shows_toast(const QString& text) {
        return QTest::qWaitFor([&] { return toast_text() == text; }, test::UI_WAIT_MS);
    }
    SettingsScreen* screen() { return launcher->root()->findChild<SettingsScreen*>("settings_screen"); }
    template <class T>
    T* named(const char* name) {
        return screen()->findChild<T*>(name);
    }
    QPushButton* button(const QString& text) {
        for (auto* candidate : screen()->findChildren<QPushButton*>())
            if (candidate->text() == text)
                return candidate;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    void click(const QString& text) { QTest::mouseClick(button(text), Qt::LeftButton); }
    void type_into(const char* entry, const QString& text) {
        auto* field = named<QLineEdit>(entry);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    Json saved_settings() { return file().value("settings", Json()); }
};

TEST_F(SettingsScreenFlow, EditsOutliveTheScreenAndOnlySavingWritesThem) {
    const Json before = saved_settings();
    // "Авто-RAM" is on for a new player: the recommendation replaces ram_mb at once.
    EXPECT_EQ(launcher->settings().values().ram_mb, std::to_string(recommend_ram_mb()));
    EXPECT_TRUE(screen()->ram_figure_text().endsWith(" авто"));

    type_into("width_entry", "1000");
    EXPECT_EQ(launcher->settings().values().width, "1000");
    click("2560×1440 · 2K");
    EXPECT_EQ(named<QLineEdit>("width_entry")->text(), "2560");
    EXPECT_EQ(named<QLineEdit>("height_entry")->text(), "1440");
    // The caption flips its switch just as the switch does.
    QTest::mouseClick(screen()->toggle("fullscreen")->caption(), Qt::LeftButton);
    QTest::mouseClick(screen()->toggle("auto_connect")->knob_area(), Qt::LeftButton);
    named<QComboBox>("gpu_mode")->setCurrentIndex(2);
    click("Мин · 4 ГБ");
    EXPECT_FALSE(screen()->toggle("ram_auto")->on()) << "a profile frees the slider";
    EXPECT_EQ(screen()->ram_figure_text(), "4096 МБ  ·  4.0 ГБ");
    // Free now, the slider takes a click at its right end.
    RamSlider* slider = screen()->slider();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 1, 14));
    EXPECT_EQ(launcher->settings().values().ram_mb, "12288");

    QTest::mouseClick(launcher->root()->findChild<QPushButton*>("nav_play"), Qt::LeftButton);
    open_settings();
    EXPECT_EQ(named<QLineEdit>("width_entry")->text(), "2560");
    EXPECT_TRUE(screen()->toggle("fullscreen")->on());
    EXPECT_FALSE(screen()->toggle("auto_connect")->on());
    EXPECT_FALSE(screen()->toggle("ram_auto")->on());
    EXPECT_EQ(named<QComboBox>("gpu_mode")->currentText(), "Использовать дискретную видеокарту");
    EXPECT_EQ(screen()->ram_figure_text(), "12288 МБ  ·  12.0 ГБ");
    EXPECT_EQ(saved_settings(), before) << "nothing is written before «Сохранить»";

    click("Сохранить");
    EXPECT_TRUE(shows_toast("Настройки сохранены."));
    const Json expected = {
        {"ram_mb", 12288},
        {"ram_auto", false},
        {"width", 2560},
        {"height", 1440},
        {"fullscreen", true},
        {"auto_connect", false},
        {"auto_update", true},
        {"hide_on_play", true},
        {"gpu_preference", "Использовать дискретную видеокарту"},
    };
    EXPECT_EQ(saved_settings(), expected);

    // A restart shows what was saved.
    launcher.reset();
    relaunch();
    EXPECT_EQ(named<QLineEdit>("width_entry")->text(), "2560");
    EXPECT_TRUE(screen()->toggle("fullscreen")->on());
    EXPECT_EQ(named<QComboBox>("gpu_mode")->currentText(), "Использовать дискретную видеокарту");
    EXPECT_EQ(screen()->ram_figure_text(), "12288 МБ  ·  12.0 ГБ");
}

TEST_F(SettingsScreenFlow, RefusedValuesAreToldAndNothingIsWritten) {
    const Json before = saved_settings();
    // The messages alternate, so that each case must raise its own toast.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"799", "720", WINDOW_SIZE_OUT_OF_RANGE},
        {"", "720", SETTINGS_NOT_WHOLE_NUMBERS},
        {"7681", "720", WINDOW_SIZE_OUT_OF_RANGE},
        {"12a0", "720", SETTINGS_NOT_WHOLE_NUMBERS},
        {"1234567890123456789012345678901234567890", "720", WINDOW_SIZE_OUT_OF_RANGE},  // whole, just too big
        {"1 600", "720", SETTINGS_NOT_WHOLE_NUMBERS},
        {"1600", "599", WINDOW_SIZE_OUT_OF_RANGE},
    };
    for (const auto& [width, height, message] : cases) {
        type_into("width_entry", width);
        type_into("height_entry", height);
        click("Сохранить");
        EXPECT_TRUE(shows_toast(message)) << width << "×" << height;
        EXPECT_EQ(saved_settings(), before) << width << "×" << height;
    }
}

TEST_F(SettingsScreenFlow, ResetBringsBackTheDefaultsWithoutSaving) {
    click("3840×2160 · 4K");
    QTest::mouseClick(screen()->toggle("hide_on_play"), Qt::LeftButton);
    click("Комфорт · 6 ГБ");
    click("Сохранить");
    const Json saved = saved_settings();
    ASSERT_EQ(saved.value("width", 0), 3840);

    click("Сброс");
    EXPECT_EQ(named<QLineEdit>("width_entry")->text(), "1280");
    EXPECT_EQ(named<QLineEdit>("height_entry")->text(), "720");
    EXPECT_TRUE(screen()->toggle("hide_on_play")->on());
    EXPECT_TRUE(screen()->toggle("ram_auto")->on());
    EXPECT_EQ(launcher->settings().values().ram_mb, std::to_string(recommend_ram_mb()));
    EXPECT_TRUE(screen()->ram_figure_text().endsWith(" авто"));
    EXPECT_EQ(saved_settings(), saved);
}

TEST_F(SettingsScreenFlow, TheColumnIsCentredAndTheWheelScrollsItFromAnywhere) {
    QScrollBar* bar = screen()->scroller()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the column is taller than the window";
    auto wheel = [&](QWidget* target, int delta) {
        QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, delta),
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    // Over the top bar, outside the column: one notch down, then half a notch that does nothing.
    wheel(launcher->root()->findChild<QPushButton*>("nav_play"), -120);
    const int one_unit = bar->value();
    EXPECT_GT(one_unit, 0);
    wheel(named<QLineEdit>("width_entry"), 60);
    EXPECT_EQ(bar->value(), one_unit);
    wheel(named<QLineEdit>("width_entry"), -240);
    EXPECT_EQ(bar->value(), std::min(3 * one_unit, bar->maximum()));
}

TEST_F(SettingsScreenFlow, DiagnosticsOpenWhenGatheredAndSpeakRussian) {
    click("Диагностика ПК");
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (box = launcher->root()->findChild<QMessageBox*>("diagnostics_box")) != nullptr; },
        test::UI_WAIT_MS));
    EXPECT_EQ(box->windowTitle(), "Диагностика Quillmar");
    const QStringList lines = box->text().split('\n');
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[3], "Java: не найдена");
    EXPECT_EQ(lines[5].toStdString(), "Папка игры: нет — " + path_utf8(paths.game_dir));
    EXPECT_TRUE(
        lines[6].startsWith("Журналы игры: " + QString::fromStdString(path_utf8(paths.game_dir / "logs"))));
    ASSERT_EQ(box->buttons().size(), 2);
    auto* ok = box->button(QMessageBox::Ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), "ОК") << "Qt's own texts load in Russian";
    // The report for staff goes with the box's own figures, and the box stays open to be read.
    auto* copy = box->findChild<QPushButton*>("support_bundle");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), "Скопировать отчёт для поддержки");
    QPointer<QMessageBox> open_box(box);
    QTest::mouseClick(copy, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast_text().startsWith("Отчёт для поддержки сохранён: "); },
                                test::UI_WAIT_MS));
    EXPECT_FALSE(open_box.isNull());
    const fs::path bundle = u8path(QGuiApplication::clipboard()->text().split('\n').last().toStdString());
    ASSERT_TRUE(fs::is_regular_file(bundle));
    std::string bundled;
    ArchiveReader reader(bundle);
    while (const auto member = reader.next())
        if (member->name == "diagnostics.txt")
            bundled = reader.read();
    EXPECT_NE(bundled.find("Java: не найдена"), std::string::npos) << bundled;
    QPushButton* diagnostics = named<QPushButton>("diagnostics_button");
    ASSERT_TRUE(diagnostics);
    EXPECT_TRUE(diagnostics->isEnabled());
    EXPECT_EQ(diagnostics->text(), "Диагностика ПК");
    // Drawn in the launcher's dark look, not the system's light one, and closed by Escape.
    const QImage drawn = box->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(2, 2), ui::color(theme::PANEL));
    EXPECT_EQ(drawn.pixelColor(2, drawn.height() - 3), ui::color(theme::PANEL));
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open_box || !open_box->isVisible(); }));
}

// The list is the field's own colour from edge to edge (no light bands), the row under the
// pointer or chosen is ACCENT_DEEP, and the arrow is drawn in GREEN_LIGHT.
TEST_F(SettingsScreenFlow, TheGpuDropDownStaysInTheDarkLook) {
    auto* gpu = named<QComboBox>("gpu_mode");
    ASSERT_TRUE(gpu);
    EXPECT_EQ(gpu->font().pointSize(), 10);
    const QImage field = gpu->grab().toImage();
    int arrow_pixels = 0;
    for (int y = 0; y < field.height(); ++y)
        for (int x = field.width() - 30; x < field.width(); ++x)
            arrow_pixels += field.pixelColor(x, y) == ui::color(theme::GREEN_LIGHT);
    EXPECT_GT(arrow_pixels, 10);

    gpu->showPopup();
    QWidget* popup = gpu->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    EXPECT_EQ(gpu->view()->font().pointSize(), 10);
    const QImage list = popup->grab().toImage();
    const QColor allowed[] = {ui::color(theme::FIELD), ui::color(theme::ACCENT_DEEP), ui::color(theme::LINE)};
    int chosen_rows = 0;
    for (int y = 0; y < list.height(); ++y) {
        const QColor pixel = list.pixelColor(4, y);
        EXPECT_TRUE(std::find(std::begin(allowed), std::end(allowed), pixel) != std::end(allowed))
            << "row " << y << " is " << pixel.name().toStdString();
        chosen_rows += pixel == ui::color(theme::ACCENT_DEEP);
    }
    EXPECT_GT(chosen_rows, 20) << "the current item is marked";
    gpu->hidePopup();
}

TEST_F(SettingsScreenFlow, TheGameFolderIsCreatedAndHandedToTheDesktop) {
    FolderOpener opener;
    QDesktopServices::setUrlHandler("file", &opener, "open");
    click("Папка игры");
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(fs::is_directory(paths.game_dir));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(fs::path(opener.opened.front().toLocalFile().toStdU16String()), paths.game_dir);
}

TEST_F(SettingsScreenFlow, AGameFolderThatCantBeMadeIsToldNotSwallowed) {
    fs::create_directories(paths.game_dir.parent_path());
    test::write_text(paths.game_dir, "a file in the way");
    FolderOpener opener;
    QDesktopServices::setUrlHandler("file", &opener, "open");
    click("Папка игры");
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast_text().startsWith("Не удалось создать папку игры: "); },
                                test::UI_WAIT_MS))
        << toast_text().toStdString();
}

// "Проверить файлы" beside "Папка игры": the area under the actions shows the check as it goes
// with "Отмена", the button waits meanwhile, a play asked for meanwhile doesn't start, and the
// summary stays on the line and comes as a toast.
TEST_F(SettingsScreenFlow, TheFileCheckShowsItsProgressThenItsSummary) {
    auto* area = named<StatusArea>("status_area");
    ASSERT_TRUE(area);
    EXPECT_FALSE(area->isVisible()) << "nothing to say yet";
    const auto& files = server.data().files;
    server.faults().push("/downloads/files/" + files.front().path,
                         {.pass_through = true, .paced_block = 64, .pace = 50ms});

    click("Проверить файлы");
    QPushButton* repair = named<QPushButton>("repair_button");
    EXPECT_FALSE(repair->isEnabled());
    EXPECT_EQ(repair->text(), "Проверяем…");
    EXPECT_TRUE(area->isVisible());
    EXPECT_TRUE(area->cancel_button()->isVisible());
    launcher->play_flow().play();
    EXPECT_FALSE(launcher->play_flow().preparing()) << "the check and a play would write the same files";
    EXPECT_TRUE(shows_toast("Идёт проверка файлов. Дождись её конца или отмени её."));

    // Before a first play only the pack's files are there to check, and every one is missing.
    const std::string summary = "Проверено файлов: " + std::to_string(files.size()) +
                                ", исправлено: " + std::to_string(files.size()) + ".";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return area->label()->text().toStdString() == summary; }, test::UI_WAIT_MS))
        << area->label()->text().toStdString();
    EXPECT_TRUE(shows_toast(QString::fromStdString(summary)));
    EXPECT_TRUE(repair->isEnabled());
    EXPECT_EQ(repair->text(), "Проверить файлы");
    EXPECT_FALSE(area->cancel_button()->isVisible());
    EXPECT_FALSE(area->bar()->isVisible());
}

}  // namespace
}  // namespace quillmar

#include "settings_screen_test.moc"
