#pragma once

namespace memorytuning {

// The program builds and drops large object trees (documents of thousands of
// frames, pages of print output with buffers of several megabytes) over and
// over. With glibc's default thresholds freed memory is handed back to the
// system at once and faulted in again on the next document, which costs more
// than the work itself. Keeps such memory in the heap instead. Set once for
// the process; later calls do nothing.
void keepFreedMemory();

} // namespace memorytuning
