#include <QLinearGradient>
#include <QPainter>

#include "art.h"
#include "scenes.h"

namespace quillmar::assetgen {

using namespace palette;

// The dusk valley seen through a tall window, the sky fading into the launcher's background at
// the foot so the page's text side meets it without a seam, and the brand mark in the sky.
QImage installer_panel(int w, int h, std::uint64_t seed) {
    QImage image = dusk_valley(h * 16 / 10, h, seed).copy((h * 16 / 10 - w) / 2, 0, w, h);
    image = image.convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fade(0, h * 0.55, 0, h);
    fade.setColorAt(0, QColor(BG.red(), BG.green(), BG.blue(), 0));
    fade.setColorAt(1, BG);
    p.fillRect(image.rect(), fade);
    const int mark = w * 2 / 5;
    p.drawImage(QPoint((w - mark) / 2, h / 9), brand_mark(mark));
    p.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace quillmar::assetgen
