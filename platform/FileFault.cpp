/*
 * Holds two process-wide test hooks, each in a function-local static so it exists before anyone
 * sets it, plus helpers that force written data to the disk. With no write hook every write is
 * allowed, and with no step hook a step does nothing. syncFile flushes Qt's buffer before fsync,
 * and syncPath opens the path itself.
 */
#include "platform/FileFault.h"

#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace filefault {
namespace {
WriteHook& writeHook()
{
    static WriteHook h;
    return h;
}
StepHook& stepHook()
{
    static StepHook h;
    return h;
}
} // namespace

void setWriteHook(WriteHook hook) { writeHook() = std::move(hook); }
void setStepHook(StepHook hook) { stepHook() = std::move(hook); }

bool writeAllowed(const QString& path, qint64 offset, qint64 bytes)
{
    return !writeHook() || writeHook()(path, offset, bytes);
}

void step(const char* name)
{
    if (stepHook())
        stepHook()(name);
}

bool syncFile(QFileDevice& file)
{
    if (!file.isOpen())
        return false;
    if (!file.flush())
        return false;
    const int fd = file.handle();
    // A device without a descriptor (handle -1) has nothing more to sync, so a successful flush is
    // enough.
    return fd < 0 || ::fsync(fd) == 0;
}

bool syncPath(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const bool dir = QFileInfo(path).isDir();
    const int fd = ::open(native.constData(), (dir ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A folder's entries may not be syncable on every file system: only a
    // file's failure counts.
    const bool ok = ::fsync(fd) == 0 || dir;
    // close may overwrite errno, so fsync's value is kept and restored for callers that read errno
    // after a false return.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

} // namespace filefault
