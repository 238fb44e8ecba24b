/*
 * Defines the registry of class descriptions that list files may name, with a lookup from name to
 * description.
 */
#include "data/ArchiveClasses.h"

// CArchive compares these descriptions by address, so a class needs this one object, not an equal
// copy.
const SArchiveClass kGenericDataClass{"CGenericData", 1};
const SArchiveClass kGenericDataRowClass{"CGenericDataRow", 1};
const SArchiveClass kGenericHeadingsClass{"CGenericHeadings", 1};
const SArchiveClass kSortableObArrayClass{"CSortableObArray", 1};
const SArchiveClass kGenericTableDataClass{"CGenericTableData", 1};
const SArchiveClass kSimplePivotedTableDataClass{"CSimplePivotedTableData", 1};
const SArchiveClass kPivotedTableDataClass{"CPivotedTableData", 1};

const SArchiveClass* FindArchiveClass(QByteArrayView name)
{
    static const SArchiveClass* const registered[] = {
        &kGenericDataClass,      &kGenericDataRowClass,         &kGenericHeadingsClass,  &kSortableObArrayClass,
        &kGenericTableDataClass, &kSimplePivotedTableDataClass, &kPivotedTableDataClass,
    };
    // A name with no match falls through to nullptr, so a new class must also be added to the
    // array.
    for (const SArchiveClass* c : registered) {
        if (name == QByteArrayView(c->name))
            return c;
    }
    return nullptr;
}
