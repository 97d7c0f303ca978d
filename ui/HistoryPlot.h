#pragma once

#include "history/StoredRun.h"

#include <QWidget>

#include <vector>

namespace cpugauge {

// The runs of one measurement over time, drawn with QPainter: clean runs filled, doubtful ones
// hollow, the median of the latest machine's clean runs as a line and their quartiles as a band.
// It takes the keyboard focus, and names and describes itself to a screen reader.
class HistoryPlot : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPlot(QWidget *parent = nullptr);

    void SetRuns(std::vector<StoredRun> runs);
    const std::vector<StoredRun> &Runs() const { return FRuns; }

    QSize sizeHint() const override { return {520, 240}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<StoredRun> FRuns; // of one measurement, oldest first
};

} // namespace cpugauge
