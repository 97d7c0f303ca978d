#pragma once

#include "base/FormatSettings.h"
#include "cores/CoresResult.h"

#include <QWidget>

namespace cpugauge {

// Two bars per processor, its KWIPS alone and together, on one scale; painted, no chart library.
// Its accessible description gives the same figures as lines.
class CoresChart : public QWidget {
    Q_OBJECT
public:
    explicit CoresChart(QWidget *parent = nullptr);

    void SetResult(const CoresResult &result, const FormatSettings &settings);
    QSize sizeHint() const override;
    // The bars' colours, from the palette's highlight: alone, and darker for together.
    QColor AloneColour() const;
    QColor TogetherColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Bar {
        QString name;
        double alone = 0, together = 0; // KWIPS; 0 where it has none
    };
    QList<Bar> FBars;
};

} // namespace cpugauge
