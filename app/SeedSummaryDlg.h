#pragma once
#include "engine/SeedListRun.h"

#include <QDialog>
#include <QString>

#include <vector>

class QTableWidget;

// The end of a list run: one row per seed with the keywords it found, how many
// were new, its lookups, the failed and refused ones, its time and how it ended.
// "Copy" puts the table on the clipboard as tab-separated lines, which a
// spreadsheet takes as cells.
class CSeedSummaryDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSeedSummaryDlg(const std::vector<SSeedSummary>& summaries, QWidget* parent = nullptr);

    QTableWidget* Table() const { return m_table; }
    // The table as it is copied: the headings, then a line per seed.
    QString Text() const;
    bool Copy() const;

private:
    QTableWidget* m_table = nullptr;
};
