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

SaveLock::SaveLock(const QString& target)
{
    const QFileInfo fi(target);
    m_path = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".verrou");
    const QByteArray path = QFile::encodeName(m_path);
    const qint64 deadline = nowMs() + kLockWaitSeconds * 1000LL;
    // The lock file is removed by the save that holds its lock, as it ends:
    // a save that got the lock of a file no longer named so opens the name
    // again.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (m_fd < 0) {
            m_why = errno;
            return;
        }
        const bool held = takeLockUntil(m_fd, F_WRLCK, deadline, m_path);
        m_why = errno;
        if (held && namesFile(m_path, m_fd))
            return;
        ::close(m_fd);
        m_fd = -1;
        if (held || m_why == ESTALE)
            continue;
        if (m_why == ETIMEDOUT) {
            const QString why = QStringLiteral("le verrou ") + m_path
                                + QStringLiteral(" est tenu par un autre enregistrement (d'un autre programme ou "
                                                 "d'une autre machine) depuis plus de ")
                                + QString::number(kLockWaitSeconds)
                                + QStringLiteral(" s. Rien n'a été remplacé : le fichier et sa sauvegarde .bak sont "
                                                 "restés tels quels.");
            msgbox::log(QStringLiteral("Sauvegarde de ") + target + QStringLiteral(" abandonnée : ") + why);
            throw AppError(datafile::ErrPermission,
                           datafile::describeError(datafile::ErrPermission) + QStringLiteral(" : ") + why);
        }
        if (m_why == EINTR) {
            const QString why = QStringLiteral("l'arrêt du programme a interrompu l'attente du verrou ") + m_path
                                + QStringLiteral(", tenu par un autre enregistrement. Rien n'a été remplacé : le "
                                                 "fichier et sa sauvegarde .bak sont restés tels quels.");
            msgbox::log(QStringLiteral("Sauvegarde de ") + target + QStringLiteral(" abandonnée : ") + why);
            throw AppError(datafile::ErrPathAccess,
                           datafile::describeError(datafile::ErrPathAccess) + QStringLiteral(" : ") + why);
        }
        // The lock call itself failed (no lock manager, EDEADLK, EIO): the
        // folder is taken as one without locks. The lock file may be
        // another's, held: it stays.
        return;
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
