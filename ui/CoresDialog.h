#pragma once

#include "cores/CoresResult.h"

#include <QDialog>

#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

class QThread;

namespace Ui {
class CoresDialog;
}

namespace cpugauge {

// Every core in the window: runs the measurement off the event loop with a progress bar and a
// Cancel button, then draws a bar per processor, alone and together, with the efficiency and the
// reasons beneath. Cancel, Escape or closing stops every worker.
class CoresDialog : public QDialog {
    Q_OBJECT
public:
    // workerProgram: the program each worker runs (CoreWorker.h), this one by default.
    explicit CoresDialog(QWidget *parent = nullptr, std::filesystem::path workerProgram = {});
    ~CoresDialog() override;

    void Start(int repeat);
    // From Start until the dialog has shown how the run ended.
    bool Running() const { return FRunning; }
    // The last run's result, when it ended with one.
    const std::optional<CoresResult> &Result() const { return FResult; }

    void reject() override;

Q_SIGNALS:
    void Finished(); // the run ended: with a result, an error or cancelled

private:
    void ShowProgress(int done, int total);
    void RunEnded();
    void Cancel();

    std::unique_ptr<Ui::CoresDialog> ui;
    std::filesystem::path FWorkerProgram;
    QThread *FThread = nullptr;
    bool FRunning = false;
    std::atomic<bool> FCancel{false};
    // Written by the run's thread before it ends, read here after.
    std::optional<CoresResult> FResult;
    std::exception_ptr FError;
};

} // namespace cpugauge
