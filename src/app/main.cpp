#include <QApplication>
#include <QMessageBox>
#include <clocale>
#include <cstdio>
#include <cstring>
#ifndef _WIN32
#include <langinfo.h>
#endif
#include <cstdlib>
#include <memory>

#include "app/launcher.h"
#include "app/launcher_instance.h"
#include "maintenance/update_apply.h"
#include "platform/platform.h"
#include "ui/first_paint_probe.h"
#include "ui/stall_probe.h"
#include "ui/widget_kit.h"
#include "ui/window_front.h"

using namespace quillmar;

int main(int argc, char** argv) {
    const AppPaths paths = AppPaths::from_environment();
    {
        UpdateApplier applier(paths.update_dir, system_clock());
        if (auto code = applier.maybe_run_apply_update_cli(platform::command_line_arguments(argc, argv)))
            return *code;
    }
    purge_legacy_bat_updaters(paths.update_dir);

    QApplication app(argc, argv);
    ui::StallProbe::install_from_environment(app);
#ifndef _WIN32
    // Archive member names are UTF-8; under a "C" locale libarchive can't convert them.
    if (const char* codeset = nl_langinfo(CODESET); !codeset || std::strcmp(codeset, "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
#endif
    auto [claim, instance] = LauncherInstance::claim(paths.app_dir);
    if (claim == LauncherInstance::Claim::other_raised)
        return 0;
    if (claim == LauncherInstance::Claim::other_not_answering) {
        const std::unique_ptr<QMessageBox> box(
            ui::message_box(nullptr, QMessageBox::Warning, "Quillmar", LAUNCHER_NOT_ANSWERING));
        box->exec();
        return 1;
    }
    int code = 0;
    {
        Launcher launcher({.paths = paths, .crypter = system_token_crypter()});
        ui::FirstPaintProbe::install_from_environment(*launcher.root());
        instance->answer_requests(launcher.root(),
                                  [window = launcher.root()] { ui::bring_to_front(*window); });
        code = launcher.run();
    }
    // Workers are detached and may still be mid-request: end at once instead of waiting.
    // State saves are synchronous and atomic, so nothing is lost.
    std::fflush(nullptr);
    std::_Exit(code);
}
