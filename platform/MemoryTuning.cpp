#include "platform/MemoryTuning.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace memorytuning {

void keepFreedMemory()
{
#ifdef __GLIBC__
    static const bool tuned = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    (void)tuned;
#endif
}

} // namespace memorytuning
