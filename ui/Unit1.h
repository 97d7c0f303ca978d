#pragma once

#include "Plus.h"
#include "measure/Measurement.h"

#include <array>
#include <filesystem>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace Ui {
class PlusStyleForm;
}

namespace cpugauge {

class NoteMark;
class Measurer;
class TComponent;
class TCPU_Speed;
class TCPU32;
class TWHETSTONE;

// The main window: three buttons, each asking one measuring component (CPU32, CPU_Speed,
// WHETSTONE) for its result and showing it in the label beside it; then three notes and the
// contact link. Errors from the components go to the application's error handler, leaving the
// captions as they were.
class TPlusStyleForm : public TPlusForm {
    Q_OBJECT
public:
    explicit TPlusStyleForm(QWidget *parent = nullptr);
    ~TPlusStyleForm() override;

    TCPU_Speed &CPU_Speed() const { return *FCPU_Speed; }
    TCPU32 &CPU32() const { return *FCPU32; }
    TWHETSTONE &WHETSTONE() const { return *FWHETSTONE; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button3MouseDown();
    // Shows a result in the label beside its button: the figure as the text, how it was taken in
    // the tooltip and the accessible description, a mark beside it while it is doubtful; and
    // keeps it in the history.
    void ShowResult(QPushButton *button, QLabel *label, const MeasurementResult &result);
    void ShowNotes(QPushButton *button, QLabel *label, const MeasurementResult &result);
    // Empty when kept; otherwise what happened, for the user.
    QString SaveToHistory(const MeasurementResult &result);
    // Holds the Whetstone's answer to the history's; throws the error a wrong answer is.
    void CheckAnswer(MeasurementResult &result);

    std::unique_ptr<Ui::PlusStyleForm> ui;
    // Owns the three components, as the form owns its parts.
    std::unique_ptr<TComponent> FComponents;
    TCPU_Speed *FCPU_Speed;
    TCPU32 *FCPU32;
    TWHETSTONE *FWHETSTONE;
    std::unique_ptr<Measurer> FMeasurer;
    // Every reading of this session, per measurement, for their median and spread.
    std::array<std::vector<double>, 3> FReadings;
    // Per measurement, made with the first doubtful figure, so the form is as designed until then.
    std::array<NoteMark *, 3> FNoteMarks{};
    std::filesystem::path FHistoryFile; // empty when the system does not say where
    bool FHistoryWarned = false;        // a failed save is shown in a box once a session
};

} // namespace cpugauge
