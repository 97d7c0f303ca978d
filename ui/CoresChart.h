#pragma once

#include "CoresChartLayout.h"
#include "base/FormatSettings.h"
#include "cores/CoresResult.h"
#include "plot/PlotAxis.h"

#include <QWidget>

namespace cpugauge {

// Two bars per processor, its KWIPS alone and together, on one scale with round ticks from zero;
// each bar's figure written beside it. Painted, no chart library; the bars take the height the
// dialog gives. Its accessible description gives the same figures as lines.
class CoresChart : public QWidget {
    Q_OBJECT
public:
    explicit CoresChart(QWidget *parent = nullptr);

    void SetResult(const CoresResult &result, const FormatSettings &settings);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The bars' colours, from the palette's highlight: alone, and darker for together.
    QColor AloneColour() const;
    QColor TogetherColour() const;
    // Where everything stands at the widget's present size, font and screen: what it draws.
    CoresChartLayout Layout() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    using Bar = CoresChartLayout::Bar;
    QList<Bar> FBars;
    PlotAxis FScale;
};

} // namespace cpugauge
