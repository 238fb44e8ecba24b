#pragma once
#include "data/GenericTableData.h"

// Tables with one extra text. Nothing in the program makes them; they exist so
// that list files naming them are recognised.
class CSimplePivotedTableData : public CGenericTableData {
public:
    const QString& PivotText() const { return m_pivotText; }
    void SetPivotText(const QString& text) { m_pivotText = text; }

private:
    QString m_pivotText;
};

// Its file form carries the extra text ahead of the table.
class CPivotedTableData : public CSimplePivotedTableData {
public:
    void Serialize(CArchive& ar) override;
};
