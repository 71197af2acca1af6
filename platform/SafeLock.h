#pragma once
// The locks of the saves: a write lock on the whole of an open file, held by
// the open file itself (not by the process: closing another descriptor of
// the file never drops it), which other processes see, and other machines
// where the file system carries locks to its server (NFS, SMB); where the
// system has no locks of open files, one held by the process.
//
// Every wait for a lock has a limit, kLockWaitSeconds: a holder that stays
// alive but never lets go (a program stopped by a debugger or SIGSTOP, a
// machine whose network mount hangs) makes the wait give up, never the
// program hang with it; the wait polls, so that nothing else holds it up.
// A termination signal cuts short the waits under way, and those that begin
// before the program has taken the signal in: the routine that waited
// fails, and the program ends as any end does. The waits of the end itself
// (its recovery copies) keep their limit, and a further signal does not cut
// them.
//
// A save's lock (SaveLock) whose lock call fails for any other reason than
// another's lock (ENOLCK from an NFS client whose lock manager does not
// answer while other stations lock fine, EDEADLK, EIO) is tried again until
// the wait's limit, and the save then fails: a save never runs unlocked
// beside saves that lock. Nothing ever removes a lock file it does not hold.

#include <QString>

#include <fcntl.h>

namespace safesave {

// The longest wait for a lock another holds, in seconds.
constexpr int kLockWaitSeconds = 10;

// Runs the lock command `ofd` (a lock held by the open file itself) with a
// lock of `type` on the whole file, or `process` (one held by the process)
// where the system has no locks of open files; fcntl's result, `lk` as it
// answered.
int lockCall(int fd, int ofd, int process, short type, struct flock& lk);

// Puts a lock of `type` (F_RDLCK, F_WRLCK) on the whole file without
// waiting. A file system that keeps no locks is no failure: the lock is one
// sign among others of a save under way.
void lockWhole(int fd, short type);

// Takes the lock `type` on the whole open file. With `wait`, waits for
// another's up to kLockWaitSeconds. False, with errno, when it is not held:
// EAGAIN (held by another, without `wait`), ETIMEDOUT (still held by
// another at the limit), EINTR (a termination signal cut the wait short),
// anything else when the lock call itself failed (no lock in that folder).
bool takeLock(int fd, short type, bool wait);

// True for the errno of a wait that gave up (the limit, a signal): another
// still holds the lock. Any other failure is a folder without locks.
bool lockWaitGaveUp(int err);

// From the handler of a termination signal (safe there): the waits for a
// lock under way, and those that begin before setEndRunning, give up.
void interruptLockWaits() noexcept;
// The end of the program runs (true: its own waits keep their limit and no
// signal cuts them), or is over (false).
void setEndRunning(bool running) noexcept;

// The lock that orders the saves of one file, from the moment a save makes
// its backup until the backup has its name: a write lock on a hidden file
// beside the file, ".<name>.verrou", which every user who may save the file
// may open for writing. A save of another process or of another machine
// waits for it, up to the limit. The lock file is removed by the save that
// holds its lock, as it ends, and only by it.
//  - Held: the save goes on in turn.
//  - Still held by another at the limit, or the wait cut short by a
//    termination signal: the constructor logs a line naming the lock and
//    raises AppError (70 at the limit, 75 for a signal); nothing of the
//    file or its backup has changed.
//  - Not held because the lock call itself fails (or the lock file cannot
//    be opened): tried again until the limit; then, for a save that keeps a
//    backup (WithoutLock::Fails), the constructor logs a line naming the
//    lock and the system's reason and raises AppError 75, nothing changed.
//    A commit that keeps no backup (a printed PDF file: no version of it is
//    kept for the next save to rely on) goes on at once without it
//    (WithoutLock::GoesOn), and sayWhenNotHeld logs that another save of
//    the file may have run at the same moment.
enum class WithoutLock { Fails, GoesOn };

class SaveLock
{
public:
    explicit SaveLock(const QString& target, WithoutLock without = WithoutLock::Fails);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // Says in the log, when the lock is not held, that another save may have
    // run beside this one.
    void sayWhenNotHeld(const QString& target) const;

private:
    QString m_path;
    int m_fd = -1;
    int m_why = 0;
};

} // namespace safesave
