/*
 * Shows the per-seed results of a list run in a read-only table and copies them as text. The
 * constructor turns the summaries into cell strings once and keeps no reference to them. Text
 * later reads the headings and cells back from the table, so the copy has the same wording and
 * column order as the screen. The button and the keyboard shortcut both end in Copy.
 */
#include "app/SeedSummaryDlg.h"

#include "controls/ClipboardText.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The order here must match the heading labels and the cells array in the constructor, which are
// filled by position. kColumnCount has to stay last, since it sizes both the table and the array.
enum EColumn { kSeed, kKeywords, kNew, kLookups, kFailed, kRefused, kTime, kEnded, kColumnCount };

// "1:05", or "1:02:05" from an hour on.
QString DurationText(qint64 ms)
{
    // Negative times count as zero, and adding 500 rounds to the nearest second: 64,500 ms becomes
    // 65 s, shown as "1:05".
    const qint64 seconds = (std::max<qint64>(0, ms) + 500) / 1000;
    const auto twoDigits = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // The form is chosen after rounding, so 3,599,500 ms is 3600 s and reads "1:00:00", not
    // "60:00".
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(twoDigits(seconds % 60));
    // For 3725 s this gives 1 hour, 62 % 60 = 2 minutes and 5 seconds, so "1:02:05".
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
}

QString EndedText(const SSeedSummary& summary)
{
    // A seed none of whose lookups came back is named as such: the list went on without it.
    return summary.FailedEntirely() ? QStringLiteral("failed") : RunStatusText(summary.status);
}
}

CSeedSummaryDlg::CSeedSummaryDlg(const std::vector<SSeedSummary>& summaries, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Seed List Summary"));
    m_table = new QTableWidget(int(summaries.size()), kColumnCount, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Seed"), QStringLiteral("Keywords"), QStringLiteral("New"),
                                        QStringLiteral("Lookups"), QStringLiteral("Failed"), QStringLiteral("Refused"),
                                        QStringLiteral("Time"), QStringLiteral("Ended")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->verticalHeader()->hide();
    int row = 0;
    for (const SSeedSummary& summary : summaries) {
        const QString cells[kColumnCount] = {summary.seed,
                                             QString::number(summary.keywords),
                                             QString::number(summary.newRows),
                                             QString::number(summary.lookups),
                                             QString::number(summary.failed),
                                             QString::number(summary.refused),
                                             DurationText(summary.timeMs),
                                             EndedText(summary)};
        for (int column = 0; column < kColumnCount; ++column) {
            // The table takes ownership of the item in setItem, so it is not deleted here.
            auto* item = new QTableWidgetItem(cells[column]);
            // Counts and times are right-aligned so their digits line up; the two text columns
            // keep the default alignment.
            if (column != kSeed && column != kEnded)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(row, column, item);
        }
        ++row;
    }
    // The seed column takes the width the others leave, while those are fitted to their contents.
    m_table->horizontalHeader()->setSectionResizeMode(kSeed, QHeaderView::Stretch);
    m_table->resizeColumnsToContents();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    connect(copy, &QPushButton::clicked, this, &CSeedSummaryDlg::Copy);
    // A Close button has the reject role, so it reports through rejected and not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Copies the whole table whatever rows are selected, because Text does not look at the
    // selection.
    new QShortcut(QKeySequence::Copy, this, this, [this] { Copy(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(640, 360);
}

// Relies on an item in each cell, which the constructor provides; item() returns null for a cell
// never set. With no summaries the result is the heading line alone.
QString CSeedSummaryDlg::Text() const
{
    QStringList lines;
    QStringList cells;
    for (int column = 0; column < m_table->columnCount(); ++column)
        cells.append(m_table->horizontalHeaderItem(column)->text());
    lines.append(cells.join(QLatin1Char('\t')));
    for (int row = 0; row < m_table->rowCount(); ++row) {
        cells.clear();
        for (int column = 0; column < m_table->columnCount(); ++column)
            cells.append(m_table->item(row, column)->text());
        lines.append(cells.join(QLatin1Char('\t')));
    }
    // The last line is ended as well, so text pasted after it starts on a new line.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool CSeedSummaryDlg::Copy() const
{
    return CopyTextToClipboard(Text());
}
