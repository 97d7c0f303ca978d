/*
 * Snaps logical coordinates and widths to whole device pixels by scaling by the ratio, rounding
 * and scaling back. E.g. at 1.5, Width(1) is 2 / 1.5 ≈ 1.33 and Edge(10.2) is 15 / 1.5 = 10.
 */
#include "DevicePixels.h"

#include <QtMath>

#include <algorithm>

namespace cpugauge {

qreal DevicePixels::Width(qreal logical) const
{
    return std::max<qreal>(1, qRound(logical * FRatio)) / FRatio;
}

qreal DevicePixels::Edge(qreal at) const
{
    return qRound(at * FRatio) / FRatio;
}

QRectF DevicePixels::Frame(const QRectF &outer, qreal width) const
{
    const QRectF edges(QPointF(Edge(outer.left()), Edge(outer.top())),
                       QPointF(Edge(outer.right()), Edge(outer.bottom())));
    return edges.adjusted(width / 2, width / 2, -width / 2, -width / 2);
}

} // namespace cpugauge
