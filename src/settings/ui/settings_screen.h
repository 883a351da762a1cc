#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "settings/ram_slider_model.h"
#include "settings/settings_values.h"
#include "settings/ui/ram_slider.h"
#include "settings/ui/toggle_switch.h"
#include "ui/status_area.h"

namespace quillmar {

struct SettingsActions {
    std::function<void()> save;         // "Сохранить"
    std::function<void()> reset;        // "Сброс"
    std::function<void()> diagnostics;  // "Диагностика ПК"
    std::function<void()> open_folder;  // "Папка игры"
    std::function<void()> repair;       // "Проверить файлы"
};

// "Параметры": memory, window size, launch options and GPU mode in cards on a centred column
// that the mouse wheel scrolls from anywhere in the window. It edits the launcher's on-screen
// values in place and saves nothing itself.
class SettingsScreen : public QWidget {
  public:
    SettingsScreen(QWidget* parent, SettingsValues& values, RamFacts facts, const QString& ram_hint,
                   SettingsActions actions);

    // Shows the values again after they changed elsewhere (a reset).
    void show_values();
    // "Авто-RAM" applied to ram_mb and to the slider's look.
    void apply_auto_ram();
    void set_diagnostics_busy(bool busy);
    void set_repair_busy(bool busy);

    QWidget* column() const { return _column; }
    QScrollArea* scroller() const { return _scroll; }
    RamSlider* slider() const { return _slider; }
    QString ram_figure_text() const { return _figure->text(); }
    ToggleSwitch* toggle(const std::string& key) const { return _toggles.at(key); }
    // Under the actions: what "Проверить файлы" (or a play) is doing.
    StatusArea* status_area() const { return _status; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* build_column();
    QWidget* card(QWidget* parent, const QString& title, const QString& hint = {});
    QLineEdit* entry(QWidget* parent, std::string& value, const char* name);
    ToggleSwitch* toggle_row(QWidget* parent, const QString& caption, const std::string& key, bool& flag,
                             std::function<void()> command = {});
    void build_memory(QWidget* body);
    void build_screen(QWidget* body);
    void place_column();
    void show_ram();

    SettingsValues& _values;
    RamFacts _facts;
    QString _ram_hint;
    SettingsActions _actions;
    QScrollArea* _scroll = nullptr;
    QWidget* _stage = nullptr;
    QWidget* _column = nullptr;
    RamSlider* _slider = nullptr;
    QLabel* _figure = nullptr;
    QLineEdit* _width = nullptr;
    QLineEdit* _height = nullptr;
    QComboBox* _gpu = nullptr;
    QPushButton* _diagnostics = nullptr;
    QPushButton* _repair = nullptr;
    StatusArea* _status = nullptr;
    std::map<std::string, ToggleSwitch*> _toggles;
};

}  // namespace quillmar
