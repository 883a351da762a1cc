/*
 * Checks the launcher window's fixed properties and the state file straight after construction.
 * Neither test shows the window or runs the event loop, so what they read must already be in place
 * when the constructor returns.
 */
#include <gtest/gtest.h>

#include <QPalette>

#include "app/launcher.h"
#include "core/json_file.h"
#include "support/fake_crypter.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

TEST(LauncherWindow, HasItsTitleSizesAndBackground) {
    test::TempDir dir;
    Launcher launcher(AppPaths::under(dir / "Quillmar"), test::fake_crypter());
    QWidget* root = launcher.root();
    EXPECT_EQ(root->windowTitle().toStdString(), "Quillmar Launcher 1.8.74");
    EXPECT_EQ(root->size(), QSize(1220, 740));
    EXPECT_EQ(root->minimumSize(), QSize(960, 640));
    EXPECT_EQ(root->palette().color(QPalette::Window), QColor("#050b10"));
    root->resize(500, 300);
    EXPECT_EQ(root->size(), QSize(960, 640));
}

TEST(LauncherWindow, TheRepairedStateIsOnDiskBeforeTheWindowExists) {
    test::TempDir dir;
    const AppPaths paths = AppPaths::under(dir / "Quillmar");
    // Written before the launcher is built, so its constructor meets the unreadable state.
    test::write_text(paths.state_path, "{broken");
    Launcher launcher(paths, test::fake_crypter());
    // Read once without waiting: a save left for later would fail here.
    auto on_disk = read_json_object(paths.state_path);
    ASSERT_TRUE(on_disk);
    EXPECT_EQ((*on_disk)["device_id"], launcher.state().snapshot()["device_id"]);
}

}  // namespace
}  // namespace quillmar
