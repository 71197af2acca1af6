#include "platform/PreviousInstance.h"

#include "platform/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <memory>

namespace previousinstance {

namespace {
std::unique_ptr<QLockFile> g_lock;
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
    if (g_lock)
        return true;
    const QString path = lockPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto lock = std::make_unique<QLockFile>(path);
    // Only a dead owner makes a lock stale, never its age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        g_lock = std::move(lock);
        return true;
    }
    return lock->error() != QLockFile::LockFailedError;
}

void release()
{
    g_lock.reset();
}

} // namespace previousinstance
