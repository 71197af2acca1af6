// safesave: the final target of a path, exclusive temporary files, the
// checks before a save, and the replacing of a file with its backup.

#include "platform/SafeSave.h"

#include "platform/AppError.h"
#include "platform/DataFile.h"
#include "platform/FileFault.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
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
    case ENOTDIR: datafile::raise(datafile::ErrPathNotFound);
    case ENOSPC:
    case EDQUOT: datafile::raise(datafile::ErrDiskFull);
    case EACCES:
    case EPERM:
    case EROFS: datafile::raise(datafile::ErrPermission);
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
    case ELOOP: datafile::raise(datafile::ErrPathAccess);
    default: datafile::raise(datafile::ErrDevice);
    }
}

// A failed write or flush: a full disk, or an input/output error.
[[noreturn]] void raiseWriteErrno(int err)
{
    datafile::raise(datafile::writeErrorOf(err));
}

[[noreturn]] void raiseAccess(const QString& path)
{
    throw AppError(datafile::ErrPathAccess,
                   datafile::describeError(datafile::ErrPathAccess) + QStringLiteral(" : ") + path);
}

// Ten letters or digits from the system's random source.
QString randomWord()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString word;
    for (int i = 0; i < 10; ++i)
        word += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return word;
}

// A new hidden name beside `file` for this process; `create` makes it and
// returns false with errno EEXIST when the name is taken (another is tried).
template <typename Create>
QString uniqueName(const QFileInfo& file, Create create)
{
    const QString stem = file.absolutePath() + QStringLiteral("/.") + file.fileName() + QLatin1Char('.')
                         + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('.');
    for (int attempt = 0; attempt < 32; ++attempt) {
        const QString path = stem + randomWord() + QStringLiteral(".tmp");
        if (create(path))
            return path;
        if (errno != EEXIST)
            raiseErrno(errno);
    }
    raiseErrno(EEXIST);
}

// Opens a new file exclusively, never through a link; -1 with errno on failure.
int createExclusive(const QString& path)
{
    return ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// Writes all of `from` into the open descriptor `fd` of `to` and forces it to
// the disk; raises on failure (the caller removes `to`).
void copyInto(const QString& from, int fd, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        raiseAccess(from);
    qint64 written = 0;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (!filefault::writeAllowed(to, written, chunk.size()))
            datafile::raise(datafile::ErrDiskFull);
        const char* p = chunk.constData();
        qint64 left = chunk.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                raiseWriteErrno(n < 0 ? errno : ENOSPC);
            p += n;
            left -= n;
        }
        written += chunk.size();
    }
    if (in.error() != QFileDevice::NoError)
        raiseAccess(from);
    if (::fsync(fd) != 0)
        raiseWriteErrno(errno);
}

// A copy of `from` under a new temporary name beside `near`.
QString tempCopy(const QString& from, const QString& near)
{
    int fd = -1;
    const QString path = uniqueName(QFileInfo(near), [&fd](const QString& p) {
        fd = createExclusive(p);
        return fd >= 0;
    });
    try {
        copyInto(from, fd, path);
    } catch (...) {
        ::close(fd);
        QFile::remove(path);
        throw;
    }
    ::close(fd);
    return path;
}

// No write permission on the file at all (the read-only attribute), or none
// for this process.
bool isReadOnly(const QString& path)
{
    struct stat st {};
    const QByteArray p = native(path);
    if (::stat(p.constData(), &st) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(p.constData(), W_OK) != 0;
}

const QRegularExpression& tempPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\.(.+)\\.(\\d+)\\.[0-9A-Za-z]{10}\\.tmp$"));
    return re;
}

// The names of earlier versions: ".<name>.<yyyyMMddHHmmss>.<process>.tmp".
const QRegularExpression& olderTempPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\.(.+)\\.\\d{14}\\.(\\d+)\\.tmp$"));
    return re;
}

} // namespace

QString finalTarget(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray p = native(current);
        struct stat st {};
        if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.constData(), link.data(), size_t(link.size()));
        if (n <= 0 || n >= link.size())
            return current;
        link.truncate(n);
        current = QDir::cleanPath(QFileInfo(current).absoluteDir().absoluteFilePath(QFile::decodeName(link)));
    }
    raiseAccess(path); // a loop of links
}

QString createTemp(const QString& target)
{
    return uniqueName(QFileInfo(finalTarget(target)), [](const QString& p) {
        const int fd = createExclusive(p);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    });
}

bool isTempName(const QString& fileName)
{
    return tempPattern().match(fileName).hasMatch() || olderTempPattern().match(fileName).hasMatch();
}

