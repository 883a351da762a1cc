#include "settings/ui/settings_screen.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "settings/settings_layout.h"
#include "settings/settings_schema.h"
#include "ui/widget_kit.h"

namespace quillmar {

namespace {

constexpr int HINT_WRAP_PX = 640;
// One wheel unit is a tenth of the visible height, as a canvas scrolls by default.
constexpr int UNITS_PER_PAGE = 10;

// A filled panel. The colour goes through the palette, not a style sheet, so that it stays
// on this widget instead of cascading into everything inside.
QWidget* plain(QWidget* parent, std::string_view background = theme::BG) {
    auto* widget = new QWidget(parent);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ui::color(background));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    return widget;
}

QHBoxLayout* row_layout(QWidget* owner, int gap) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    return layout;
}

ui::ButtonOptions field_button(int pad_x, int pad_y) {
    return {.background = theme::FIELD, .foreground = theme::TEXT, .pad_x = pad_x, .pad_y = pad_y};
}

}  // namespace

SettingsScreen::SettingsScreen(QWidget* parent, SettingsValues& values, RamFacts facts,
                               const QString& ram_hint, SettingsActions actions)
    : QWidget(parent), _values(values), _facts(facts), _ram_hint(ram_hint), _actions(std::move(actions)) {
    setObjectName("settings_screen");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setAccessibleName("Параметры");
    // The column's own fields take the focus; the area itself would show no ring.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    _scroll->setStyleSheet(QString("QScrollArea { background: %1; }").arg(ui::text(theme::BG)));
    _stage = plain(_scroll);
    _stage->installEventFilter(this);
    _column = build_column();
    _column->installEventFilter(this);
    _scroll->setWidget(_stage);
    layout->addWidget(_scroll);
    // The wheel scrolls the column from anywhere in the window while the screen exists.
    qApp->installEventFilter(this);
    apply_auto_ram();
}

QWidget* SettingsScreen::build_column() {
    QWidget* column = plain(_stage);
    column->setObjectName("settings_column");
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(40, 28, 40, 28);
    layout->setSpacing(0);

    layout->addWidget(ui::label(
        column, "ПАРАМЕТРЫ",
        {.background = theme::BG, .foreground = theme::GREEN_LIGHT, .font = ui::body_font(9, true)}));
    layout->addSpacing(6);
    layout->addWidget(
        ui::label(column, "Игра и железо", {.background = theme::BG, .font = ui::display_font(26)}));
    layout->addSpacing(6);
    layout->addWidget(
        ui::label(column, "Настрой под свой ПК и сохрани перед запуском.",
                  {.background = theme::BG, .foreground = theme::MUTED, .font = ui::body_font(10)}));
    layout->addSpacing(20);

    build_memory(card(column, "Память",
                      "Сколько RAM отдать Java (-Xmx). Мин / комфорт / ульт — быстрый выбор под ПК."));
    build_screen(card(column, "Экран"));

    QWidget* launch = card(column, "Запуск");
    toggle_row(launch, "Полный экран", "fullscreen", _values.fullscreen);
    toggle_row(launch, "Сразу подключаться к серверу", "auto_connect", _values.auto_connect);
    toggle_row(launch, "Автообновление сборки", "auto_update", _values.auto_update);
    toggle_row(launch, "Скрывать лаунчер после «Играть»", "hide_on_play", _values.hide_on_play);

    QWidget* gpu = card(column, "Видеокарта", "Какой GPU использовать на Windows");
    _gpu = ui::combo_box(gpu);
    _gpu->setObjectName("gpu_mode");
    _gpu->setAccessibleName("Видеокарта");
    _gpu->setAccessibleDescription("Какой GPU использовать на Windows");
    for (auto mode : GPU_MODES)
        _gpu->addItem(ui::text(mode));
    _gpu->setFixedHeight(_gpu->sizeHint().height() + 2);
    QObject::connect(_gpu, &QComboBox::currentIndexChanged, _gpu, [this](int index) {
        if (index >= 0)
            _values.gpu_preference = _gpu->itemText(index).toStdString();
    });
    gpu->layout()->addWidget(_gpu);

    QWidget* actions = plain(column);
    auto* row = row_layout(actions, 8);
    row->setContentsMargins(0, 10, 0, 16);
    row->addWidget(
        ui::button(actions, "Сохранить", _actions.save, {.amber = true, .pad_x = 24, .pad_y = 13}));
    row->addWidget(ui::button(actions, "Сброс", _actions.reset, field_button(18, 13)));
    row->addWidget(ui::button(actions, "Папка игры", _actions.open_folder, field_button(18, 13)));
    _repair = ui::button(actions, "Проверить файлы", _actions.repair, field_button(18, 13));
    _repair->setObjectName("repair_button");
    row->addWidget(_repair);
    row->addStretch(1);
    layout->addWidget(actions);
    _status = new StatusArea(column);
    layout->addWidget(_status);
    layout->addStretch(1);
    show_values();
    return column;
}

