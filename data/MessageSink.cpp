/*
 * Converts messages to the local encoding and flushes after each one.
 */
#include "data/MessageSink.h"

#include <cstdio>

void CStandardErrorSink::ShowMessage(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
