#pragma once

#include <QWidget>

namespace quillmar {

// The start-up gate's track: a 92-pixel GREEN block that crosses an 8-pixel bar, 8 pixels
// per frame, and enters again from the left.
class ProgressTrack : public QWidget {
  public:
    static constexpr int BLOCK = 92;
    static constexpr int BASE_WIDTH = 366;
    static constexpr int STEP = 8;
    static constexpr int FRAME_MS = 35;

    explicit ProgressTrack(QWidget* parent);

    // One frame: moves the block on by one step.
    void advance();

    // The block's horizontal extent for a phase and track width (pure, for the frame math).
    static std::pair<int, int> block_span(int phase, int track_width);

    int phase() const { return _phase; }
    std::pair<int, int> block() const { return _block; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int _phase = 0;
    std::pair<int, int> _block{0, 0};
};

}  // namespace quillmar
