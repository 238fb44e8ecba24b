#pragma once
#include <QStringList>

// mine with each of keywords appended that it does not hold yet, in their order;
// letter case of A to Z does not make a keyword new. appended (when given) counts them.
QStringList WithNewKeywords(QStringList mine, const QStringList& keywords, int* appended = nullptr);
