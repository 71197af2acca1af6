// SafeLock: the saves' locks, and the waits for them, each with its limit.

#include "platform/SafeLock.h"

#include "platform/AppError.h"
#include "platform/DataFile.h"
#include "platform/MsgBox.h"
#include "platform/SafeSave.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace safesave {
namespace {

volatile std::sig_atomic_t s_interrupted = 0;
volatile std::sig_atomic_t s_endRunning = 0;

bool interrupted()
{
    return s_interrupted != 0 && s_endRunning == 0;
}

qint64 nowMs()
{
    struct timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void pauseUs(qint64 us)
{
    struct timespec t {};
    t.tv_sec = time_t(us / 1000000);
    t.tv_nsec = long(us % 1000000) * 1000L;
    // A signal cuts it short (EINTR): the caller looks again at once.
    ::nanosleep(&t, nullptr);
}

// The name of the open file `fd`, for the log.
QString nameOf(int fd)
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buf, int(n))) : QStringLiteral("(descripteur ") + QString::number(fd) + QLatin1Char(')');
}

// Tries the lock without waiting, again after a signal's interruption; 0,
// or -1 with errno.
int tryLock(int fd, short type)
{
    for (;;) {
        struct flock lk {};
        const int r = lockCall(fd, F_OFD_SETLK, F_SETLK, type, lk);
        if (r == 0 || errno != EINTR)
            return r;
    }
}

// Takes the lock, polling until `deadline` (of nowMs) while another holds
// it; logs, once a second has gone, that it waits for `name`. See takeLock.
bool takeLockUntil(int fd, short type, qint64 deadline, const QString& name)
{
    const qint64 start = nowMs();
    qint64 stepUs = 250;
    bool said = false;
    for (;;) {
        if (tryLock(fd, type) == 0)
            return true;
        if (errno != EAGAIN && errno != EACCES)
            return false;
        if (interrupted()) {
            errno = EINTR;
            return false;
        }
        const qint64 now = nowMs();
        if (now >= deadline) {
            errno = ETIMEDOUT;
            return false;
        }
        if (!said && now - start >= 1000) {
            said = true;
            msgbox::log(QStringLiteral("Attente du verrou ") + name
                        + QStringLiteral(", tenu par un autre programme ou une autre machine (au plus ")
                        + QString::number(kLockWaitSeconds) + QStringLiteral(" s)"));
        }
        // A save holds the lock for a few milliseconds: the first second,
        // the pauses stay short (doubling from 0.25 to 4 ms), so that the
        // lock is taken soon after it is let go; past it, the holder is
        // slow, and they grow to 50 ms. Several waiters do not poll in step:
        // each pause is drawn between half the step and the step.
        const qint64 drawnUs = stepUs / 2 + QRandomGenerator::global()->bounded(int(stepUs / 2 + 1));
        pauseUs(std::min(std::max<qint64>(drawnUs, 1), (deadline - now) * 1000));
        stepUs = std::min<qint64>(stepUs * 2, now - start < 1000 ? 4000 : 50000);
    }
}

void removeIfHeld(const QString& path, int fd)
{
    if (fd >= 0 && namesFile(path, fd))
        ::unlink(QFile::encodeName(path).constData());
}

} // namespace

int lockCall(int fd, int ofd, int process, short type, struct flock& lk)
{
    for (const int cmd : {ofd, process}) {
        lk = {};
        lk.l_type = type;
        lk.l_whence = SEEK_SET;
        const int r = ::fcntl(fd, cmd, &lk);
        if (r == 0 || errno != EINVAL)
            return r;
    }
    return -1;
}

void lockWhole(int fd, short type)
{
    struct flock lk {};
    lockCall(fd, F_OFD_SETLK, F_SETLK, type, lk);
}

bool takeLock(int fd, short type, bool wait)
{
    if (!wait) {
        if (tryLock(fd, type) == 0)
            return true;
        if (errno == EACCES)
            errno = EAGAIN;
        return false;
    }
    return takeLockUntil(fd, type, nowMs() + kLockWaitSeconds * 1000LL, nameOf(fd));
}

bool lockWaitGaveUp(int err)
{
    return err == ETIMEDOUT || err == EINTR || err == EAGAIN || err == EACCES;
}

bool lockOpenFile(int fd, bool wait)
{
    return takeLock(fd, F_WRLCK, wait);
}

void interruptLockWaits() noexcept
{
    if (s_endRunning == 0)
        s_interrupted = 1;
}

void setEndRunning(bool running) noexcept
{
    s_endRunning = running ? 1 : 0;
    s_interrupted = 0;
}

namespace {

// Opens the lock file `path`, made when missing so that every user who may
// save the file may open it for writing too (a lock of the whole file needs
// that): -1 with errno on failure.
int openLockFile(const QByteArray& path)
{
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        ::fchmod(fd, 0666);
        return fd;
    }
    if (errno != EEXIST)
        return -1;
    fd = ::open(path.constData(), flags);
    if (fd < 0 && errno == ENOENT) {
        // Removed meanwhile by the save that held it: made again.
        fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0)
            ::fchmod(fd, 0666);
        else if (errno == EEXIST)
            errno = EAGAIN;
    }
    return fd;
}

