#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QMessageBox>

#include "account/ui/user_badge.h"
#include "app/launcher_fixture.h"
#include "servers/ui/play_screen.h"
#include "ui/tones.h"
#include "ui/widget_kit.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

// A picture in the current folder that tells whether anything has opened it since it was made.
// Its name is in upper case so that a card's upper-cased title still names it.
class Probe {
  public:
    explicit Probe(const QString& name) : _name(name) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        EXPECT_TRUE(picture.save(name, "PNG"));
        _events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(inotify_add_watch(_events, QFile::encodeName(name).constData(), IN_OPEN), 0);
    }
    ~Probe() { ::close(_events); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    const QString& name() const { return _name; }
    bool opened() const {
        alignas(inotify_event) char buffer[4096];
        return ::read(_events, buffer, sizeof buffer) > 0;
    }

  private:
    QString _name;
    int _events = -1;
};

// Text from outside that Qt would read as HTML with a picture in it; %1 is the picture's path.
const char* const HOSTILE[] = {
    R"(<img src="%1">)",
    R"(Сервер <b>для всех</b> <img src='%1' width=8>)",
};

// Every label below `root` that shows `text` (or its upper-cased form), with how it shows it.
std::vector<QLabel*> labels_showing(QWidget* root, const QString& text) {
    std::vector<QLabel*> found;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text().contains(text, Qt::CaseInsensitive))
            found.push_back(label);
    if (auto* self = qobject_cast<QLabel*>(root); self && self->text().contains(text, Qt::CaseInsensitive))
        found.push_back(self);
    return found;
}

// Lays out and paints everything, which is when a rich-text label fetches its pictures.
void render(QWidget* window) {
    QApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            top->grab();
    window->grab();
}

// Runs in a fresh folder that is also the current one, so the pictures' paths are plain names.
class PlainText : public testing::Test {
  protected:
    void SetUp() override {
        _previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path().string())));
        window.resize(960, 640);
        window.show();
    }
    void TearDown() override { QDir::setCurrent(_previous); }

    test::TempDir dir;
    QWidget window;

  private:
    QString _previous;
};

struct Sink {
    const char* name;
    // Puts the text where the player would see it, below `window`; returns the widget holding it.
    std::function<QWidget*(QWidget* window, const QString& text)> show;
    bool control = false;  // a label left to guess: proves the probe sees a picture being read
};

