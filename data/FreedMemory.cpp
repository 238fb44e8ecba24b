#include "data/FreedMemory.h"

#include <malloc.h>

void KeepFreedMemoryForReuse()
{
#ifdef M_MMAP_MAX
    // Blocks of their own mapping go back to the system when freed; from the heap they stay.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, int(kKeptFreeBytes));
#endif
}
