#pragma once
#include "history/HistoryDatabase.h"

#include <QTemporaryDir>

#include <sqlite3.h>

// A single number a query answers, or -1.
inline qint64 QueryNumber(sqlite3* db, const char* sql)
{
    CStatement s(db, sql);
    return s.Step() ? s.Int(0) : -1;
}

inline QString QueryText(sqlite3* db, const char* sql)
{
    CStatement s(db, sql);
    return s.Step() ? s.Text(0) : QString();
}
