#include <QApplication>
#include <QMessageBox>
#include <clocale>
#include <cstdio>
#include <cstring>
#ifndef _WIN32
#include <langinfo.h>
#endif
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/launcher.h"
#include "app/launcher_instance.h"
#include "maintenance/update_apply.h"
#include "platform/platform.h"
#include "ui/first_paint_probe.h"
#include "ui/last_paint_probe.h"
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
    const auto refuse_start = [](const std::string& sentence) {
        const std::unique_ptr<QMessageBox> box(
            ui::message_box(nullptr, QMessageBox::Warning, "Quillmar", QString::fromStdString(sentence)));
        box->exec();
        return 1;
    };
    auto claimed =
        [&]() -> std::optional<std::pair<LauncherInstance::Claim, std::optional<LauncherInstance>>> {
        try {
            return LauncherInstance::claim(paths.app_dir);
        } catch (const std::exception& error) {
            std::cerr << "quillmar: " << error.what() << std::endl;
            return std::nullopt;
        }
    }();
    if (!claimed)
        return refuse_start(app_folder_unusable(paths.app_dir));
    auto& [claim, instance] = *claimed;
    if (claim == LauncherInstance::Claim::other_raised)
        return 0;
    if (claim == LauncherInstance::Claim::other_not_answering)
        return refuse_start(LAUNCHER_NOT_ANSWERING);
    // Answered from the first turn of the event loop on, before the window exists: a start at the
    // same moment is told this one is coming up rather than left waiting.
    QWidget* window = nullptr;
    instance->answer_requests(&app, [&window] {
        if (window)
            ui::bring_to_front(*window);
    });
    int code = 0;
    {
        Launcher launcher({.paths = paths, .crypter = system_token_crypter()});
        window = launcher.root();
        ui::FirstPaintProbe::install_from_environment(*launcher.root());
        ui::LastPaintProbe::install_from_environment(*launcher.root());
        code = launcher.run();
        window = nullptr;
    }
    // Workers are detached and may still be mid-request: end at once instead of waiting. The
    // launcher has already waited, a few seconds at most, for the state saves handed to workers;
    // a save replaces the file whole, so one cut off still leaves the previous file.
    std::fflush(nullptr);
    std::_Exit(code);
}
