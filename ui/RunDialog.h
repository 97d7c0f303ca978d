#pragma once

#include "cores/Affinity.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>

namespace cpugauge {

// A dialog around one measurement run at a time, made off the event loop in a thread of its own
// with the program its workers run (CoreWorker.h). While the run lasts the dialog's one button is
// Cancel, which Escape presses too: it stops the run and leaves the dialog open; after, Close. No
// run outlives the dialog. The thread writes the result and the error here, in the class that
// waits for it, so nothing it writes is gone before it ends. No Q_OBJECT, being a template: each
// dialog declares its own signals.
template <class TResult> class RunDialog : public QDialog {
public:
    ~RunDialog() override
    {
        if (FThread) {
            FCancel = true;
            FThread->wait();
        }
    }

    // From the run's start until the dialog has shown how it ended.
    bool Running() const { return FRunning; }
    // The last run's result, when it ended with one.
    const std::optional<TResult> &Result() const { return FResult; }

    void reject() override
    {
        if (!Running()) {
            QDialog::reject();
            return;
        }
        Cancel();
    }

protected:
    // Runs in the run's thread, with the flag that cancels it.
    using Job = std::function<TResult(const std::atomic<bool> *cancel)>;

    // workerProgram: this program when empty.
    RunDialog(QWidget *parent, std::filesystem::path workerProgram)
        : QDialog(parent),
          FWorkerProgram(workerProgram.empty() ? SelfExecutable() : std::move(workerProgram))
    {}

    // Once the dialog is set up: its buttons, and the label that tells how the run goes.
    void SetControls(QDialogButtonBox *buttons, QLabel *status)
    {
        FButtons = buttons;
        FStatus = status;
        connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    const std::filesystem::path &WorkerProgram() const { return FWorkerProgram; }

    // Not while Running(). RunEnded follows, in the event loop.
    void StartRun(Job job)
    {
        FCancel = false;
        FRunning = true;
        FResult.reset();
        FError = nullptr;
        FButtons->setStandardButtons(QDialogButtonBox::Cancel);
        FButtons->button(QDialogButtonBox::Cancel)->setFocus();
        delete FThread;
        FThread = QThread::create([this, job = std::move(job)] {
            // No exception may leave this thread: it is handed to the dialog instead.
            try {
                FResult = job(&FCancel);
            } catch (...) {
                FError = std::current_exception();
            }
        });
        FThread->setParent(this);
        connect(FThread, &QThread::finished, this, &RunDialog::ended);
        FThread->start();
    }

    // Stops the run at once and waits for its thread to end, then ends it as it would have.
    void StopRun()
    {
        if (!Running())
            return;
        disconnect(FThread, &QThread::finished, this, &RunDialog::ended);
        FCancel = true;
        FThread->wait();
        ended();
    }

    // Shows how the run ended: with Result(), or with what it threw in Error().
    virtual void RunEnded() = 0;
    std::exception_ptr Error() const { return FError; }

private:
    void Cancel()
    {
        FCancel = true;
        FStatus->setText(QStringLiteral("Cancelling…"));
        if (auto *button = FButtons->button(QDialogButtonBox::Cancel))
            button->setEnabled(false);
    }

    void ended()
    {
        FRunning = false;
        FButtons->setStandardButtons(QDialogButtonBox::Close);
        FButtons->button(QDialogButtonBox::Close)->setFocus();
        RunEnded();
    }

    std::filesystem::path FWorkerProgram;
    QDialogButtonBox *FButtons = nullptr;
    QLabel *FStatus = nullptr;
    QThread *FThread = nullptr;
    bool FRunning = false;
    std::atomic<bool> FCancel{false};
    // Written by the run's thread before it ends, read here after.
    std::optional<TResult> FResult;
    std::exception_ptr FError;
};

} // namespace cpugauge
