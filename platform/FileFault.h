#pragma once
// Writes forced to the disk, and the points where tests make a write fail
// (a full disk, a failing device) or stop a save between two of its steps.

#include <QString>
#include <functional>

class QFileDevice;

namespace filefault {

// Decides whether `bytes` more bytes may be written into `path` at `offset`:
// false makes that write fail as a full disk would.
using WriteHook = std::function<bool(const QString& path, qint64 offset, qint64 bytes)>;
// Called at each named step of a save ("temporaire ecrit", "sauvegarde liee",
// "fichier renomme" just after the rename onto the target, "fichier remplace"
// once the target is checked), "liste prise" once a start has taken the
// list of recovery copies to name, "copie a nommer" once the name a
// recovery copy is to take is noted, "copie nommee" once it has its name, and "nom reserve" once a name is claimed on a folder without
// links (safesave::nameWithoutReplacing); a test may end the process there, or hold
// it while another save runs.
using StepHook = std::function<void(const char* step)>;

void setWriteHook(WriteHook hook);
void setStepHook(StepHook hook);

bool writeAllowed(const QString& path, qint64 offset, qint64 bytes);
void step(const char* name);

// Forces an open file's written data to the disk; false on failure (errno
// then tells why).
bool syncFile(QFileDevice& file);
// Forces a file (or a folder's entries) to the disk; false on failure (errno
// then tells why).
bool syncPath(const QString& path);

} // namespace filefault
