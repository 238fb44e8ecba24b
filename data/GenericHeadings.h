#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

class CArchive;

// The column names of a table; element i names column i.
class CGenericHeadings {
public:
    int GetSize() const { return int(m_names.size()); }
    bool IsEmpty() const { return m_names.isEmpty(); }
    // The name of column index, or an empty text when out of range.
    QString GetAt(int index) const;
    // Index of the first name equal to name with A to Z folded, or -1; an empty name gives -1.
    int Find(QStringView name) const;
    void Add(const QString& name) { m_names.append(name); }
    void RemoveAll() { m_names.clear(); }
    const QStringList& Names() const { return m_names; }

    // The count, then each name; a read failure leaves the names read so far
    // and raises the archive's exception.
    void Serialize(CArchive& ar);

private:
    QStringList m_names;
};
