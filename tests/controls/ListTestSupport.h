/*
 * Fills a table, reads its keywords back in row order and turns a column index into a mouse click
 * on its heading, so that tests can sort a list and compare the order.
 */
#pragma once
#include "data/GenericTableData.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>

#include <initializer_list>

// A results table with one row per keyword: "Keyword" and "SID" (the row's index when made).
inline void FillKeywords(CGenericTableData& table, std::initializer_list<const char*> keywords)
{
    for (const char* keyword : keywords) {
        // The index is taken once, because writing to the row past the end adds it and the count
        // then moves on. An empty table gets SID 0, 1, 2, which still tell the rows apart after a
        // sort.
        const int row = table.GetRowCount();
        table.SetValue(row, QStringLiteral("Keyword"), CVariant::Text(QString::fromUtf8(keyword)));
        table.SetValue(row, QStringLiteral("SID"), CVariant::I4(row));
    }
}

inline QStringList KeywordColumn(const CGenericTableData& table)
{
    QStringList keywords;
    for (int r = 0; r < table.GetRowCount(); ++r)
        keywords.append(table.GetText(r, QStringLiteral("Keyword")));
    return keywords;
}

inline QPoint SectionCentre(const QHeaderView& header, int column)
{
    // The position is relative to the viewport and so allows for scrolling: a column at 50 that is
    // 100 wide gives x = 100.
    return QPoint(header.sectionViewportPosition(column) + header.sectionSize(column) / 2, header.height() / 2);
}

inline void ClickHeading(QHeaderView& header, int column)
{
    // The click goes to the viewport, since that is the child widget that receives a header's
    // mouse events.
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, SectionCentre(header, column));
}

inline QString ClipboardText()
{
    return QApplication::clipboard()->text();
}
