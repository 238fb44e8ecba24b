#pragma once
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// The rows a user picked in a list, remembered by their keys (the keyword
// texts) so that the same keywords can be picked again after the rows moved,
// as a sort moves them. Rows that share a key are told apart only by how many
// of them were picked: the first ones found in the new order are taken.
class CKeyedRowSelection {
public:
    using KeyOf = std::function<QString(int row)>;

    // selected: row indexes, ascending; current: the focus row, or -1.
    void Remember(const QList<int>& selected, int current, int rowCount, const KeyOf& keyOf);
    // The rows that hold the remembered keys in the new order, ascending, and
    // the row of the remembered focus (-1 when it is gone).
    QList<int> Find(int rowCount, const KeyOf& keyOf, int* current) const;

private:
    bool m_all = false;             // every row was picked: no key is needed
    QHash<QString, int> m_picked;   // key -> how many rows with it were picked
    bool m_hasCurrent = false;
    QString m_currentKey;
    int m_currentOccurrence = 0;   // the focus row was the n-th row with its key
};
