#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "app/hero_cover.h"

namespace quillmar {

// The gates' full-window background: the hero picture darkened and cropped to cover the
// canvas. The cover is rebuilt only when the size changes.
class HeroCanvas : public QWidget {
  public:
    HeroCanvas(QWidget* parent, HeroCover& cover);

    // Shows the cover for the current size, asking for it to be built if needed (the gate
    // also calls it shortly after it is built, before the first layout settles).
    void paint_hero_cover();

    const QImage& hero_photo() const { return _hero_photo; }
    QSize hero_size() const { return _hero_size; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    HeroCover& _cover;
    QImage _hero_photo;
    QSize _hero_size{0, 0};
    // Until the canvas has been painted once, only a finished cover is taken: a build started
    // before the window's first frame competes with it for the machine.
    bool _painted = false;
    // A cover takes a few hundred milliseconds to build: while the window is being resized the
    // last one is stretched, and the new one is built once the size has settled.
    QTimer _settle;
};

}  // namespace quillmar
