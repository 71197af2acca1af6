#include "platform/PreviousInstance.h"

#include "platform/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace previousinstance {

namespace {
// The open lock file while this process holds its lock; -1 otherwise.
int g_fd = -1;
}

QString lockPath()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/brivalin/instance-") + QString::number(systeminfo::sessionNumber())
           + QStringLiteral(".lock");
}

bool acquire()
{
    if (g_fd >= 0)
        return true;
    const QString path = lockPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The lock belongs to this open file, not to a process number: the
    // system releases it when the last descriptor of the file goes, at the
    // instance's end whatever ends it. The file is opened for writing (a
    // network folder refuses an exclusive lock on a file opened read-only),
    // kept from the programs the instance starts, and never removed: a start
    // that opened it just before a removal would lock a file no one else sees.
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return true;
    int r;
    do
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int e = errno;
        ::close(fd);
        // Held by a running instance; any other failure (a folder whose
        // system keeps no locks) is not one.
        return e != EWOULDBLOCK && e != EAGAIN;
    }
    // The holder's process number, for whoever looks (never read back).
    const std::string pid = std::to_string(::getpid()) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    g_fd = fd;
    return true;
}

void release()
{
    if (g_fd >= 0) {
        ::close(g_fd);
        g_fd = -1;
    }
}

} // namespace previousinstance
