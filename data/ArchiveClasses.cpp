#include "data/ArchiveClasses.h"

const CArchiveClass kGenericDataClass{"CGenericData", 1};
const CArchiveClass kGenericDataRowClass{"CGenericDataRow", 1};
const CArchiveClass kGenericHeadingsClass{"CGenericHeadings", 1};
const CArchiveClass kSortableObArrayClass{"CSortableObArray", 1};
const CArchiveClass kGenericTableDataClass{"CGenericTableData", 1};
const CArchiveClass kSimplePivotedTableDataClass{"CSimplePivotedTableData", 1};
const CArchiveClass kPivotedTableDataClass{"CPivotedTableData", 1};

const CArchiveClass* FindArchiveClass(QByteArrayView name)
{
    static const CArchiveClass* const registered[] = {
        &kGenericDataClass,      &kGenericDataRowClass,         &kGenericHeadingsClass,  &kSortableObArrayClass,
        &kGenericTableDataClass, &kSimplePivotedTableDataClass, &kPivotedTableDataClass,
    };
    for (const CArchiveClass* c : registered) {
        if (name == QByteArrayView(c->name))
            return c;
    }
    return nullptr;
}
