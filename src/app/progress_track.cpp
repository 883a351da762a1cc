#include "app/progress_track.h"

#include <QPainter>

#include "ui/widget_kit.h"

namespace quillmar {

ProgressTrack::ProgressTrack(QWidget* parent) : QWidget(parent) {
    setObjectName("update_track");
    setFixedHeight(8);
    advance();
}

std::pair<int, int> ProgressTrack::block_span(int phase, int track_width) {
    const int w = std::max(track_width, BASE_WIDTH);
    const int p = phase % (w + BLOCK);
    const int start = std::max(-BLOCK, p - BLOCK);
    return {start, std::min(w, start + BLOCK)};
}

void ProgressTrack::advance() {
    _block = block_span(_phase, width());
    _phase += STEP;
    update();
}

void ProgressTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui::color("#10181f"));
    painter.fillRect(QRect(0, 0, BASE_WIDTH, height()), ui::color("#20323a"));
    painter.fillRect(QRect(_block.first, 0, _block.second - _block.first, height()), ui::color(theme::GREEN));
}

}  // namespace quillmar
