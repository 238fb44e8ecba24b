#pragma once
#include <QByteArrayView>

#include <cstdint>

// The classes the list files may name, each with its schema number. A file
// naming any other class holds an unexpected object.
struct SArchiveClass {
    const char* name;
    std::uint16_t schema;
};

extern const SArchiveClass kGenericDataClass;
extern const SArchiveClass kGenericDataRowClass;
extern const SArchiveClass kGenericHeadingsClass;
extern const SArchiveClass kSortableObArrayClass;
extern const SArchiveClass kGenericTableDataClass;
extern const SArchiveClass kSimplePivotedTableDataClass;
extern const SArchiveClass kPivotedTableDataClass;

// The registered class of that exact (case-sensitive) name, or nullptr.
const SArchiveClass* FindArchiveClass(QByteArrayView name);
