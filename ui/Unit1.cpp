#include "Unit1.h"

#include "Application.h"
#include "DetailsAction.h"
#include "EveryCoreAction.h"
#include "FitToText.h"
#include "NoteMark.h"
#include "ResultMenu.h"
#include "SustainedAction.h"
#include "base/Exception.h"
#include "cpu/CPU32.h"
#include "cpugauge-version.h"
#include "history/AnswerHistory.h"
#include "history/HistoryPath.h"
#include "history/HistoryStore.h"
#include "measure/MeasurementTable.h"
#include "measure/Measurer.h"
#include "speed/CPU.h"
#include "ui_PlusStyleForm.h"
#include "whetstone/Whetston.h"

#include <QKeyEvent>
#include <QMessageBox>

namespace cpugauge {

namespace {
// Where a wider font widens the form, this much stays right of the last text.
constexpr int kRightMargin = 8;

FormatSettings UserFormatSettings()
{
    const auto *application = TApplication::Instance();
    return application ? application->GetFormatSettings() : FormatSettings();
}

// Every box the window shows is captioned as the error handler captions its own.
QString BoxCaption(const QWidget &form)
{
    const auto *application = TApplication::Instance();
    return application ? application->Title() : form.windowTitle();
}
} // namespace

TPlusStyleForm::TPlusStyleForm(QWidget *parent)
    : TPlusForm(parent), ui(std::make_unique<Ui::PlusStyleForm>()),
      FComponents(std::make_unique<TComponent>()), FCPU_Speed(new TCPU_Speed(FComponents.get())),
      FCPU32(new TCPU32(FComponents.get())), FWHETSTONE(new TWHETSTONE(FComponents.get())),
      FMeasurer(std::make_unique<Measurer>(*FCPU32, *FCPU_Speed, *FWHETSTONE)),
      FHistoryFile(DefaultHistoryFile().value_or(std::filesystem::path()))
{
    // The base form has moved it to where both forms are designed; setupUi only resizes.
    ui->setupUi(this);
    ui->UrlLabel1->setText(QStringLiteral(CPUGAUGE_CONTACT));
    ui->UrlLabel1->SetURL(QStringLiteral("mailto:" CPUGAUGE_CONTACT));
    // Labels take the width of their text, as the designed ones did.
    for (auto *label : findChildren<QLabel *>())
        label->adjustSize();
    ui->UrlLabel1->adjustSize();
    FitToText(this, kRightMargin);

    connect(ui->Button1, &QPushButton::clicked, this, Guarded(this, &TPlusStyleForm::Button1Click));
    connect(ui->Button2, &QPushButton::clicked, this, Guarded(this, &TPlusStyleForm::Button2Click));
    connect(ui->Button3, &QPushButton::clicked, this, Guarded(this, &TPlusStyleForm::Button3Click));
    for (auto *button : {ui->Button1, ui->Button2, ui->Button3})
        button->installEventFilter(this);
    // A screen reader reads each result with its button, which the label labels.
    ui->Label1->setBuddy(ui->Button1);
    ui->Label2->setBuddy(ui->Button2);
    ui->Label3->setBuddy(ui->Button3);
    new ResultMenu(ui->Label1, ui->Button1, Measurement::Cpu, FHistoryFile);
    new ResultMenu(ui->Label2, ui->Button2, Measurement::Speed, FHistoryFile);
    new ResultMenu(ui->Label3, ui->Button3, Measurement::Whetstone, FHistoryFile);
    DetailsAction::AddTo(ui->Label1, this);
    EveryCoreAction::AddTo(ui->Label3, this);
    SustainedAction::AddTo(ui->Label3, this);
}

TPlusStyleForm::~TPlusStyleForm() = default;

bool TPlusStyleForm::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    // The second press of a double-click comes as a double-click event.
    if (watched == ui->Button3 &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick))
        TApplication::Guard([this] { Button3MouseDown(); });
    // Qt's push buttons click on Enter only in dialogs; a keyboard click is Space or Enter.
    if (type == QEvent::KeyPress) {
        auto *button = qobject_cast<QPushButton *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
    }
    return TPlusForm::eventFilter(watched, event);
}

void TPlusStyleForm::Button1Click()
{
    ShowResult(ui->Button1, ui->Label1, FMeasurer->Run(Measurement::Cpu, UserFormatSettings()));
}

void TPlusStyleForm::Button2Click()
{
    ShowResult(ui->Button2, ui->Label2, FMeasurer->Run(Measurement::Speed, UserFormatSettings()));
}

void TPlusStyleForm::Button3Click()
{
    MeasurementResult result = FMeasurer->Run(Measurement::Whetstone, UserFormatSettings());
    CheckAnswer(result);
    ShowResult(ui->Button3, ui->Label3, result);
    ui->Button3->setText(QString::fromUtf8(RowOf(Measurement::Whetstone).caption));
}

void TPlusStyleForm::ShowResult(QPushButton *button, QLabel *label, const MeasurementResult &result)
{
    auto &readings = FReadings.at(static_cast<std::size_t>(result.measurement));
    readings.insert(readings.end(), result.samples.begin(), result.samples.end());
    QStringList details;
    for (const std::string &line : DescribeResult(result, readings, UserFormatSettings()))
        details.append(QString::fromStdString(line));
    if (const QString unsaved = SaveToHistory(result); !unsaved.isEmpty()) {
        details.append(unsaved);
        if (!std::exchange(FHistoryWarned, true)) {
            // The figure stands; the box only tells, and waits for nobody.
            auto *box = new QMessageBox(QMessageBox::Warning, BoxCaption(*this), unsaved,
                                        QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->show();
        }
    }

    label->setText(QString::fromStdString(result.text));
    label->adjustSize();
    label->setToolTip(details.join(QLatin1Char('\n')));
    label->setAccessibleDescription(label->toolTip());
    // The focus stays on the button: a screen reader says its new description after the press.
    button->setAccessibleDescription(label->text());
    ShowNotes(button, label, result);
}

void TPlusStyleForm::ShowNotes(QPushButton *button, QLabel *label, const MeasurementResult &result)
{
    QStringList doubts;
    for (const std::string &doubt : result.conditions.Notes())
        doubts << QString::fromStdString(doubt);
    auto &mark = FNoteMarks.at(static_cast<std::size_t>(result.measurement));
    if (!mark && doubts.isEmpty())
        return;
    if (!mark)
        mark = new NoteMark(label, button);
    mark->SetNotes(doubts);
}

QString TPlusStyleForm::SaveToHistory(const MeasurementResult &result)
{
    if (FHistoryFile.empty())
        return tr("History not saved: neither XDG_STATE_HOME nor HOME says where it lies.");
    try {
        HistoryStore(FHistoryFile).Save({StoredRunOf(result, CPUGAUGE_VERSION)});
    } catch (const Exception &error) {
        return tr("History not saved: %1.").arg(QString::fromStdString(error.what()));
    }
    return {};
}

// A wrong answer is no figure: it is kept in the history as such and shown as an error.
void TPlusStyleForm::CheckAnswer(MeasurementResult &result)
{
    if (!FHistoryFile.empty()) {
        try {
            CheckAnswerAgainst(HistoryStore(FHistoryFile).Runs(), result);
        } catch (const Exception &) {
            // A history that cannot be read cannot be kept either: keeping the run says why.
        }
    }
    if (!result.WrongAnswer())
        return;
    SaveToHistory(result);
    throw WrongAnswerError(result);
}

// The run that follows blocks the event loop, so the caption is painted now.
void TPlusStyleForm::Button3MouseDown()
{
    ui->Button3->setText(QStringLiteral("W A I T !"));
    ui->Button3->repaint();
}

} // namespace cpugauge
