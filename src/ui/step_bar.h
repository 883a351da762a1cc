#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>

namespace quillmar {

// The thin bar under the play screen's status line: how far a long step is, or, while its
// total isn't known, a block that keeps moving.
class StepBar : public QWidget {
  public:
    static constexpr int HEIGHT = 4;

    explicit StepBar(QWidget* parent);

    // A share of 0..1, or nothing while the total isn't known.
    void set_fraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return _fraction; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void sync_animation();

    std::optional<double> _fraction;
    int _phase = 0;
    QTimer _animation;
};

}  // namespace quillmar
