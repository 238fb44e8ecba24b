// The run file as a hostile user could leave it: whatever the bytes, reading
// either refuses them or gives a run whose numbers stay within its walk.
#include "engine/RunState.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<SRunState> run = RunStateFromJson(bytes);
    if (!run)
        return 0;
    if (run->basePhrases.isEmpty() || run->LookupsLeft() < 0)
        std::abort();
    for (const EHarvestService service : kAllServices) {
        const SRunState::SChain& chain = run->Chain(service);
        if (chain.phrase < 0 || chain.phrase > run->basePhrases.size() + 1 || chain.letter < 0
            || chain.letter > run->letterCount + 1 || chain.modifier < -1 || chain.modifier > run->modifierCount)
            std::abort();
    }
    // What is read is written back the same.
    if (!RunStateFromJson(RunStateJson(*run)))
        std::abort();
    return 0;
}