QWidget* SettingsScreen::card(QWidget* parent, const QString& title, const QString& hint) {
    // A green frame with the card laid over all but its leftmost 3 px: the card's accent bar.
    QWidget* outer = plain(parent, theme::GREEN);
    auto* outer_layout = new QVBoxLayout(outer);
    outer_layout->setContentsMargins(3, 0, 0, 0);
    auto* inner = new QFrame(outer);
    inner->setObjectName("settings_card");
    inner->setStyleSheet(QString("#settings_card { background: %1; border: 1px solid %2; }")
                             .arg(ui::text(theme::PANEL), ui::text(theme::LINE)));
    outer_layout->addWidget(inner);
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(0);
    layout->addWidget(ui::label(inner, title, {.font = ui::display_font(13)}));
    if (!hint.isEmpty()) {
        layout->addSpacing(4);
        QLabel* hint_label = ui::label(inner, hint, {.foreground = theme::MUTED, .font = ui::body_font(9)});
        hint_label->setWordWrap(true);
        layout->addWidget(hint_label);
    }
    layout->addSpacing(14);
    auto* body = new QWidget(inner);
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);
    layout->addWidget(body);
    parent->layout()->addWidget(outer);
    static_cast<QBoxLayout*>(parent->layout())->addSpacing(14);
    return body;
}

QLineEdit* SettingsScreen::entry(QWidget* parent, std::string& value, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setFont(ui::body_font(11, true));
    // Filters nothing: the values are checked when they are saved.
    field->setStyleSheet(
        QString("QLineEdit { background: %1; color: %2; border: 1px solid %3; padding: 4px 6px;"
                " selection-background-color: %4; }"
                "QLineEdit:focus { border-color: %5; }")
            .arg(ui::text(theme::FIELD), ui::text(theme::TEXT), ui::text(theme::LINE),
                 ui::text(theme::ACCENT_DEEP), ui::text(theme::GREEN)));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, ui::color(theme::TEXT));
    field->setPalette(palette);
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [&value](const QString& text) { value = text.toStdString(); });
    return field;
}

ToggleSwitch* SettingsScreen::toggle_row(QWidget* parent, const QString& caption, const std::string& key,
                                         bool& flag, std::function<void()> command) {
    auto* row = new ToggleSwitch(parent, caption, flag, [&flag, command = std::move(command)](bool on) {
        flag = on;
        if (command)
            command();
    });
    row->setObjectName(QString::fromStdString("toggle_" + key));
    parent->layout()->addWidget(row);
    _toggles[key] = row;
    return row;
}

void SettingsScreen::build_memory(QWidget* body) {
    auto* layout = static_cast<QVBoxLayout*>(body->layout());
    QWidget* top = new QWidget(body);
    auto* top_row = row_layout(top, 8);
    top_row->addWidget(ui::label(top, "Оперативная память (-Xmx)",
                                 {.foreground = theme::MUTED, .font = ui::body_font(8, true)}));
    top_row->addStretch(1);
    _figure = ui::label(top, "", {.foreground = theme::GREEN_LIGHT, .font = ui::display_font(11)});
    _figure->setObjectName("ram_figure");
    top_row->addWidget(_figure);
    layout->addWidget(top);
    layout->addSpacing(6);

    _slider = new RamSlider(body, _values, _facts, [this] { show_ram(); });
    layout->addWidget(_slider);
    layout->addSpacing(6);

    QWidget* marks = new QWidget(body);
    auto* marks_row = row_layout(marks, 0);
    marks_row->addWidget(ui::label(marks, "4 ГБ", {.foreground = theme::MUTED, .font = ui::body_font(8)}));
    marks_row->addStretch(1);
    marks_row->addWidget(ui::label(marks, "12 ГБ", {.foreground = theme::MUTED, .font = ui::body_font(8)}));
    layout->addWidget(marks);
    layout->addSpacing(10);

    QWidget* profiles = new QWidget(body);
    auto* profile_row = row_layout(profiles, 8);
    const std::pair<const char*, std::int64_t> choices[] = {
        {"Мин · 4 ГБ", RAM_PROFILE_MIN_MB},
        {"Комфорт · 6 ГБ", RAM_PROFILE_COMFORT_MB},
        {"Ульт · 8 ГБ", RAM_PROFILE_ULT_MB},
    };
    for (const auto& choice : choices) {
        const std::int64_t megabytes = choice.second;
        profile_row->addWidget(ui::button(
            profiles, choice.first,
            [this, megabytes] {
                apply_ram_profile(_values, megabytes, _facts);
                _toggles.at("ram_auto")->set_on(false);
                apply_auto_ram();
            },
            field_button(12, 7)));
    }
    profile_row->addStretch(1);
    layout->addWidget(profiles);
    layout->addSpacing(8);

    QLabel* hint = ui::label(body, _ram_hint, {.foreground = theme::MUTED, .font = ui::body_font(8)});
    hint->setObjectName("ram_hint");
    hint->setWordWrap(true);
    hint->setMaximumWidth(HINT_WRAP_PX);
    layout->addWidget(hint);

    toggle_row(body, "Авто-RAM — подобрать под объём ПК (рекомендуется)", "ram_auto", _values.ram_auto,
               [this] { apply_auto_ram(); });

    layout->addSpacing(12);
    QWidget* tools = new QWidget(body);
    auto* tools_row = row_layout(tools, 8);
    _diagnostics = ui::button(tools, "Диагностика ПК", _actions.diagnostics, field_button(14, 8));
    _diagnostics->setObjectName("diagnostics_button");
    tools_row->addWidget(_diagnostics);
    tools_row->addStretch(1);
    layout->addWidget(tools);
}

