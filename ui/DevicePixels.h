#pragma once

#include <QRectF>

namespace cpugauge {

// Lines and frames laid on whole pixels of the screen, so that they are drawn sharp and whole at
// 1x, 1.5x and 2x alike: a 1-pixel line at 1.5x would otherwise straddle pixels, and a frame
// drawn on the widget's own edges loses half its pen outside.
class DevicePixels {
public:
    explicit DevicePixels(qreal ratio) : FRatio(ratio > 0 ? ratio : 1) {}

    // A width of whole screen pixels, the nearest to logical pixels and at least one.
    qreal Width(qreal logical) const;
    // The screen pixels' edge nearest at.
    qreal Edge(qreal at) const;
    // Where to centre a line width wide (Width) so that it covers whole pixels from the edge
    // nearest at onwards.
    qreal Line(qreal at, qreal width) const { return Edge(at) + width / 2; }
    // The rectangle to stroke with a pen width wide (Width) so that the stroke covers whole
    // pixels just inside outer.
    QRectF Frame(const QRectF &outer, qreal width) const;

private:
    qreal FRatio;
};

} // namespace cpugauge
