#include <QLinearGradient>
#include <QPainterPath>
#include <cmath>

#include "art.h"
#include "scenes.h"

namespace quillmar::assetgen {

namespace {

using namespace palette;

// The ring of the "Q" on a 5 × 5 grid, corners left out so it reads round.
constexpr int RING[][2] = {{1, 0}, {2, 0}, {3, 0}, {0, 1}, {4, 1}, {0, 2},
                           {4, 2}, {0, 3}, {4, 3}, {1, 4}, {2, 4}, {3, 4}};

void tile(QPainter& p, int size) {
    const double margin = std::max(1.0, size * 0.03);
    const QRectF area(margin, margin, size - 2 * margin, size - 2 * margin);
    QLinearGradient fill(0, area.top(), 0, area.bottom());
    fill.setColorAt(0, QColor(0x0f, 0x22, 0x2a));
    fill.setColorAt(1, TOPBAR);
    p.setBrush(fill);
    p.setPen(QPen(LINE, std::max(1.0, size / 64.0)));
    p.drawRoundedRect(area, size * 0.2, size * 0.2);
}

void cube(QPainter& p, QRectF cell, double depth) {
    p.setPen(Qt::NoPen);
    const QRectF front(cell.left(), cell.top() + depth, cell.width() - depth, cell.height() - depth);
    if (depth > 0) {
        p.setBrush(GREEN_LIGHT);
        p.drawPolygon(QPolygonF(
            {front.topLeft(), {front.left() + depth, cell.top()}, cell.topRight(), front.topRight()}));
        p.setBrush(shade(GREEN, 0.6));
        p.drawPolygon(QPolygonF({front.topRight(),
                                 cell.topRight(),
                                 {cell.right(), front.bottom() - depth},
                                 front.bottomRight()}));
    }
    p.setBrush(GREEN);
    p.drawRect(front);
}

// A pen nib laid along the diagonal: round shoulder inside the ring, point outside it, with
// the slit and breather hole that make it a quill rather than an arrow.
void nib(QPainter& p, QPointF from, QPointF tip, double width, double outline) {
    const QPointF axis = tip - from;
    const double length = std::hypot(axis.x(), axis.y());
    const QPointF along = axis / length;
    const QPointF across(-along.y(), along.x());
    const QPointF shoulder = from + along * (length * 0.35);
    QPainterPath path;
    path.moveTo(from + across * (width * 0.32));
    path.quadTo(shoulder + across * (width * 0.62), tip);
    path.quadTo(shoulder - across * (width * 0.62), from - across * (width * 0.32));
    path.quadTo(from - along * (width * 0.35), from + across * (width * 0.32));
    p.setPen(QPen(INK, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(GREEN_LIGHT);
    p.drawPath(path);
    if (width >= 6) {
        const QPointF hole = from + along * (length * 0.42);
        p.setPen(QPen(INK, std::max(1.0, outline * 0.8), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(hole, tip - along * (outline * 0.8));
        p.setPen(Qt::NoPen);
        p.setBrush(INK);
        p.drawEllipse(hole, width * 0.12, width * 0.12);
    }
}

}  // namespace

QImage brand_mark(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    tile(p, size);
    // Whole pixels per cell keep the small icon sizes crisp.
    const double cell = std::max(2.0, std::floor(size * 0.135));
    const double depth = cell >= 8 ? std::round(cell * 0.22) : 0;
    const QPointF origin(std::round((size - 5 * cell) / 2 - cell * 0.25),
                         std::round((size - 5 * cell) / 2 - cell * 0.3));
    for (const auto& rc : RING)
        cube(p, QRectF(origin.x() + rc[0] * cell, origin.y() + rc[1] * cell, cell, cell), depth);
    nib(p, origin + QPointF(2.45 * cell, 2.45 * cell), origin + QPointF(5.55 * cell, 5.55 * cell),
        1.35 * cell, std::max(1.0, cell * 0.14));
    return image;
}

}  // namespace quillmar::assetgen
