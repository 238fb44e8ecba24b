#pragma once
#include "controls/XTListCtrlEx.h"

#include <QStringList>

// The My Keywords list: the user's own keywords in display order, shown as
// "#" (the row number) and "Keyword" (cut to 255 characters when longer than
// 256). "#" sorts by word count, "Keyword" by text with letter case ignored.
class CInputKeywordList : public CXTListCtrlEx {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxShownLength = 256;
    static constexpr qsizetype kCutLength = 255;

    explicit CInputKeywordList(QWidget* parent = nullptr);

    // Sets the list up in parent (when given): colours and font of its
    // section, the header, and the columns "#" (fixed) and "Keyword", which
    // takes the rest of the width. Always true.
    bool CreateList(QWidget* parent = nullptr);

    // The keywords; after changing them, call RefreshItemCount.
    QStringList& Keywords() { return m_keywords; }
    const QStringList& Keywords() const { return m_keywords; }

    void RefreshItemCount() override;
    void SortByColumn(int column, bool ascending) override;
    QString RowKey(int row) const override;

    // Words of a keyword as "#" sorts them: of its first 256 characters, 1 for
    // a text that is not empty plus 1 for each space at position 1 or later
    // that a character other than a space follows.
    static int WordCount(const QString& keyword);

protected:
    QString GetCellText(int row, int column) const override;
    // The whole keyword counts, not the cut text the list shows.
    std::vector<int> RowsPassing(const CKeywordFilter& filter, QString* error) const override;

private:
    void SortKeywords(int column, bool ascending);

    QStringList m_keywords;
};
