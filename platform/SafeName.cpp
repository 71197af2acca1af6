// safesave::nameWithoutReplacing: a name taken in one step, by a hard link,
// or by an exclusive claim the file then moves onto.

#include "platform/SafeName.h"

#include "platform/FileFault.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safesave {
namespace {

// The move onto one's own claim: `claim` is the open empty file created
// under the name `to`. The move happens only while `to` still names that
// empty file; 0 once moved, or errno (EEXIST when another file has taken
// the name since).
int moveOntoClaim(const QByteArray& from, const QByteArray& to, int claim)
{
    struct stat mine {};
    struct stat now {};
    if (::fstat(claim, &mine) != 0)
        return errno;
    filefault::step("nom reserve");
    if (::lstat(to.constData(), &now) != 0)
        return errno == ENOENT ? EEXIST : errno;
    if (now.st_dev != mine.st_dev || now.st_ino != mine.st_ino || !S_ISREG(now.st_mode) || now.st_size != 0
        || mine.st_nlink == 0)
        return EEXIST;
    if (::rename(from.constData(), to.constData()) != 0)
        return errno;
    return 0;
}

} // namespace

int nameWithoutReplacing(const QString& from, const QString& to)
{
    return nameWithoutReplacing(from, to, {});
}

int nameWithoutReplacing(const QString& from, const QString& to,
                         const std::function<void(unsigned long long claim)>& onClaim)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EPERM)
        return errno;
    // A file system without that move: a second name made by a hard link
    // (which fails on a name taken), then the first name taken away.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // Nor hard links: the name is claimed by an exclusive create, and the
    // file moves onto its own claim.
    struct stat source {};
    if (::lstat(f.constData(), &source) != 0)
        return errno;
    const int claim = ::open(t.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (claim < 0)
        return errno;
    if (onClaim) {
        struct stat mine {};
        if (::fstat(claim, &mine) == 0)
            onClaim((unsigned long long)(mine.st_ino));
    }
    const int err = moveOntoClaim(f, t, claim);
    if (err != 0 && err != EEXIST) {
        // The claim is taken back, while it is still the empty file made.
        struct stat mine {};
        struct stat now {};
        if (::fstat(claim, &mine) == 0 && ::lstat(t.constData(), &now) == 0 && now.st_dev == mine.st_dev
            && now.st_ino == mine.st_ino && now.st_size == 0)
            ::unlink(t.constData());
    }
    ::close(claim);
    return err;
}

} // namespace safesave