void SettingsScreen::build_screen(QWidget* body) {
    auto* layout = static_cast<QVBoxLayout*>(body->layout());
    QWidget* sizes = new QWidget(body);
    auto* grid = new QGridLayout(sizes);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(5);
    const ui::LabelOptions caption = {.foreground = theme::MUTED, .font = ui::body_font(9, true)};
    grid->addWidget(ui::label(sizes, "Ширина", caption), 0, 0);
    grid->addWidget(ui::label(sizes, "Высота", caption), 0, 1);
    _width = entry(sizes, _values.width, "width_entry");
    _height = entry(sizes, _values.height, "height_entry");
    _width->setAccessibleName("Ширина окна игры");
    _height->setAccessibleName("Высота окна игры");
    grid->addWidget(_width, 1, 0);
    grid->addWidget(_height, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(sizes);

    for (int row = 0; row < 2; ++row) {
        layout->addSpacing(row == 0 ? 12 : 8);
        QWidget* presets = new QWidget(body);
        auto* preset_row = row_layout(presets, 8);
        for (const ResolutionPreset& preset : RESOLUTION_PRESETS) {
            if (preset.row != row)
                continue;
            preset_row->addWidget(ui::button(
                presets, ui::text(preset.caption),
                [this, &preset] {
                    apply_resolution(_values, preset);
                    show_values();
                },
                field_button(12, 7)));
        }
        preset_row->addStretch(1);
        layout->addWidget(presets);
    }
}

void SettingsScreen::show_values() {
    if (_width->text().toStdString() != _values.width)
        _width->setText(QString::fromStdString(_values.width));
    if (_height->text().toStdString() != _values.height)
        _height->setText(QString::fromStdString(_values.height));
    const bool* flags[] = {&_values.ram_auto, &_values.fullscreen, &_values.auto_connect,
                           &_values.auto_update, &_values.hide_on_play};
    const char* keys[] = {"ram_auto", "fullscreen", "auto_connect", "auto_update", "hide_on_play"};
    for (size_t i = 0; i < std::size(keys); ++i)
        if (auto it = _toggles.find(keys[i]); it != _toggles.end())
            it->second->set_on(*flags[i]);
    // A saved text that isn't one of the modes shows the first, as the state file is repaired.
    const int index = _gpu->findText(QString::fromStdString(_values.gpu_preference));
    _gpu->blockSignals(true);
    _gpu->setCurrentIndex(std::max(index, 0));
    _gpu->blockSignals(false);
    show_ram();
}

void SettingsScreen::apply_auto_ram() {
    toggle_auto_ram(_values, _facts);
    _slider->refresh();
    show_ram();
}

void SettingsScreen::show_ram() {
    if (!_slider || !_figure)
        return;
    _slider->update();
    _figure->setText(QString::fromStdString(ram_figure(ram_slider_value(_values, _facts), _values.ram_auto)));
}

void SettingsScreen::set_diagnostics_busy(bool busy) {
    _diagnostics->setEnabled(!busy);
    _diagnostics->setText(busy ? "Собираем данные…" : "Диагностика ПК");
}

void SettingsScreen::set_repair_busy(bool busy) {
    _repair->setEnabled(!busy);
    _repair->setText(busy ? "Проверяем…" : "Проверить файлы");
}

void SettingsScreen::place_column() {
    const ColumnPlacement placement = settings_column(_stage->width());
    const int height = _column->hasHeightForWidth() ? _column->heightForWidth(placement.width)
                                                    : _column->sizeHint().height();
    _column->setGeometry(placement.x, 0, placement.width, height);
    _stage->setMinimumHeight(height);
}

bool SettingsScreen::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == _stage && event->type() == QEvent::Resize) ||
        (watched == _column && event->type() == QEvent::LayoutRequest)) {
        place_column();
        return false;
    }
    if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window()) {
        const int units = wheel_scroll_units(static_cast<QWheelEvent*>(event)->angleDelta().y());
        const int unit = std::max(1, _scroll->viewport()->height() / UNITS_PER_PAGE);
        QScrollBar* bar = _scroll->verticalScrollBar();
        bar->setValue(bar->value() + units * unit);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillmar
