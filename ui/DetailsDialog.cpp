/*
 * Fills the details dialog from ProcessorDetails. Helpers turn each optional value into text in
 * the user's number format, with "not known" where a value is missing. The constructor sets each
 * field, widens it to its text and gives it the window's background. Fields reads the form layout
 * back row by row as label and text pairs.
 */
#include "DetailsDialog.h"

#include "base/Format.h"
#include "ui_DetailsDialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace cpugauge {

namespace {

// Binary units: KiB and MiB are powers of 1024.
constexpr double kKiB = 1024;
constexpr double kMiB = 1024 * kKiB;

QString notKnown()
{
    return QStringLiteral("not known");
}

// Counts, sizes and cache instances all go through FormatFloat with the same pattern and the
// user's settings.
QString number(double value, const FormatSettings &settings)
{
    return QString::fromStdString(FormatFloat("#,##0.##", value, settings));
}

QString countText(const std::optional<int> &count, const FormatSettings &settings)
{
    return count ? number(*count, settings) : notKnown();
}

// A mebibyte or more is shown in MiB, less in KiB: 1,048,576 bytes gives 1 MiB, 1,047,552 gives
// 1023 KiB.
QString sizeText(std::uint64_t bytes, const FormatSettings &settings)
{
    const auto value = static_cast<double>(bytes);
    return value >= kMiB ? number(value / kMiB, settings) + QStringLiteral(" MiB")
                         : number(value / kKiB, settings) + QStringLiteral(" KiB");
}

// "3 MiB" for one, "2 × 32 KiB" for several alike, "2.25 MiB in 2 caches" for several unlike.
QString cacheText(const std::optional<CacheDetails> &cache, const FormatSettings &settings)
{
    if (!cache)
        return notKnown();
    // Without one size each, the caches differ, so only their total and count are given.
    if (!cache->bytesEach)
        return QStringLiteral("%1 in %2 caches")
            .arg(sizeText(cache->totalBytes, settings), number(cache->instances, settings));
    if (cache->instances == 1)
        return sizeText(*cache->bytesEach, settings);
    return QStringLiteral("%1 × %2").arg(number(cache->instances, settings),
                                         sizeText(*cache->bytesEach, settings));
}

QString clockText(const std::optional<double> &mhz, const FormatSettings &settings)
{
    return mhz ? QString::fromStdString(FormatFloat("#,##0", *mhz, settings)) +
                     QStringLiteral(" MHz")
               : notKnown();
}

QString clocksText(const std::optional<ClockRange> &clocks, const FormatSettings &settings)
{
    if (!clocks)
        return notKnown();
    // Low and high are compared as formatted whole MHz, so two readings that round to the same
    // figure show as one clock rather than a range.
    if (FormatFloat("#,##0", clocks->lowMHz, settings) ==
        FormatFloat("#,##0", clocks->highMHz, settings))
        return clockText(clocks->highMHz, settings);
    // Only the high end carries the unit, as "2,000 to 3,000 MHz".
    return QStringLiteral("%1 to %2")
        .arg(QString::fromStdString(FormatFloat("#,##0", clocks->lowMHz, settings)),
             clockText(clocks->highMHz, settings));
}

// Wide enough for its whole text, so that none is cut off: a line edit's width hint is
// seventeen x's and its frame.
void fitToText(QLineEdit *field)
{
    const QFontMetrics metrics = field->fontMetrics();
    // The frame is what the size hint adds beyond seventeen x's; the text's advance plus the frame
    // gives a width that shows the whole text.
    const int frame = field->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    field->setMinimumWidth(metrics.horizontalAdvance(field->text()) + frame);
    // Cursor at the start, so a field still too narrow shows the beginning of its text.
    field->setCursorPosition(0);
}

} // namespace

DetailsDialog::DetailsDialog(const ProcessorDetails &details, const FormatSettings &settings,
                             QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::DetailsDialog>())
{
    ui->setupUi(this);
    connect(ui->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Maps an absent string to not known, as the other helpers do.
    const auto text = [](const std::optional<std::string> &value) {
        return value ? QString::fromStdString(*value) : notKnown();
    };
    const std::pair<QLineEdit *, QString> fields[] = {
        {ui->Vendor, text(details.vendor)},
        {ui->Model, text(details.model)},
        {ui->Cores, countText(details.cores, settings)},
        {ui->Threads, countText(details.threads, settings)},
        {ui->Packages, countText(details.packages, settings)},
        {ui->L1Data, cacheText(details.l1Data, settings)},
        {ui->L1Instruction, cacheText(details.l1Instruction, settings)},
        {ui->L2, cacheText(details.l2, settings)},
        {ui->L3, cacheText(details.l3, settings)},
        {ui->MaxClock, clockText(details.maxMHz, settings)},
        {ui->Clock, clocksText(details.currentMHz, settings)},
    };
    for (const auto &[field, value] : fields) {
        field->setText(value);
        fitToText(field);
        // Read as text on the dialog, but selectable and reached by Tab, which selects it all.
        QPalette palette = field->palette();
        // Base takes the window's brush so the field's background matches the dialog's.
        palette.setBrush(QPalette::Base, palette.window());
        field->setPalette(palette);
    }
    ui->Vendor->setFocus();
}

DetailsDialog::~DetailsDialog() = default;

QList<std::pair<QString, QString>> DetailsDialog::Fields() const
{
    QList<std::pair<QString, QString>> fields;
    // Rows whose label is not a QLabel or whose field is not a QLineEdit are left out.
    for (int row = 0; row < ui->Fields->rowCount(); ++row) {
        auto *label =
            qobject_cast<QLabel *>(ui->Fields->itemAt(row, QFormLayout::LabelRole)->widget());
        auto *field =
            qobject_cast<QLineEdit *>(ui->Fields->itemAt(row, QFormLayout::FieldRole)->widget());
        if (label && field)
            fields.append({label->text(), field->text()});
    }
    return fields;
}

} // namespace cpugauge
