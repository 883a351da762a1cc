// Renders each gate and the shell of the launcher at 1220 × 740 into PNG files.
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/launcher.h"

using namespace quillmar;

namespace {

bool save(Launcher& launcher, const QString& folder, const char* name) {
    // Let the cover (built on a worker) and the layout settle first.
    QPointer<HeroCanvas> hero = launcher.root()->findChild<HeroCanvas*>("hero_canvas");
    if (hero && !QTest::qWaitFor([&] { return hero && !hero->hero_photo().isNull(); }, 20000))
        std::fprintf(stderr, "%s: the cover did not arrive\n", name);
    QTest::qWait(100);
    QString path = QDir(folder).filePath(name);
    bool ok = launcher.root()->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(folder);
    QTemporaryDir appdata;

    Launcher launcher({.paths = AppPaths::under(appdata.path().toStdString()),
                       .crypter = [](std::string_view, platform::CryptDirection) { return std::optional<std::string>(); },
                       .api_base = "https://127.0.0.1:1"});
    launcher.root()->resize(1220, 740);
    launcher.root()->show();
    // Without a saved sign-in the start-up gate hands over to the login gate at once; wait for
    // that, then draw each gate on purpose.
    if (!QTest::qWaitFor([&] { return launcher.root()->findChild<QWidget*>("username_entry") != nullptr; }, 5000))
        return 1;
    launcher.show_update_gate("Проверяем лаунчер", "Сверяем версию и готовим вход.");
    bool ok = save(launcher, folder, "gate-startup.png");
    launcher.show_loading_gate();
    ok = save(launcher, folder, "gate-loading.png") && ok;
    launcher.username = "Steve";
    launcher.show_login_gate();
    ok = save(launcher, folder, "gate-login.png") && ok;
    launcher.show_connection_gate();
    ok = save(launcher, folder, "gate-connection.png") && ok;
    launcher._open_launcher();
    launcher.toast("Сборка готова: можно входить в игру.", "ok", 60000);
    QTest::qWait(400);
    ok = save(launcher, folder, "shell.png") && ok;
    return ok ? 0 : 1;
}
