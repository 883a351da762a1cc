// Renders each gate, the shell, the play screen, the server dialog and a play (mid-download, its
// exit report and the support bundle made from it) of the launcher, at the size it takes on the
// given screen, into PNG files.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "account/ui/user_badge.h"
#include "app/launcher.h"
#include "core/json_file.h"
#include "core/paths.h"
#include "devserver/dev_server.h"
#include "rescue_shots.h"
#include "servers/ui/play_screen.h"
#include "servers/ui/server_card.h"
#include "servers/ui/server_dialog.h"
#include "shots.h"
#include "ui/resources.h"
#include "ui/step_bar.h"

using namespace quillmar;

int main(int argc, char** argv) {
    // --screen WIDTHxHEIGHT (physical pixels) and --scale FACTOR: the display the window opens
    // on, which it fits itself to.
    QString folder = QStringLiteral("screenshots");
    QString screen_size = QStringLiteral("1920x1080");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--screen" && i + 1 < argc)
            screen_size = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--scale" && i + 1 < argc)
            qputenv("QT_SCALE_FACTOR", argv[++i]);
        else
            folder = arg;
    }
    QDir().mkpath(folder);
    const QStringList sides = screen_size.split('x');
    const QString config = QDir(folder).filePath(".screen.json");
    QFile file(config);
    if (sides.size() != 2 || !file.open(QIODevice::WriteOnly))
        return 2;
    file.write(QString(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(sides[0].toInt())
                   .arg(sides[1].toInt())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    QTemporaryDir appdata;

    Launcher launcher(
        {.paths = AppPaths::under(appdata.path().toStdString()),
         .crypter = [](std::string_view, platform::CryptDirection) { return std::optional<std::string>(); },
         .api_base = "https://127.0.0.1:1"});
    launcher.root()->show();
    // Without a saved sign-in the start-up gate hands over to the login gate at once; wait for
    // that, then draw each gate on purpose.
    if (!QTest::qWaitFor([&] { return launcher.root()->findChild<QWidget*>("username_entry") != nullptr; },
                         5000))
        return 1;
    launcher.gates().show_update("Проверяем лаунчер", "Сверяем версию и готовим вход.");
    bool ok = save(launcher, folder, "gate-startup.png");
    launcher.gates().show_loading();
    ok = save(launcher, folder, "gate-loading.png") && ok;
    launcher.sign_in().typed().username = "Steve";
    launcher.show_login_gate();
    ok = save(launcher, folder, "gate-login.png") && ok;
    launcher.show_connection_gate();
    ok = save(launcher, folder, "gate-connection.png") && ok;
    launcher.open_shell();
    launcher.toast("Сборка готова: можно входить в игру.", Tone::ok, 60000);
    QTest::qWait(400);
    ok = save(launcher, folder, "shell.png") && ok;

    // The play screen, signed in against the stand-in.
    devserver::DevServer server(u8path(appdata.filePath("stand-in").toStdString()));
    const QList<QPair<const char*, const char*>> lists = {
        {"play-one-server.png",
         R"({"servers": [{"id": 1, "name": "Infinity Skyblock", "mc_version": "1.20.1",
                          "banner_url": "/api/public/banners/1.png"}]})"},
        {"play-three-servers.png",
         R"({"servers": [{"id": 1, "name": "Infinity Skyblock", "mc_version": "1.20.1",
                          "banner_url": "/api/public/banners/1.png"},
                         {"id": 2, "name": "Mekanism Tech", "version": "1.20.1"},
                         {"id": 3, "name": "Classic", "subtitle": "Ванилла 1.19.4"}]})"},
    };
    // Only some built-in pictures, so that the third card falls back to its gradient.
    const QByteArray resource_root = qgetenv("QUILLMAR_RESOURCE_ROOT");
    QTemporaryDir resources;
    QDir().mkpath(resources.filePath("assets"));
    for (const char* name : {"quillmar-night-expedition.png", "quillmar-mark.png"})
        QFile::copy(resource_path(QString("assets/") + name), resources.filePath(QString("assets/") + name));
    qputenv("QUILLMAR_RESOURCE_ROOT", resources.path().toUtf8());
    int run = 0;
    for (const auto& [name, body] : lists) {
        server.faults().push("/api/servers", {.body = body}, 2);
        auto play = signed_in(server, appdata.filePath(QString("play-%1").arg(run++)), name);
        ok = save(*play, folder, name) && ok;
    }

    // The dialog of the first demo server, with all built-in pictures again and its figures in.
    if (resource_root.isEmpty())
        qunsetenv("QUILLMAR_RESOURCE_ROOT");
    else
        qputenv("QUILLMAR_RESOURCE_ROOT", resource_root);
    auto chosen = signed_in(server, appdata.filePath("dialog"), "server-dialog.png");
    auto* screen = chosen->root()->findChild<PlayScreen*>("play_screen");
    if (screen && !screen->cards().empty())
        QTest::mouseClick(screen->cards().front(), Qt::LeftButton);
    const bool figures = QTest::qWaitFor(
        [&] {
            auto* dialog = chosen->root()->findChild<ServerDialog*>("server_dialog");
            return dialog && !dialog->size_line().endsWith("—") && !dialog->online_line().endsWith("—") &&
                   !dialog->findChild<QLabel*>("dialog_picture")->pixmap().isNull();
        },
        20000);
    if (!figures)
        std::fprintf(stderr, "server-dialog.png: the figures or the picture did not arrive\n");
    ok = save(*chosen, folder, "server-dialog.png") && figures && ok;

    // The settings: the whole column (taller than the window), then the report box over the screen.
    chosen->servers().close_dialog();
    chosen->show_settings();
    QTest::qWait(300);
    if (auto* column = chosen->root()->findChild<QWidget*>("settings_column")) {
        const QString path = QDir(folder).filePath("settings.png");
        const bool saved = column->grab().save(path);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
        ok = saved && ok;
    } else {
        ok = false;
    }
    chosen->settings().show_diagnostics();
    QMessageBox* box = nullptr;
    if (QTest::qWaitFor([&] { return (box = chosen->root()->findChild<QMessageBox*>("diagnostics_box")); },
                        60000)) {
        QTest::qWait(200);
        // The box is a window of its own: draw it where it stands over the launcher.
        QPixmap picture = chosen->root()->grab();
        QPainter painter(&picture);
        const QPixmap plate = box->grab();
        const QSizeF room = picture.deviceIndependentSize(), plate_size = plate.deviceIndependentSize();
        painter.drawPixmap(
            QPointF((room.width() - plate_size.width()) / 2, (room.height() - plate_size.height()) / 2),
            plate);
        painter.end();
        const QString path = QDir(folder).filePath("settings-diagnostics.png");
        const bool saved = picture.save(path);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
        ok = saved && ok;
        box->close();
    } else {
        std::fprintf(stderr, "settings-diagnostics.png: the report did not open\n");
        ok = false;
    }

    // A play whose pack download stalls halfway, then a game that ends with an error.
    auto player = signed_in(server, appdata.filePath("play"), "play-progress.png");
    const std::string bootstrap = "/downloads/bootstrap/" + server.data().bootstrap_name;
    server.faults().push(bootstrap, {.pass_through = true,
                                     .paced_block = server.data().bootstrap_zip.size() / 20,
                                     .pace = std::chrono::milliseconds(400)});
    const auto record = AppPaths::under(appdata.filePath("play").toStdString()).game_dir / "fake-game";
    std::filesystem::create_directories(record);
    write_file_atomic(record / "exit_code", "1");
    player->play_flow().play();
    auto status = [&] {
        auto* label = player->root()->findChild<QLabel*>("status_label");
        return label ? label->text() : QString();
    };
    const bool stalled = QTest::qWaitFor(
        [&] {
            auto* bar = player->root()->findChild<StepBar*>("step_bar");
            return bar && bar->isVisible() && bar->fraction().value_or(0) > 0.4 && status().contains("МБ/с");
        },
        60000);
    if (!stalled)
        std::fprintf(stderr, "play-progress.png: no progress while the pack downloads (%s)\n",
                     qPrintable(status()));
    ok = save(*player, folder, "play-progress.png") && stalled && ok;
    const bool ended = QTest::qWaitFor([&] { return status().startsWith("Minecraft завершился"); }, 240000);
    if (!ended)
        std::fprintf(stderr, "play-exit-report.png: the game's end was not reported (%s)\n",
                     qPrintable(status()));
    QTest::qWait(600);  // the toast slides in
    ok = save(*player, folder, "play-exit-report.png") && ended && ok;

    // A game that runs out of Java heap: the report with its diagnosis and what to do.
    write_file_atomic(record / "crash", "heap");
    player->play_flow().play();
    const bool diagnosed = QTest::qWaitFor([&] { return status().contains("Прибавь память"); }, 240000);
    if (!diagnosed)
        std::fprintf(stderr, "play-exit-diagnosis.png: no diagnosis (%s)\n", qPrintable(status()));
    QTest::qWait(600);
    ok = save(*player, folder, "play-exit-diagnosis.png") && diagnosed && ok;

    // The same report handed to staff: the bundle written, its path on the clipboard.
    auto* copy = player->root()->findChild<QPushButton*>("support_bundle");
    if (copy)
        QTest::mouseClick(copy, Qt::LeftButton);
    const bool bundled =
        copy && QTest::qWaitFor(
                    [&] {
                        auto* toast = player->root()->findChild<QLabel*>("toast_text");
                        return toast && toast->text().startsWith("Отчёт для поддержки сохранён");
                    },
                    60000);
    if (!bundled)
        std::fprintf(stderr, "play-support-bundle.png: no bundle was written\n");
    QTest::qWait(600);
    ok = save(*player, folder, "play-support-bundle.png") && bundled && ok;

    ok = rescue_shots(server, appdata, folder) && ok;

    // Workers may still be finishing; end as the launcher does.
    std::fflush(nullptr);
    std::_Exit(ok ? 0 : 1);
}
