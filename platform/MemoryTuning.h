#pragma once

namespace memorytuning {

// The program builds and drops large object trees (documents of thousands of
// frames, pages of print output with buffers of several megabytes) over and
// over. With glibc's default thresholds freed memory is handed back to the
// system at once and faulted in again on the next document, which costs more
// than the work itself. Keeps such memory in the heap instead. Set once for
// the process; later calls do nothing.
void keepFreedMemory();

// Hands back what a finished piece of work (a document window and its
// edition) leaves behind, once the event loop has the hand: the pixmap cache
// of drawn widget parts, whose entries made for a window are not met again
// by the next one (each edition's window would otherwise leave about 0.9 KB
// there, up to the cache's 10 MB), and the heap's free pages (the hundreds
// of megabytes of a large model). Calls in a row make one release.
void releaseAfterWork();

} // namespace memorytuning
