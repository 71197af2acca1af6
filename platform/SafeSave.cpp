// safesave: the final target of a path, exclusive temporary files written
// through their own descriptor, the clearing of stopped saves' leftovers,
// the checks before a save, and the replacing of a file with its backup.

#include "platform/SafeSave.h"

#include "platform/AppError.h"
#include "platform/DataFile.h"
#include "platform/FileFault.h"
#include "platform/MsgBox.h"
#include "platform/SafeLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// Opens a new file exclusively, never through a link, for reading and
// writing; -1 with errno on failure.
int createExclusive(const QString& path)
{
    return ::open(native(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// The live temporary files of this process: name to the descriptor that
// created it.
QHash<QString, int>& liveTemps()
{
    static QHash<QString, int> live;
    return live;
}

// A name this process made, and the file it made it for: the name is
// removed only while it still names that file.
struct Named {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;

    bool isEmpty() const { return path.isEmpty(); }
    // True while the name still names (without following a link) the file
    // it was made for.
    bool stillNames() const
    {
        struct stat st {};
        return !path.isEmpty() && ::lstat(native(path).constData(), &st) == 0 && st.st_dev == device
               && st.st_ino == inode;
    }
    void removeIfStill() const
    {
        if (stillNames())
            ::unlink(native(path).constData());
    }
};

// The file `path` names now (just made by this process, under a name
// nobody else knows).
Named namedAs(const QString& path)
{
    Named n;
    struct stat st {};
    if (::lstat(native(path).constData(), &st) == 0) {
        n.path = path;
        n.device = st.st_dev;
        n.inode = st.st_ino;
    }
    return n;
}

// Writes all of `in` (named `from` in messages) into the open descriptor
// `fd` of `to` and forces it to the disk; raises on failure (the caller
// removes `to`).
void copyInto(QFile& in, const QString& from, int fd, const QString& to)
{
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

// A copy of `in` (named `from` in messages) under a new temporary name
// beside `near`.
Named tempCopy(QFile& in, const QString& from, const QString& near)
{
    int fd = -1;
    const QString path = uniqueName(QFileInfo(near), [&fd](const QString& p) {
        fd = createExclusive(p);
        return fd >= 0;
    });
    try {
        copyInto(in, from, fd, path);
    } catch (...) {
        ::close(fd);
        QFile::remove(path);
        throw;
    }
    struct stat st {};
    Named made;
    if (::fstat(fd, &st) == 0) {
        made.path = path;
        made.device = st.st_dev;
        made.inode = st.st_ino;
    }
    ::close(fd);
    return made;
}

Named tempCopy(const QString& from, const QString& near)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        raiseAccess(from);
    return tempCopy(in, from, near);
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

// The hidden names of whole files (hiddenName): ".<name>.<process>.<10 random
// letters or digits>.entier".
const QRegularExpression& hiddenPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\.(.+)\\.(\\d+)\\.[0-9A-Za-z]{10}\\.entier$"));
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

namespace {

// The stamp of a file's status.
Stamp stampOfStatus(const struct stat& sb)
{
    Stamp st;
    st.exists = true;
    st.device = quint64(sb.st_dev);
    st.inode = quint64(sb.st_ino);
    st.size = qint64(sb.st_size);
    st.modifiedNs = qint64(sb.st_mtim.tv_sec) * 1000000000LL + qint64(sb.st_mtim.tv_nsec);
    st.owner = uint(sb.st_uid);
    return st;
}

// The stamp of an open file.
Stamp stampOfFd(int fd)
{
    struct stat sb {};
    return ::fstat(fd, &sb) == 0 ? stampOfStatus(sb) : Stamp();
}

// Removes `path` when it still names the file of `fd`.
void removeIfNames(const QString& path, int fd)
{
    if (fd >= 0 && namesFile(path, fd))
        ::unlink(native(path).constData());
}

// The size written into the open file `fd`: the file's size as this system
// took in its writes, or how far they went when that is further.
qint64 sizeWritten(int fd)
{
    struct stat st {};
    const qint64 size = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
    return std::max<qint64>(size, qint64(::lseek(fd, 0, SEEK_CUR)));
}

// The size of the open file `fd` as the file system gives it now; -1 with
// errno when it cannot.
qint64 sizeOfFd(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
}

// The size of the file `path` names, as the file system gives it to a
// descriptor newly opened on it (a network or FUSE file system asks its
// server afresh): opened for reading, or, when its user may not read it (a
// file that may be written only), for its status alone; -1 with errno when
// it cannot be opened at all.
qint64 sizeByName(const QString& path)
{
    const QByteArray p = native(path);
    int fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && (errno == EACCES || errno == EPERM))
        fd = ::open(p.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const qint64 size = sizeOfFd(fd);
    const int err = errno;
    ::close(fd);
    errno = err;
    return size;
}

// What became of the file's name when a commit found the file cut short.
enum class AfterCut {
    NothingReplaced,  // found before the rename
    PutBack,          // the previous version took its name back
    RemovedNoneBefore,// the cut file is removed; there was no file of that name before
    RemovedNotKept,   // the cut file is removed; the previous version could not be kept
    KeptAside,        // the previous version could not take its name back: kept under another
};

// A file system that took in writes it did not keep (a full FAT disk through
// some FUSE drivers says every write done): `kept` is the size it gives (-1:
// it gave none, `err` says why), `written` the size written; `aside`, for
// KeptAside, the name the previous version keeps.
[[noreturn]] void raiseCut(const QString& file, qint64 kept, int err, qint64 written, AfterCut after,
                           const QString& aside = QString())
{
    QString text;
    int number = datafile::ErrDiskFull;
    if (kept >= 0) {
        text = datafile::describeError(number)
               + QStringLiteral(" : le système de fichiers n'a gardé que %1 octets des %2 écrits").arg(kept).arg(written);
    } else {
        number = datafile::ErrPathAccess;
        text = datafile::describeError(number) + QStringLiteral(" : la taille du fichier écrit ") + file
               + QStringLiteral(" ne peut pas être relue (") + QString::fromLocal8Bit(std::strerror(err))
               + QLatin1Char(')');
    }
    switch (after) {
    case AfterCut::NothingReplaced: text += QStringLiteral(". Rien n'a été remplacé."); break;
    case AfterCut::PutBack: text += QStringLiteral(". La version précédente a été remise en place."); break;
    case AfterCut::RemovedNoneBefore:
        text += QStringLiteral(". Le fichier incomplet a été supprimé (il n'y en avait pas de ce nom avant).");
        break;
    case AfterCut::RemovedNotKept:
        text += QStringLiteral(". Le fichier incomplet a été supprimé ; la version précédente n'avait pas pu être "
                               "gardée.");
        break;
    case AfterCut::KeptAside:
        text += QStringLiteral(". La version précédente n'a pas pu reprendre son nom : elle est gardée sous ") + aside
                + QLatin1Char('.');
        break;
    }
    throw AppError(number, text);
}

// The files committed under a name while a KeptAfterCommit for it lives:
// target to the descriptor kept (-1 until a save commits it).
QHash<QString, int>& keptAfterCommit()
{
    static QHash<QString, int> kept;
    return kept;
}

[[noreturn]] void raiseTempLost()
{
    throw AppError(datafile::ErrPathAccess,
                   datafile::describeError(datafile::ErrPathAccess)
                       + QStringLiteral(" : le fichier temporaire de la sauvegarde a été supprimé ou remplacé "
                                        "pendant l'écriture, par un autre programme ou une autre machine. Rien "
                                        "n'a été remplacé : le fichier et sa sauvegarde .bak sont restés tels quels."));
}

} // namespace

Stamp stampOf(const QString& path)
{
    const QString target = finalTarget(path);
    const QByteArray p = native(target);
    // Opened, so that a network file system asks its server afresh.
    const int fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        Stamp st = stampOfFd(fd);
        ::close(fd);
        st.path = target;
        return st;
    }
    struct stat sb {};
    Stamp st = ::stat(p.constData(), &sb) == 0 ? stampOfStatus(sb) : Stamp();
    st.path = target;
    return st;
}

TempFile::TempFile(const QString& target)
{
    m_path = uniqueName(QFileInfo(finalTarget(target)), [this](const QString& p) {
        m_fd = createExclusive(p);
        return m_fd >= 0;
    });
    lockWhole(m_fd, F_WRLCK);
    liveTemps().insert(m_path, m_fd);
}

TempFile::~TempFile()
{
    liveTemps().remove(m_path);
    if (m_fd < 0)
        return;
    if (!m_committed)
        removeIfNames(m_path, m_fd);
    ::close(m_fd);
}

bool openForWriting(QFile& file, QIODevice::OpenMode mode)
{
    const auto live = liveTemps().constFind(QFileInfo(file.fileName()).absoluteFilePath());
    if (live == liveTemps().constEnd())
        return file.open(mode);
    const int fd = ::fcntl(live.value(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (((mode & QIODevice::Truncate) && ::ftruncate(fd, 0) != 0)
        || ::lseek(fd, 0, (mode & QIODevice::Append) ? SEEK_END : SEEK_SET) < 0
        || !file.open(fd, mode & ~QIODevice::Truncate, QFileDevice::AutoCloseHandle)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return false;
    }
    return true;
}

bool isTempName(const QString& fileName)
{
    return tempPattern().match(fileName).hasMatch() || olderTempPattern().match(fileName).hasMatch();
}

QString hiddenName(const QString& near)
{
    const QString temp = uniqueName(QFileInfo(near), [](const QString& p) {
        struct stat st {};
        if (::lstat(native(p).constData(), &st) == 0
            || ::lstat(native(p.chopped(4) + QStringLiteral(".entier")).constData(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
        return true;
    });
    return temp.chopped(4) + QStringLiteral(".entier");
}

bool isHiddenName(const QString& fileName)
{
    return hiddenPattern().match(fileName).hasMatch();
}

namespace {

// A temporary file is taken for a stopped save's only when it was last
// written this long before the file server's present time: a save under way
// writes into its temporary file all along, also one that runs on another
// machine sharing the folder, whose process this machine cannot see.
constexpr qint64 kStaleAge = 10 * 60; // seconds

// The highest process number a system can give.
constexpr qint64 kMaxPid = 4194304;

// The documents whose saves make temporary files: models, editions,
// catalogues, and their backups, and the PDF files of prints; and a file of
// those kinds written under a hidden name (see hiddenName, and the ".tmp"
// form earlier versions gave it) before it takes its own, whose save's
// temporary file is named after it. A file under its hidden name is never a
// temporary: its save was finished.
bool isOwnKind(const QString& document)
{
    static const char* const kinds[] = {".dbn", ".ebn", ".cbn", ".bak", ".pdf"};
    for (const char* k : kinds)
        if (document.endsWith(QLatin1String(k), Qt::CaseInsensitive) && document.size() > 4)
            return true;
    auto hidden = hiddenPattern().match(document);
    if (!hidden.hasMatch())
        hidden = tempPattern().match(document);
    return hidden.hasMatch() && !isTempName(hidden.captured(1)) && !isHiddenName(hidden.captured(1))
           && isOwnKind(hidden.captured(1));
}

// The file server's present time in `folder`, in seconds: the date it gives
// a file made there now (made, read and removed); -1 when none can be made.
qint64 serverNow(const QString& folder)
{
    int fd = -1;
    QString probe;
    try {
        probe = uniqueName(QFileInfo(folder + QStringLiteral("/.brivalin.dbn")), [&fd](const QString& p) {
            fd = createExclusive(p);
            return fd >= 0;
        });
    } catch (const AppError&) {
        return -1;
    }
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::unlink(native(probe).constData());
    ::close(fd);
    return ok ? qint64(st.st_mtim.tv_sec) : -1;
}

// True for the number of a process the system can have, other than this one.
bool isOtherPid(qint64 pid)
{
    return pid > 0 && pid <= kMaxPid && pid != QCoreApplication::applicationPid();
}

// True when the temporary file `path`, made by process `pid`, is certainly
// left by a stopped save: see removeStaleTemps. `now` is the file server's
// present time.
bool isLeftOver(const QByteArray& path, qint64 pid, qint64 now)
{
    if (liveTemps().contains(QFile::decodeName(path)))
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    struct flock lk {};
    // Where the file system keeps locks, the process that made the file holds
    // a lock on it as long as it lives, wherever it runs (another process
    // namespace, another machine whose file server carries locks): no lock
    // held, no process behind it, whatever its number is here.
    const bool locksKept = lockCall(fd, F_OFD_GETLK, F_GETLK, F_WRLCK, lk) == 0;
    const bool candidate = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                           && st.st_nlink == 1 && now - qint64(st.st_mtim.tv_sec) >= kStaleAge
                           && !(locksKept && lk.l_type != F_UNLCK);
    ::close(fd);
    if (!candidate)
        return false;
    if (locksKept)
        return true;
    // No locks here: a process of that number that runs, or that this user
    // may not ask about, may still be saving.
    return isOtherPid(pid) && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes the lock file of a save (see SaveLock) that no save holds: one
// left by a save stopped midway. Taken first, as a save takes it, so that a
// save that opened it meanwhile opens the name again.
void removeUnusedSaveLock(const QString& path)
{
    static const QRegularExpression lockName(QStringLiteral("^\\.(.+)\\.verrou$"));
    const auto m = lockName.match(QFileInfo(path).fileName());
    if (!m.hasMatch() || !isOwnKind(m.captured(1)))
        return;
    const int fd = ::open(native(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size == 0
        && takeLock(fd, F_WRLCK, false))
        removeIfNames(path, fd);
    ::close(fd);
}

// Removes the temporary files of the folder `folder` whose saves were
// stopped, and the lock files of saves that no save holds.
void removeStaleTempsIn(const QString& folder)
{
    const QDir dir(folder);
    const QStringList entries = dir.entryList({QStringLiteral(".*.tmp"), QStringLiteral(".*.verrou")},
                                              QDir::Files | QDir::Hidden | QDir::System);
    qint64 now = -1;
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1String(".verrou"))) {
            removeUnusedSaveLock(dir.filePath(entry));
            continue;
        }
        auto m = tempPattern().match(entry);
        if (!m.hasMatch())
            m = olderTempPattern().match(entry);
        if (!m.hasMatch() || !isOwnKind(m.captured(1)))
            continue;
        const qint64 pid = m.captured(2).toLongLong();
        if (pid <= 0 || pid > kMaxPid)
            continue;
        if (now < 0 && (now = serverNow(folder)) < 0)
            return;
        const QString path = dir.filePath(entry);
        if (isLeftOver(native(path), pid, now))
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

bool namesFile(const QString& path, int fd)
{
    struct stat byName {};
    struct stat byFd {};
    return ::lstat(native(path).constData(), &byName) == 0 && ::fstat(fd, &byFd) == 0 && byFd.st_nlink > 0
           && byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

bool isLeftOverOf(const QString& path, qint64 pid)
{
    if (pid <= 0 || pid > kMaxPid)
        return false;
    const qint64 now = serverNow(QFileInfo(path).absolutePath());
    return now >= 0 && isLeftOver(native(path), pid, now);
}

void removeStaleTemps(const QString& target, const QString& backup)
{
    const QString folder = QFileInfo(finalTarget(target)).absolutePath();
    removeStaleTempsIn(folder);
    if (!backup.isEmpty()) {
        const QString bakFolder = QFileInfo(QFileInfo(backup).absoluteFilePath()).absolutePath();
        if (bakFolder != folder)
            removeStaleTempsIn(bakFolder);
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
    const Named temp = tempCopy(from, target);
    if (::rename(native(temp.path).constData(), native(target).constData()) != 0) {
        const int err = errno;
        temp.removeIfStill();
        raiseErrno(err);
    }
}

namespace {

// An open descriptor, closed when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// True when the file `path` holds what the open file `fd` holds: the same
// file, or a copy of it (where the folder has no hard links, a backup is one).
bool holdsSame(const QString& path, int fd)
{
    if (namesFile(path, fd))
        return true;
    const int other = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (other < 0)
        return false;
    struct stat a {}, b {};
    bool same = ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && S_ISREG(b.st_mode) && a.st_size == b.st_size;
    QByteArray x(1 << 16, Qt::Uninitialized), y(1 << 16, Qt::Uninitialized);
    for (off_t at = 0; same && at < a.st_size;) {
        const ssize_t n = ::pread(fd, x.data(), size_t(x.size()), at);
        same = n > 0 && ::pread(other, y.data(), size_t(n), at) == n && std::memcmp(x.constData(), y.constData(), size_t(n)) == 0;
        at += n > 0 ? n : 0;
    }
    ::close(other);
    return same;
}

[[noreturn]] void raiseReplacedMeanwhile(const QString& backup, int written)
{
    QString text = datafile::describeError(datafile::ErrPathAccess)
                   + QStringLiteral(" : un autre enregistrement (d'un autre programme ou d'une autre machine) a "
                                    "remplacé le fichier au moment où cette sauvegarde le remplaçait.\r\nLe sien a "
                                    "été laissé en place : le fichier ne contient pas cette version");
    if (backup.isEmpty())
        text += QLatin1Char('.');
    else if (holdsSame(backup, written))
        text += QStringLiteral(", que l'autre enregistrement a gardée comme sauvegarde .bak.");
    else
        text += QStringLiteral(", et cette sauvegarde n'a pas changé la sauvegarde .bak.");
    throw AppError(datafile::ErrPathAccess, text);
}

enum class PutBack { Done, NotOurs, Failed };

// Gives the file named `from` the name `target` in place of the file of
// `ours` (the one this save put there), never in place of another: where the
// system can, the two names are swapped in one step, and swapped back when
// `target` named another file; elsewhere the name is checked just before.
// Done: `target` names the file `from` named, and this save's file is gone.
PutBack putBackInPlaceOf(const QString& from, const QString& target, int ours)
{
    const QByteArray f = native(from), t = native(target);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_EXCHANGE) == 0) {
        if (namesFile(from, ours)) {
            ::unlink(f.constData());
            return PutBack::Done;
        }
        // Another file had the name: it takes it back, untouched.
        ::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_EXCHANGE);
        return PutBack::NotOurs;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return PutBack::Failed;
    if (!namesFile(target, ours))
        return PutBack::NotOurs;
    return ::rename(f.constData(), t.constData()) == 0 ? PutBack::Done : PutBack::Failed;
}

} // namespace

KeptAfterCommit::KeptAfterCommit(const QString& target)
    : m_target(finalTarget(target))
{
    keptAfterCommit().insert(m_target, -1);
}

KeptAfterCommit::~KeptAfterCommit()
{
    const int fd = take();
    if (fd >= 0)
        ::close(fd);
    keptAfterCommit().remove(m_target);
}

int KeptAfterCommit::take()
{
    const auto k = keptAfterCommit().find(m_target);
    return k == keptAfterCommit().end() ? -1 : std::exchange(k.value(), -1);
}

Stamp commit(TempFile& temp, const QString& linkOrTarget, const QString& backup)
{
    const QString target = finalTarget(linkOrTarget);
    const qint64 sizeOut = sizeWritten(temp.m_fd);
    if (::fsync(temp.m_fd) != 0)
        raiseWriteErrno(errno);
    filefault::step("temporaire ecrit");
    if (!namesFile(temp.m_path, temp.m_fd))
        raiseTempLost();
    // All that was written is kept, as the file system tells it to the
    // descriptor after the flush and to a new look by the name.
    {
        const qint64 kept = sizeOfFd(temp.m_fd);
        int err = errno;
        qint64 byName = kept;
        if (kept == sizeOut) {
            byName = sizeByName(temp.m_path);
            err = errno;
        }
        if (byName != sizeOut)
            raiseCut(temp.m_path, byName, err, sizeOut, AfterCut::NothingReplaced);
    }

    const QFileInfo old(target);
    struct stat oldStat {};
    if (::stat(native(target).constData(), &oldStat) == 0 && !S_ISDIR(oldStat.st_mode))
        ::fchmod(temp.m_fd, oldStat.st_mode & 07777);

    // From here until the backup has its name, the saves of this file by
    // other programs and machines wait: the file this save replaces is the
    // one it keeps as the backup, and no version a save has put in place
    // is replaced without becoming the next one's backup. A save that
    // cannot lock fails; a commit that keeps no backup goes on without it,
    // and so does the save of a hidden name of this program's own (a
    // recovery copy being written), which no other save can have: an end on
    // a folder whose lock calls fail keeps its copies at once.
    const bool keepsBackup = !backup.isEmpty();
    const bool ownName = isHiddenName(QFileInfo(target).fileName());
    const SaveLock ordered(target, keepsBackup && !ownName ? WithoutLock::Fails : WithoutLock::GoesOn);
    if (!ownName)
        ordered.sayWhenNotHeld(target);

    // The old file, held open and locked until the new one is whole in its
    // place, under a second, temporary name meanwhile: it then takes the
    // backup's name, or, for a commit that keeps no backup, goes; should the
    // new file prove cut, it takes the file's name back. If that second
    // name goes, the backup is still written from the old file held open.
    // Where the folder has no links, the second name is a copy; a commit
    // that keeps no backup goes on without one it cannot make (a file its
    // user may not read), and says so should the new file prove cut.
    Descriptor oldFile;
    Named backupTemp;
    QString backupPath;
    const bool hadFile = old.exists();
    if (hadFile) {
        if (keepsBackup)
            backupPath = QFileInfo(backup).absoluteFilePath();
        const QString near = keepsBackup ? backupPath : target;
        oldFile.fd = ::open(native(target).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (oldFile.fd >= 0)
            lockWhole(oldFile.fd, F_RDLCK);
        const QByteArray from = native(target);
        try {
            backupTemp = namedAs(uniqueName(QFileInfo(near), [&from](const QString& p) {
                return ::link(from.constData(), native(p).constData()) == 0;
            }));
        } catch (const AppError&) {
            // No hard link across file systems, or on this one: a copy.
            try {
                backupTemp = tempCopy(target, near);
            } catch (const AppError&) {
                if (keepsBackup)
                    throw;
            }
        }
        filefault::step("sauvegarde liee");
    }

    if (!namesFile(temp.m_path, temp.m_fd)) {
        backupTemp.removeIfStill();
        raiseTempLost();
    }
    // The new file takes the name. Where the system can, the two names are
    // swapped in one step, so that the save learns which file it replaced:
    // when that is not the one it kept (a save that took no lock replaced it
    // meanwhile), the one it replaced becomes the backup instead.
    const QByteArray tempName = native(temp.m_path), targetName = native(target);
    bool swapped = false;
    if (!backupTemp.isEmpty()
        && ::renameat2(AT_FDCWD, tempName.constData(), AT_FDCWD, targetName.constData(), RENAME_EXCHANGE) == 0) {
        swapped = true;
        const Named replaced = namedAs(temp.m_path);
        struct stat kept {};
        const bool sameAsKept = oldFile.fd >= 0 ? ::fstat(oldFile.fd, &kept) == 0 && kept.st_dev == replaced.device
                                                      && kept.st_ino == replaced.inode
                                                : backupTemp.device == replaced.device
                                                      && backupTemp.inode == replaced.inode;
        if (sameAsKept || replaced.isEmpty()) {
            replaced.removeIfStill();
        } else {
            backupTemp.removeIfStill();
            backupTemp = replaced;
            ::close(std::exchange(oldFile.fd, ::open(tempName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)));
        }
    }
    if (!swapped && ::rename(tempName.constData(), targetName.constData()) != 0) {
        const int err = errno;
        backupTemp.removeIfStill();
        raiseErrno(err);
    }
    filefault::step("fichier renomme");
    if (!namesFile(target, temp.m_fd)) {
        // Another save (of another program, or another machine sharing the
        // folder) that took no lock replaced the file as this one did: its
        // file stays, and so does the backup, whatever it made of it; this
        // save fails.
        backupTemp.removeIfStill();
        raiseReplacedMeanwhile(backupPath, temp.m_fd);
    }
    {
        // The file system keeps under the name what it was given, as it
        // tells it to the save's own descriptor and to a new look by the
        // name; else the previous version takes its name back in place of
        // the cut file (never of another's); without one, the cut file goes.
        const qint64 kept = sizeOfFd(temp.m_fd);
        int err = errno;
        qint64 byName = kept;
        if (kept == sizeOut) {
            byName = sizeByName(target);
            err = errno;
        }
        if (byName != sizeOut) {
            if (!backupTemp.isEmpty()) {
                if (putBackInPlaceOf(backupTemp.path, target, temp.m_fd) == PutBack::Done)
                    raiseCut(target, byName, err, sizeOut, AfterCut::PutBack);
                raiseCut(target, byName, err, sizeOut, AfterCut::KeptAside, backupTemp.path);
            }
            if (namesFile(target, temp.m_fd))
                ::unlink(targetName.constData());
            raiseCut(target, byName, err, sizeOut, hadFile ? AfterCut::RemovedNotKept : AfterCut::RemovedNoneBefore);
        }
    }
    temp.m_committed = true;
    liveTemps().remove(temp.m_path);
    if (const auto k = keptAfterCommit().find(target); k != keptAfterCommit().end() && k.value() < 0)
        k.value() = ::fcntl(temp.m_fd, F_DUPFD_CLOEXEC, 0);
    Stamp written = stampOfFd(temp.m_fd);
    written.path = target;
    filefault::step("fichier remplace");

    if (backupTemp.isEmpty() || !keepsBackup) {
        backupTemp.removeIfStill();
        filefault::syncPath(old.absolutePath());
        return written;
    }
    if (::rename(native(backupTemp.path).constData(), native(backupPath).constData()) == 0) {
        // A rename between two names of one file (another save made the
        // backup of the same old file meanwhile) changes nothing and leaves
        // the temporary name.
        backupTemp.removeIfStill();
        filefault::syncPath(old.absolutePath());
        return written;
    }
    const int err = errno;
    // The previous version written again from the old file held open,
    // under a temporary name beside `near`.
    auto copyOfHeld = [&](const QString& near) {
        QFile in;
        if (oldFile.fd < 0 || ::lseek(oldFile.fd, 0, SEEK_SET) != 0 || !in.open(oldFile.fd, QIODevice::ReadOnly))
            return Named();
        try {
            return tempCopy(in, target, near);
        } catch (const std::exception&) {
            return Named();
        }
    };
    // The backup's temporary name is gone (removed by another program):
    // the backup is written from the old file held open.
    if (err == ENOENT && !isFolderNotLink(backupPath)) {
        const Named copy = copyOfHeld(backupPath);
        if (!copy.isEmpty() && ::rename(native(copy.path).constData(), native(backupPath).constData()) == 0) {
            filefault::syncPath(old.absolutePath());
            return written;
        }
        copy.removeIfStill();
    }
    // The previous version cannot be kept as the backup: it takes the file's
    // name back in place of this save's file (never of another's), and the
    // save fails rather than losing it.
    PutBack back = putBackInPlaceOf(backupTemp.path, target, temp.m_fd);
    if (back == PutBack::Failed) {
        const Named copy = copyOfHeld(target);
        back = copy.isEmpty() ? PutBack::Failed : putBackInPlaceOf(copy.path, target, temp.m_fd);
        if (back != PutBack::Done)
            copy.removeIfStill();
    }
    if (back != PutBack::Done)
        throw AppError(datafile::ErrPathAccess, datafile::describeError(datafile::ErrPathAccess)
                                                    + QStringLiteral(" : ") + backup
                                                    + QStringLiteral("\r\nVersion précédente conservée sous ")
                                                    + backupTemp.path);
    raiseAccess(backup);
}

} // namespace safesave
