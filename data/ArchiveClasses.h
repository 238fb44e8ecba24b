#pragma once
#include <QByteArrayView>

#include <cstdint>

// The classes the list files may name, each with its schema number. A file
// naming any other class holds an unexpected object.
struct CArchiveClass {
    const char* name;
    std::uint16_t schema;
};

extern const CArchiveClass kGenericDataClass;
extern const CArchiveClass kGenericDataRowClass;
extern const CArchiveClass kGenericHeadingsClass;
extern const CArchiveClass kSortableObArrayClass;
extern const CArchiveClass kGenericTableDataClass;
extern const CArchiveClass kSimplePivotedTableDataClass;
extern const CArchiveClass kPivotedTableDataClass;

// The registered class of that exact (case-sensitive) name, or nullptr.
const CArchiveClass* FindArchiveClass(QByteArrayView name);
