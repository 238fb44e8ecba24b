// A hostile server's answer to one service: the first byte chooses the answer
// format, the rest is the answer as text. Parsing must neither crash nor leak.
#include "engine/AnswerFormats.h"

#include <QString>
#include <QStringList>

#include <cstdint>

#ifndef QB_FUZZ_SERVICE
#error "QB_FUZZ_SERVICE names the service whose formats are fuzzed"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QList<SAnswerFormat>& formats = AnswerFormats(EHarvestService(QB_FUZZ_SERVICE));
    if (formats.isEmpty())
        return 0;
    const SAnswerFormat& format = formats[data[0] % formats.size()];
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QStringList items;
    format.parse(answer, items);
    return 0;
}
