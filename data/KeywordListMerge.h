#pragma once
#include <QStringList>

// mine with each of keywords appended that it does not hold yet, in their order;
// letter case of A to Z does not make a keyword new. appended (when given) counts them.
QStringList WithNewKeywords(QStringList mine, const QStringList& keywords, int* appended = nullptr);

class CGenericTableData;

// Appends to mine a copy of each row of theirs whose keyword mine does not hold yet (letter case
// of A to Z ignored, as above), every cell under its column's name; the rows mine holds stay as
// they are. An appended row's "SID" is its new place. The number of rows appended.
int AppendNewRows(CGenericTableData& mine, const CGenericTableData& theirs);
