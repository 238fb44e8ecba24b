// A seed list as a hostile file or pipe could hand it over: whatever the bytes, reading
// either refuses them with a reason or gives seeds that a harvest can take as they are.
#include "data/SeedList.h"
#include "text/SeedKey.h"

#include <QByteArray>
#include <QSet>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the reading: plain lines or the first field of CSV.
    const bool csv = data[0] & 1;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const SSeedList list = ParseSeedList(bytes, csv);
    if (!list.IsValid()) {
        if (!list.seeds.isEmpty() && list.error.isEmpty())
            std::abort();
        return 0;
    }
    if (list.seeds.isEmpty() || list.duplicatesDropped < 0)
        std::abort();
    QSet<QString> keys;
    for (const QString& seed : list.seeds) {
        if (seed.isEmpty() || seed.size() > kLongestSeed || seed != seed.simplified() || seed.startsWith(u'#')
            || !SeedCharacterProblem(seed).isEmpty())
            std::abort();
        const QString key = SeedComparisonKey(seed);
        if (keys.contains(key))
            std::abort();
        keys.insert(key);
    }
    // The seeds written one a line read back as themselves.
    const SSeedList again = ParseSeedList(list.seeds.join(u'\n').toUtf8(), false);
    if (!again.IsValid() || again.seeds != list.seeds || again.duplicatesDropped != 0)
        std::abort();
    return 0;
}
