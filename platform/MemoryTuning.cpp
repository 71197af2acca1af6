/*
 * Keeps freed memory in glibc's heap, and posts one deferred release of the pixmap cache and the
 * heap's free pages; s_releasePosted, cleared by release itself, merges the calls made before that
 * release runs.
 */
#include "platform/MemoryTuning.h"

#include <QCoreApplication>
#include <QPixmapCache>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace memorytuning {

void keepFreedMemory()
{
#ifdef __GLIBC__
    // The static initializer runs the two mallopt calls once per process.
    static const bool tuned = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    (void)tuned;
#endif
}

namespace {

bool s_releasePosted = false;

void release()
{
    s_releasePosted = false;
    QPixmapCache::clear();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

void releaseAfterWork()
{
    if (s_releasePosted || !QCoreApplication::instance())
        return;
    s_releasePosted = true;
    QTimer::singleShot(0, QCoreApplication::instance(), &release);
}

} // namespace memorytuning
