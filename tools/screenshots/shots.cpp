#include "shots.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <cstdio>

#include "account/ui/user_badge.h"
#include "app/hero_canvas.h"
#include "core/json_file.h"
#include "core/paths.h"
#include "servers/ui/server_card.h"

namespace quillmar {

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

std::unique_ptr<Launcher> signed_in(devserver::DevServer& server, const QString& app_dir, const char* name,
                                    std::optional<PlaySources> sources) {
    const AppPaths paths = AppPaths::under(app_dir.toStdString());
    const std::string device = "5b0e7c1a-2222-4333-8444-955566667777";
    std::filesystem::create_directories(paths.app_dir);
    write_json_file(paths.state_path, Json{{"device_id", device},
                                           {"auth_token", server.sessions().open("Steve", device)},
                                           {"username", "Steve"}});
    auto launcher = std::make_unique<Launcher>(Launcher::Options{
        .paths = paths,
        .crypter = [](std::string_view, platform::CryptDirection) { return std::optional<std::string>(); },
        .http = std::make_shared<HttpSession>(system_clock(), server.ca_file().string()),
        .api_base = server.base_url(),
        .play_sources =
            sources ? *sources : PlaySources{server.base_url(), server.game_endpoints(), {}, {}}});
    launcher->root()->show();
    const bool settled = QTest::qWaitFor(
        [&] {
            auto* badge = launcher->root()->findChild<UserBadge*>("user_badge");
            return badge && badge->shows_avatar() && !launcher->root()->findChildren<ServerCard*>().isEmpty();
        },
        20000);
    if (!settled)
        std::fprintf(stderr, "%s: the cards or the avatar did not arrive\n", name);
    QTest::qWait(1500);  // banners and card art arrive from workers
    return launcher;
}

QString status_text(Launcher& launcher) {
    auto* label = launcher.root()->findChild<QLabel*>("status_label");
    return label ? label->text() : QString();
}

}  // namespace quillmar
