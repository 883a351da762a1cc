#pragma once

#include <QWidget>
#include <functional>

#include "settings/ram_slider_model.h"

namespace quillmar {

// The memory slider's drawing area: track, filled part and knob at the value the settings
// show. Press and drag set ram_mb through the model (ignored while "Авто-RAM" locks it);
// `changed` then lets the owner redraw the figure.
class RamSlider : public QWidget {
  public:
    RamSlider(QWidget* parent, SettingsValues& values, RamFacts facts, std::function<void()> changed);

    // The locked look while automatic, the free one otherwise; then a redraw.
    void refresh();
    bool dragging() const { return _drag; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A slider's keys: the arrows one 512 МБ step, Page Up/Down four, Home and End the ends.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void pick(double x);

    SettingsValues& _values;
    RamFacts _facts;
    std::function<void()> _changed;
    bool _drag = false;
};

}  // namespace quillmar
