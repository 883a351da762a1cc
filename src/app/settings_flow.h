#pragma once

#include <QPointer>
#include <functional>

#include "app/flow_services.h"
#include "app/shell_view.h"
#include "provision/java/java_discovery.h"
#include "session/settings_save.h"
#include "settings/ui/settings_screen.h"
#include "ui/owner_post.h"

namespace quillmar {

// The settings screen and its actions: save, reset, the hardware report and the game folder.
class SettingsFlow {
  public:
    // `java_search` tells the report which runtimes a play would count.
    SettingsFlow(FlowServices services, std::function<JavaSearch()> java_search);

    void show(ShellView& shell);
    void save();
    void reset();
    void show_diagnostics();
    void open_game_folder();
    // "Проверить файлы" starts `start`; `running` tells a screen built meanwhile how to show it.
    void set_repair(std::function<void()> start, std::function<bool()> running);
    void show_repair_running(bool running);
    // The hardware report's box offers "Скопировать отчёт для поддержки", handing it to `copy`.
    void set_support(std::function<void(const std::string& diagnostics)> copy) { _support = std::move(copy); }

    // The values as the screen shows them; a play and "Сохранить" save them.
    SettingsValues& values() { return _values; }

  private:
    void diagnostics_ready(const std::string& report);

    FlowServices _services;
    std::function<JavaSearch()> _java_search;
    SettingsValues _values;
    QPointer<SettingsScreen> _screen;
    bool _diagnostics_busy = false;
    std::function<void()> _repair;
    std::function<bool()> _repair_running;
    std::function<void(const std::string&)> _support;
    Reachable<SettingsFlow> _reach;
};

}  // namespace quillmar
