#pragma once

#include "RunDialog.h"
#include "sustained/SustainedRun.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class SustainedDialog;
}

namespace cpugauge {

// The sustained run in the window: the Whetstone back to back on the first processor the program
// may use, in a worker of its own (SustainedMeasurer) driven off the event loop, each slice
// plotted as it comes, with the peak, the figure sustained, their ratio, the first fall and the
// reasons beneath. Cancel or Escape stops the run at once and keeps what it measured; closing the
// dialog stops it too, and leaves no worker. Result() is the last run's, cancelled or not.
class SustainedDialog : public RunDialog<SustainedResult> {
    Q_OBJECT
public:
    static constexpr int kDefaultSeconds = 60;

    // workerProgram: the program the worker runs (CoreWorker.h), this one by default.
    explicit SustainedDialog(QWidget *parent = nullptr, std::filesystem::path workerProgram = {});
    ~SustainedDialog() override;

    void Start(int seconds = kDefaultSeconds);
    // A run of seconds asked as at its end: its slices plotted, its figures and reasons beneath.
    void ShowResult(const SustainedResult &result, int seconds);

Q_SIGNALS:
    void Finished(); // the run ended: with a result, cancelled, or with an error

protected:
    void closeEvent(QCloseEvent *event) override;
    void RunEnded() override;

private:
    SustainedResult Measure(const std::vector<int> &cpus, int seconds,
                            const std::atomic<bool> *cancel);
    void AddSlice(const SustainedSlice &slice);
    void ShowFigures(const std::vector<SustainedSlice> &slices, bool ended, bool wrongAnswer);
    QString WhereText() const;

    std::unique_ptr<Ui::SustainedDialog> ui;
    int FSeconds = kDefaultSeconds;
    std::optional<int> FCpu; // where it runs, as far as the system says
};

} // namespace cpugauge
