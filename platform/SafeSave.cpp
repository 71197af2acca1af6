#include "platform/SafeSave.h"

#include "platform/AppError.h"
#include "platform/DataFile.h"
#include "platform/FileFault.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace safesave {
namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The run-time error of a failed system call.
[[noreturn]] void raiseErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: datafile::raise(76);
    case ENOSPC:
    case EDQUOT: datafile::raise(61);
    case EACCES:
    case EPERM:
    case EROFS: datafile::raise(70);
    case EISDIR: datafile::raise(datafile::ErrPathAccess);
    default: datafile::raise(datafile::ErrDevice);
    }
}

// Copies `from` to `to` (created), checking every write, and forces it to
// the disk.
bool copySynced(const QString& from, const QString& to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk;
    qint64 written = 0;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (!filefault::writeAllowed(to, written, chunk.size()) || out.write(chunk) != chunk.size())
            return false;
        written += chunk.size();
    }
    if (in.error() != QFileDevice::NoError)
        return false;
    return filefault::syncFile(out);
}

// A target reached through a symbolic link is the file it points to: the
// link stays a link.
QString realTarget(const QString& target)
{
    const QFileInfo fi(target);
    return fi.isSymLink() && !fi.symLinkTarget().isEmpty() ? fi.symLinkTarget() : target;
}

const QRegularExpression& tempPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\.(.+)\\.(\\d{14})\\.(\\d+)\\.tmp$"));
    return re;
}

} // namespace

QString tempPathFor(const QString& target)
{
    const QFileInfo fi(realTarget(target));
    return fi.absolutePath() + QLatin1String("/.") + fi.fileName() + QLatin1Char('.')
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('.')
           + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".tmp");
}

bool isTempName(const QString& fileName)
{
    return tempPattern().match(fileName).hasMatch();
}

void removeStaleTemps(const QString& target)
{
    const QFileInfo fi(realTarget(target));
    QDir dir(fi.absolutePath());
    const QStringList names = dir.entryList({QLatin1Char('.') + fi.fileName() + QStringLiteral(".*.tmp")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const auto m = tempPattern().match(name);
        if (!m.hasMatch() || m.captured(1) != fi.fileName())
            continue;
        const qint64 pid = m.captured(3).toLongLong();
        if (pid == QCoreApplication::applicationPid())
            continue;
        if (pid > 0 && pid <= 0x7fffffff && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH))
            continue; // its process still runs (or cannot be asked)
        QFile::remove(dir.filePath(name));
    }
}

void checkTarget(const QString& target)
{
    const QFileInfo fi(realTarget(target));
    if (fi.isDir())
        datafile::raise(datafile::ErrPathAccess);
    if (!QFileInfo(fi.absolutePath()).isDir())
        datafile::raise(76);
}

void commit(const QString& temp, const QString& linkOrTarget, const QString& backup)
{
    const QString target = realTarget(linkOrTarget);
    if (!filefault::syncPath(temp))
        datafile::raise(datafile::ErrDevice);
    filefault::step("temporaire ecrit");

    const QFileInfo old(target);
    if (old.exists() && !old.isDir())
        QFile::setPermissions(temp, old.permissions());

    QString backupTemp;
    if (!backup.isEmpty() && old.exists()) {
        backupTemp = tempPathFor(backup);
        QFile::remove(backupTemp);
        if (::link(native(target).constData(), native(backupTemp).constData()) != 0) {
            if (!copySynced(target, backupTemp)) {
                QFile::remove(backupTemp);
                datafile::raise(datafile::ErrPathAccess);
            }
        }
        filefault::step("sauvegarde liee");
    }

    if (::rename(native(temp).constData(), native(target).constData()) != 0) {
        const int err = errno;
        if (!backupTemp.isEmpty())
            QFile::remove(backupTemp);
        raiseErrno(err);
    }
    filefault::step("fichier remplace");

    if (!backupTemp.isEmpty() && ::rename(native(backupTemp).constData(), native(backup).constData()) != 0)
        QFile::remove(backupTemp); // the file is saved; the previous backup stays
    filefault::syncPath(old.absolutePath());
}

} // namespace safesave
