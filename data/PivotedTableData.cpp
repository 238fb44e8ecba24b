/*
 * Handles the text before SerializeTable in both directions, keeping them matched.
 */
#include "data/PivotedTableData.h"

#include "data/Archive.h"

void CPivotedTableData::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.WriteString(PivotText());
    else
        SetPivotText(ar.ReadString());
    SerializeTable(ar);
}
