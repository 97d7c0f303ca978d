#pragma once

#include "RunDialog.h"
#include "cores/CoresResult.h"

#include <filesystem>
#include <memory>

namespace Ui {
class CoresDialog;
}

namespace cpugauge {

// Every core in the window: runs the measurement off the event loop with a progress bar and a
// Cancel button, then draws a bar per processor, alone and together, with the efficiency and the
// reasons beneath. Cancel, Escape or closing stops every worker.
class CoresDialog : public RunDialog<CoresResult> {
    Q_OBJECT
public:
    // workerProgram: the program each worker runs (CoreWorker.h), this one by default.
    explicit CoresDialog(QWidget *parent = nullptr, std::filesystem::path workerProgram = {});
    ~CoresDialog() override;

    void Start(int repeat);

Q_SIGNALS:
    void Finished(); // the run ended: with a result, an error or cancelled

protected:
    void RunEnded() override;

private:
    void ShowProgress(int done, int total);

    std::unique_ptr<Ui::CoresDialog> ui;
};

} // namespace cpugauge
