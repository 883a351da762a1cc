/*
 * Runs ServerBrowser without the whole launcher: SetUp puts a ShellView into a plain window and
 * gives the browser two hooks that only count. The test goes from the empty screen through the
 * loaded list to a card's dialog and its enter button, looking widgets up in the window because
 * each build replaces the screen.
 */
#include "app/server_browser.h"

#include <QVBoxLayout>

#include "flow_fixture.h"
#include "servers/ui/play_screen.h"

namespace quillmar {
namespace {

class ServerBrowserAlone : public test::FlowTest {
  protected:
    std::vector<QPixmap> mark_photos;
    ShellView* shell = nullptr;
    int entered = 0;
    int screens_built = 0;
    // Declared after the counters its hooks write to, so it is destroyed before them.
    std::unique_ptr<ServerBrowser> browser;

    void SetUp() override {
        window.resize(1100, 700);
        new QVBoxLayout(&window);
        shell = new ShellView(&window, {}, mark_photos);
        window.layout()->addWidget(shell);
        window.show();
        browser = std::make_unique<ServerBrowser>(
            services(), ServerBrowser::Hooks{.enter = [this] { ++entered; },
                                             .screen_built = [this] { ++screens_built; }});
    }
    std::vector<ServerCard*> cards() {
        auto* screen = window.findChild<PlayScreen*>("play_screen");
        return screen ? screen->cards() : std::vector<ServerCard*>{};
    }
    // Passes over hidden buttons with the same text; null when no visible one matches.
    QPushButton* button(const QString& text) {
        for (auto* candidate : window.findChildren<QPushButton*>())
            if (candidate->text() == text && candidate->isVisible())
                return candidate;
        return nullptr;
    }
};

// An empty screen loads the list and is built again with its cards; the status line lives on
// each build; a card opens the dialog and "▶   ВОЙТИ" closes it before handing over.
TEST_F(ServerBrowserAlone, FromTheEmptyScreenToEnteringAServer) {
    // Set before the first show, so the text has to survive both builds.
    status.set("Игра уже запущена.", Tone::ok);
    browser->show(*shell);
    EXPECT_TRUE(cards().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->busy() && cards().size() == 4; }, test::FLOW_WAIT_MS));
    // One build for the empty screen, one for the arrived list.
    EXPECT_EQ(screens_built, 2);
    auto* label = window.findChild<PlayScreen*>("play_screen")->status_label();
    EXPECT_EQ(label->text(), "Игра уже запущена.");

    QTest::mouseClick(cards()[1], Qt::LeftButton);
    ASSERT_TRUE(browser->dialog_open());
    EXPECT_EQ(ctx->servers.selected().value()["id"], ctx->servers.servers()[1]["id"]);
    QTest::mouseClick(button("▶   ВОЙТИ"), Qt::LeftButton);
    EXPECT_FALSE(browser->dialog_open());
    EXPECT_EQ(entered, 1);
}

}  // namespace
}  // namespace quillmar