namespace {

// A temporary file of another document is left alone until it is this old:
// a save under way writes into its temporary file all along, also one that
// runs on another machine sharing the folder, whose process this machine
// cannot see.
constexpr qint64 kForeignTempAge = 10 * 60; // seconds

// A regular file (not a link) of this user, left by a process that no longer
// runs, last written at least `minAge` seconds ago.
bool isLeftOver(const QByteArray& path, qint64 pid, qint64 minAge)
{
    if (pid <= 0 || pid > 0x7fffffff || pid == QCoreApplication::applicationPid())
        return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if (minAge > 0 && qint64(::time(nullptr)) - qint64(st.st_mtime) < minAge)
        return false;
    // A process of that number that runs, or that this user may not ask
    // about, may still be saving.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of the folder `folder` whose saves were
// stopped: those of the documents named in `names` at once, those of the
// other documents once they are old enough.
void removeStaleTempsIn(const QString& folder, const QStringList& names)
{
    const QDir dir(folder);
    const QStringList entries = dir.entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        auto m = tempPattern().match(entry);
        if (!m.hasMatch())
            m = olderTempPattern().match(entry);
        if (!m.hasMatch())
            continue;
        const QString path = dir.filePath(entry);
        const qint64 minAge = names.contains(m.captured(1)) ? 0 : kForeignTempAge;
        if (isLeftOver(native(path), m.captured(2).toLongLong(), minAge))
            QFile::remove(path);
    }
}

// A backup is replaced by name: a link there is replaced, never followed.
bool isFolderNotLink(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void removeStaleTemps(const QString& target, const QString& backup)
{
    const QFileInfo file(finalTarget(target));
    if (backup.isEmpty()) {
        removeStaleTempsIn(file.absolutePath(), {file.fileName()});
        return;
    }
    const QFileInfo bak(QFileInfo(backup).absoluteFilePath());
    if (bak.absolutePath() == file.absolutePath()) {
        removeStaleTempsIn(file.absolutePath(), {file.fileName(), bak.fileName()});
    } else {
        removeStaleTempsIn(file.absolutePath(), {file.fileName()});
        removeStaleTempsIn(bak.absolutePath(), {bak.fileName()});
    }
}

void checkTarget(const QString& target, const QString& backup)
{
    const QString path = finalTarget(target);
    const QFileInfo fi(path);
    if (fi.isDir())
        datafile::raise(datafile::ErrPathAccess);
    if (!QFileInfo(fi.absolutePath()).isDir())
        datafile::raise(datafile::ErrPathNotFound);
    if (fi.exists() && isReadOnly(path))
        datafile::raise(datafile::ErrPathAccess);
    if (!backup.isEmpty() && isFolderNotLink(backup))
        raiseAccess(backup);
}

void copyFile(const QString& from, const QString& to)
{
    const QString target = QFileInfo(to).absoluteFilePath();
    if (isFolderNotLink(target))
        raiseAccess(to);
    const QString temp = tempCopy(from, target);
    if (::rename(native(temp).constData(), native(target).constData()) != 0) {
        const int err = errno;
        QFile::remove(temp);
        raiseErrno(err);
    }
}

void commit(const QString& temp, const QString& linkOrTarget, const QString& backup)
{
    const QString target = finalTarget(linkOrTarget);
    if (!filefault::syncPath(temp))
        raiseWriteErrno(errno);
    filefault::step("temporaire ecrit");

    const QFileInfo old(target);
    if (old.exists() && !old.isDir())
        QFile::setPermissions(temp, old.permissions());

    QString backupTemp;
    QString backupPath;
    if (!backup.isEmpty() && old.exists()) {
        backupPath = QFileInfo(backup).absoluteFilePath();
        const QByteArray from = native(target);
        try {
            backupTemp = uniqueName(QFileInfo(backupPath), [&from](const QString& p) {
                return ::link(from.constData(), native(p).constData()) == 0;
            });
        } catch (const AppError&) {
            // No hard link across file systems, or on this one: a copy.
            backupTemp = tempCopy(target, backupPath);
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

    if (!backupTemp.isEmpty()
        && ::rename(native(backupTemp).constData(), native(backupPath).constData()) != 0) {
        // The previous version cannot be kept as the backup: it takes the
        // file's name back, and the save fails rather than losing it.
        if (::rename(native(backupTemp).constData(), native(target).constData()) != 0)
            throw AppError(datafile::ErrPathAccess, datafile::describeError(datafile::ErrPathAccess)
                                                        + QStringLiteral(" : ") + backup
                                                        + QStringLiteral("\r\nVersion précédente conservée sous ")
                                                        + backupTemp);
        raiseAccess(backup);
    }
    filefault::syncPath(old.absolutePath());
}

} // namespace safesave
