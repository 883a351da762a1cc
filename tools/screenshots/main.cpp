// Renders each gate and the shell of the launcher at 1220 × 740 into PNG files.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "account/ui/user_badge.h"
#include "app/launcher.h"
#include "core/json_file.h"
#include "core/paths.h"
#include "devserver/dev_server.h"
#include "servers/ui/server_card.h"
#include "ui/resources.h"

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

    Launcher launcher(
        {.paths = AppPaths::under(appdata.path().toStdString()),
         .crypter = [](std::string_view, platform::CryptDirection) { return std::optional<std::string>(); },
         .api_base = "https://127.0.0.1:1"});
    launcher.root()->resize(1220, 740);
    launcher.root()->show();
    // Without a saved sign-in the start-up gate hands over to the login gate at once; wait for
    // that, then draw each gate on purpose.
    if (!QTest::qWaitFor([&] { return launcher.root()->findChild<QWidget*>("username_entry") != nullptr; },
                         5000))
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
    launcher.open_launcher();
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
    QTemporaryDir resources;
    QDir().mkpath(resources.filePath("assets"));
    for (const char* name : {"quillmar-night-expedition.png", "quillmar-mark.png"})
        QFile::copy(resource_path(QString("assets/") + name), resources.filePath(QString("assets/") + name));
    qputenv("QUILLMAR_RESOURCE_ROOT", resources.path().toUtf8());
    int run = 0;
    for (const auto& [name, body] : lists) {
        const AppPaths paths = AppPaths::under(appdata.filePath(QString("play-%1").arg(run++)).toStdString());
        const std::string device = "5b0e7c1a-2222-4333-8444-955566667777";
        std::filesystem::create_directories(paths.app_dir);
        write_json_file(paths.state_path, Json{{"device_id", device},
                                               {"auth_token", server.sessions().open("Steve", device)},
                                               {"username", "Steve"}});
        server.faults().push("/api/servers", {.body = body}, 2);
        Launcher signed_in({.paths = paths,
                            .crypter = [](std::string_view,
                                          platform::CryptDirection) { return std::optional<std::string>(); },
                            .http = std::make_shared<HttpSession>(system_clock(), server.ca_file().string()),
                            .api_base = server.base_url()});
        signed_in.root()->resize(1220, 740);
        signed_in.root()->show();
        const bool settled = QTest::qWaitFor(
            [&] {
                auto* badge = signed_in.root()->findChild<UserBadge*>("user_badge");
                return badge && badge->shows_avatar() &&
                       !signed_in.root()->findChildren<ServerCard*>().isEmpty();
            },
            20000);
        if (!settled)
            std::fprintf(stderr, "%s: the cards or the avatar did not arrive\n", name);
        QTest::qWait(1500);  // banners and card art arrive from workers
        ok = save(signed_in, folder, name) && ok;
    }
    // Workers may still be finishing; end as the launcher does.
    std::fflush(nullptr);
    std::_Exit(ok ? 0 : 1);
}
