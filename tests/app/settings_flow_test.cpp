#include "app/settings_flow.h"

#include <QMessageBox>
#include <QPushButton>

#include "core/json_file.h"
#include "flow_fixture.h"
#include "servers/ui/server_dialog.h"
#include "settings/settings_layout.h"
#include "support/java_search.h"

namespace quillmar {
namespace {

class SettingsAlone : public test::FlowTest {
  protected:
    std::unique_ptr<SettingsFlow> flow;

    void SetUp() override {
        make_context();
        flow = std::make_unique<SettingsFlow>(
            services(), [this] { return test::installed_java_only(ctx->paths.runtime_dir); });
    }
    Json saved() {
        return read_json_object(ctx->paths.state_path).value_or(Json()).value("settings", Json());
    }
};

// Saving writes what passes the rules and refuses the rest with the rule's own sentence, leaving
// the file as it was.
TEST_F(SettingsAlone, SavingWritesValidValuesAndRefusesTheRest) {
    flow->values().ram_auto = false;
    flow->values().ram_mb = "8192";
    flow->values().width = "1600";
    flow->save();
    EXPECT_EQ(last_toast(), "Настройки сохранены.");
    EXPECT_EQ(saved().value("ram_mb", Json()), 8192);
    EXPECT_EQ(saved().value("width", Json()), 1600);

    flow->values().width = "ширина";
    flow->save();
    EXPECT_EQ(toasts.back().tone, Tone::err);
    EXPECT_EQ(saved().value("width", Json()), 1600);

    flow->reset();
    EXPECT_EQ(flow->values().width, default_settings_values().width);
    EXPECT_EQ(saved().value("width", Json()), 1600) << "a reset is not a save";
}

// The report opens in a box of its own, and the box answers even while a server dialog holds
// the window's input.
TEST_F(SettingsAlone, TheDiagnosticsBoxAnswersOverAServerDialog) {
    window.resize(900, 600);
    window.show();
    auto* dialog = new ServerDialog(&window, {{"id", 1}, {"name", "Solo"}}, {});
    dialog->open();

    flow->show_diagnostics();
    flow->show_diagnostics();  // a second press while the first gathers does nothing more
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = window.findChild<QMessageBox*>("diagnostics_box")); },
                                test::FLOW_WAIT_MS));
    EXPECT_EQ(window.findChildren<QMessageBox*>("diagnostics_box").size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->isVisible(); }, test::FLOW_WAIT_MS));
    QPointer<QMessageBox> open_box(box);
    QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return open_box.isNull(); }, test::FLOW_WAIT_MS))
        << "the server dialog swallowed the box's click";
    EXPECT_FALSE(dialog->dismissed());
}

}  // namespace
}  // namespace quillmar
