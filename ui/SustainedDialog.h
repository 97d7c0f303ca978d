#pragma once

#include "sustained/SustainedRun.h"

#include <QDialog>

#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace Ui {
class SustainedDialog;
}

namespace cpugauge {

// The sustained run in the window: the Whetstone back to back on the first processor the program
// may use, in a worker of its own (SustainedMeasurer) driven off the event loop, each slice
// plotted as it comes, with the peak, the figure sustained, their ratio, the first fall and the
// reasons beneath. Cancel or Escape stops the run at once and keeps what it measured; closing the
// dialog stops it too, and leaves no worker.
class SustainedDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultSeconds = 60;

    // workerProgram: the program the worker runs (CoreWorker.h), this one by default.
    explicit SustainedDialog(QWidget *parent = nullptr, std::filesystem::path workerProgram = {});
    ~SustainedDialog() override;

    void Start(int seconds = kDefaultSeconds);
    // From Start until the dialog has shown how the run ended.
    bool Running() const { return FRunning; }
    // The last run's result, when it ended with one, cancelled or not.
    const std::optional<SustainedResult> &Result() const { return FResult; }
    // A run of seconds asked as at its end: its slices plotted, its figures and reasons beneath.
    void ShowResult(const SustainedResult &result, int seconds);

    void reject() override;

Q_SIGNALS:
    void Finished(); // the run ended: with a result, cancelled, or with an error

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Measure(const std::vector<int> &cpus, int seconds);
    void AddSlice(const SustainedSlice &slice);
    void ShowFigures(const std::vector<SustainedSlice> &slices, bool ended, bool wrongAnswer);
    QString WhereText() const;
    void RunEnded();
    void Cancel();

    std::unique_ptr<Ui::SustainedDialog> ui;
    std::filesystem::path FWorkerProgram;
    QThread *FThread = nullptr;
    bool FRunning = false;
    int FSeconds = kDefaultSeconds;
    std::optional<int> FCpu; // where it runs, as far as the system says
    std::atomic<bool> FCancel{false};
    // Written by the run's thread before it ends, read here after.
    std::optional<SustainedResult> FResult;
    std::exception_ptr FError;
};

} // namespace cpugauge