QString reasonOf(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

[[noreturn]] void raiseAbandoned(const QString& target, int number, const QString& why)
{
    msgbox::log(QStringLiteral("Sauvegarde de ") + target + QStringLiteral(" abandonnée : ") + why);
    throw AppError(number, datafile::describeError(number) + QStringLiteral(" : ") + why);
}

const QString& nothingChanged()
{
    static const QString text = QStringLiteral(
        "Rien n'a été remplacé : le fichier et sa sauvegarde .bak sont restés tels quels.");
    return text;
}

} // namespace

SaveLock::SaveLock(const QString& target, WithoutLock without)
{
    const QFileInfo fi(target);
    m_path = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".verrou");
    const QByteArray path = QFile::encodeName(m_path);
    const qint64 start = nowMs();
    const qint64 deadline = start + kLockWaitSeconds * 1000LL;
    qint64 stepUs = 1000;
    bool said = false;
    // The lock file is removed by the save that holds its lock, as it ends:
    // a save that got the lock of a file no longer named so opens the name
    // again.
    for (int attempt = 0;; ++attempt) {
        m_fd = openLockFile(path);
        m_why = errno;
        if (m_fd >= 0) {
            const bool held = takeLockUntil(m_fd, F_WRLCK, deadline, m_path);
            m_why = errno;
            if (held && namesFile(m_path, m_fd))
                return;
            ::close(m_fd);
            m_fd = -1;
            if (held)
                m_why = ESTALE;
            if (m_why == ESTALE && attempt < 1000)
                continue;
            if (m_why == ETIMEDOUT)
                raiseAbandoned(target, datafile::ErrPermission,
                               QStringLiteral("le verrou ") + m_path
                                   + QStringLiteral(" est tenu par un autre enregistrement (d'un autre programme ou "
                                                    "d'une autre machine) depuis plus de ")
                                   + QString::number(kLockWaitSeconds) + QStringLiteral(" s. ") + nothingChanged());
        } else if (m_why == EAGAIN && attempt < 1000) {
            continue;
        }
        if (m_why == EINTR)
            raiseAbandoned(target, datafile::ErrPathAccess,
                           QStringLiteral("l'arrêt du programme a interrompu l'attente du verrou ") + m_path
                               + QStringLiteral(", tenu par un autre enregistrement. ") + nothingChanged());
        // The lock call itself failed (an NFS client whose lock manager does
        // not answer: ENOLCK; EDEADLK; EIO), or the lock file could not be
        // opened. A commit that keeps no backup goes on without it; a save
        // tries again until the limit, and never runs unlocked beside the
        // saves of the stations whose locks work.
        if (without == WithoutLock::GoesOn)
            return;
        if (interrupted())
            raiseAbandoned(target, datafile::ErrPathAccess,
                           QStringLiteral("l'arrêt du programme a interrompu les essais du verrou ") + m_path
                               + QStringLiteral(" (") + reasonOf(m_why) + QStringLiteral("). ") + nothingChanged());
        const qint64 now = nowMs();
        if (now >= deadline)
            raiseAbandoned(target, datafile::ErrPathAccess,
                           QStringLiteral("le verrou ") + m_path + QStringLiteral(" n'a pas pu être pris (")
                               + reasonOf(m_why) + QStringLiteral(", essayé pendant ")
                               + QString::number(kLockWaitSeconds)
                               + QStringLiteral(" s) ; sans lui, cet enregistrement aurait pu se faire en même temps "
                                                "que celui d'un autre poste et le perdre. ")
                               + nothingChanged());
        if (!said) {
            said = true;
            msgbox::log(QStringLiteral("Verrou ") + m_path + QStringLiteral(" refusé par le système (")
                        + reasonOf(m_why) + QStringLiteral(") : nouvel essai pendant au plus ")
                        + QString::number(kLockWaitSeconds) + QStringLiteral(" s"));
        }
        const qint64 drawnUs = stepUs / 2 + QRandomGenerator::global()->bounded(int(stepUs / 2 + 1));
        pauseUs(std::min(std::max<qint64>(drawnUs, 1), (deadline - now) * 1000));
        stepUs = std::min<qint64>(stepUs * 2, 100000);
    }
}

SaveLock::~SaveLock()
{
    if (m_fd < 0)
        return;
    removeIfHeld(m_path, m_fd);
    ::close(m_fd);
}

void SaveLock::sayWhenNotHeld(const QString& target) const
{
    if (m_fd >= 0)
        return;
    msgbox::log(QStringLiteral("Sauvegarde de ") + target + QStringLiteral(" sans verrou (") + m_path
                + QStringLiteral(" : ") + QString::fromLocal8Bit(std::strerror(m_why))
                + QStringLiteral(") : un autre enregistrement du même fichier, d'un autre programme ou d'une "
                                 "autre machine, a pu se faire en même temps que celui-ci."));
}

} // namespace safesave