// What the player saw in the window was read as HTML: an <img> in a server's name, a reply's
// detail or a line of the game's log made Qt open that path. Every sink now shows the text as it
// is and opens nothing.
TEST_F(PlainText, HostileTextShowsLiterallyInEverySinkAndOpensNothing) {
    Scheduler scheduler{0.05};
    UiPost post{&window};
    Toaster toaster{&window, scheduler, post};
    const Sink sinks[] = {
        {"a label left to guess",
         [](QWidget* parent, const QString& text) {
             auto* guessing = new QLabel(text, parent);
             guessing->show();
             return guessing;
         },
         true},
        {"kit label",
         [](QWidget* parent, const QString& text) {
             QLabel* shown = ui::label(parent, text);
             shown->show();
             return shown;
         }},
        {"kit label given new text",
         [](QWidget* parent, const QString& text) {
             QLabel* shown = ui::label(parent, "Готов к запуску", {.wrap_px = 760});
             shown->setText(text);
             shown->show();
             return shown;
         }},
        {"toast",
         [&](QWidget*, const QString& text) {
             toaster.show_toast(text, Tone::err, 60000);
             return static_cast<QWidget*>(toaster.current());
         }},
        {"server card",
         [](QWidget* parent, const QString& text) {
             auto* screen = new PlayScreen(parent, {{{"id", 1}, {"name", text.toStdString()}}}, {});
             screen->show();
             return screen;
         }},
        {"server dialog",
         [](QWidget* parent, const QString& text) {
             const std::string value = text.toStdString();
             auto* dialog = new ServerDialog(
                 parent, {{"id", 1}, {"name", value}, {"subtitle", value}, {"description", value}}, {});
             dialog->open();
             return dialog;
         }},
        {"user badge",
         [](QWidget* parent, const QString& text) {
             auto* badge = new UserBadge(parent, text);
             badge->show();
             return badge;
         }},
        {"message box",
         [](QWidget* parent, const QString& text) {
             QMessageBox* box = ui::message_box(parent, QMessageBox::Information, "Quillmar", text);
             box->setAttribute(Qt::WA_DeleteOnClose);
             box->open();
             return box;
         }},
    };
    int made = 0;
    for (const Sink& sink : sinks) {
        for (const char* form : HOSTILE) {
            const Probe probe(QString("PROBE-%1.PNG").arg(++made));
            const QString text = QString::fromUtf8(form).arg(probe.name());
            SCOPED_TRACE(std::string(sink.name) + ": " + text.toStdString());
            QPointer<QWidget> shown = sink.show(&window, text);
            ASSERT_TRUE(shown);
            render(&window);
            EXPECT_EQ(probe.opened(), sink.control) << "the picture named in the text was read";
            if (!sink.control) {
                if (auto* screen = dynamic_cast<PlayScreen*>(shown.data()))
                    EXPECT_EQ(screen->cards().at(0)->title(), text.toUpper());
                else
                    EXPECT_FALSE(labels_showing(shown, text).empty()) << "the text is not shown";
                for (QLabel* label : labels_showing(shown, text))
                    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
            }
            if (auto* box = qobject_cast<QMessageBox*>(shown.data()))
                box->close();
            if (auto* dialog = dynamic_cast<ServerDialog*>(shown.data()))
                dialog->dismiss();
            delete shown.data();
        }
    }
}

// The same through the launcher's own wiring: the status line and toasts it is told to show,
// and a server list whose names and descriptions carry markup.
class PlainTextFlow : public test::LauncherTest {
  protected:
    void SetUp() override {
        _previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path().string())));
    }
    void TearDown() override { QDir::setCurrent(_previous); }

  private:
    QString _previous;
};

TEST_F(PlainTextFlow, TheStatusLineToastsCardsAndDialogShowTextFromOutsideLiterally) {
    const Probe in_list("LISTED.PNG");
    const Probe in_status("STATUS.PNG");
    const Probe in_toast("TOAST.PNG");
    const QString listed = QString::fromUtf8(HOSTILE[1]).arg(in_list.name());
    const Json servers = {{"servers",
                           {{{"id", 1},
                             {"name", listed.toStdString()},
                             {"subtitle", listed.toStdString()},
                             {"description", listed.toStdString()}}}}};
    server.faults().push("/api/servers", {.body = servers.dump()}, 8);
    start(valid_token());
    ASSERT_TRUE(wait_shell());
    ASSERT_TRUE(wait_cards(1));
    QTest::mouseClick(cards()[0], Qt::LeftButton);
    auto* dialog = launcher->root()->findChild<ServerDialog*>("server_dialog");
    ASSERT_TRUE(dialog);

    const QString status = QString::fromUtf8(HOSTILE[0]).arg(in_status.name());
    const QString toast = QString::fromUtf8(HOSTILE[0]).arg(in_toast.name());
    launcher->status().set(status, Tone::err);
    launcher->toast(toast.toStdString(), Tone::err);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast_text() == toast; }, test::UI_WAIT_MS));
    render(launcher->root());

    EXPECT_FALSE(in_list.opened());
    EXPECT_FALSE(in_status.opened());
    EXPECT_FALSE(in_toast.opened());
    EXPECT_EQ(cards()[0]->title(), listed.toUpper());
    for (const QString& text : {listed, status, toast}) {
        const auto shown = labels_showing(launcher->root(), text);
        EXPECT_FALSE(shown.empty()) << text.toStdString();
        for (QLabel* label : shown)
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    EXPECT_EQ(labels_showing(dialog, listed).size(), 3u) << "name, subtitle and description";
}

}  // namespace
}  // namespace quillmar
