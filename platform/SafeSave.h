#pragma once
// Replacing a file by a new version without ever leaving it half-written,
// in folders that several machines may share at once.
//
// The new content is written into a temporary file in the target's own
// folder (so the final rename is atomic on every file system), through the
// descriptor that created it, forced to the disk, and then takes the
// target's name in one rename, once the name still proves to be that very
// file: a temporary file removed or replaced meanwhile (by another program,
// or another machine sharing the folder) fails the save, and the target and
// its backup stay as they were. The backup is made beforehand as a second
// name of the old file (a hard link, or a copy where the file system has
// none) under a temporary name, and takes the backup's name only once the
// new file is in place: at every moment the target exists whole, old or new,
// and the previous backup is replaced only by a whole one.
//
// In a folder that other programs and machines share, the saves of one file
// take their turns from the making of the backup until the backup has its
// name: each holds a lock on a hidden file beside the file,
// ".<name>.verrou" (a lock of the open file, which other processes see, and
// other machines where the file system carries locks to its server, as NFS
// and SMB do), and the others wait for it (up to a limit: platform/SafeLock.h).
// So the version a save replaces is
// the one it keeps as its backup, and a version a save put in place is
// replaced only by a save that keeps it as the backup: every save reported
// done is the file or its backup until a second save replaces it. Where the
// system can, the new file and the old one swap names in one step, so that
// the save learns which file it replaced; when that is not the one it kept
// (a save that took no lock replaced it meanwhile), the one it replaced is
// kept instead. A save that cannot take the lock because the lock call
// itself fails (an NFS client whose lock manager does not answer, a mount
// that keeps no locks) tries again up to the limit, then fails, the file and
// its backup as they were: it never runs unlocked beside the saves that
// lock. A commit that keeps no backup (a printed PDF file) goes on without
// the lock, and the log says that another save of the file may have run at
// the same moment.
// A save never writes, renames or links anything over a file that is not
// the one it put there. After its rename, a save that finds another's file
// at the target's name (a save of another program or machine that took no
// lock replaced it at the same moment) leaves that file, and the backup, as
// they are: it fails, with a message saying the file was replaced by another
// and not by this version, and whether the other save kept this version as
// the backup (a second name of it, or a copy where the folder has no links). The old version never takes
// the target's name back over another's file. A save that reports success
// leaves no temporary name of its own: the backup's temporary name, when the
// rename onto the backup changed nothing (another save had made the backup
// of the same old file), is removed.
//
// A save commits only what the file system kept whole: the size written
// through the descriptor must be the size the file system gives after the
// flush, by the descriptor and by the temporary's name, before the new file
// takes the name, and by the descriptor and the target's name after (a name
// its user may not read is looked at for its status alone); a file system
// that says writes done without keeping them (a full FAT disk through some
// FUSE drivers) fails the save with a full disk, and the previous version
// keeps or takes back its name. A commit that keeps no backup keeps the
// previous file under a second, temporary name too until the new one has
// proved whole in its place, so that it can take its name back; the
// message says what became of it.
//
// The target is the file a path names once its symbolic links are followed
// to the end of their chain: the links stay links.
//
// Temporary files are created exclusively (never over an existing name, never
// through a link) under a name nobody can guess:
// "<folder>/.<name>.<process>.<10 random letters or digits>.tmp". They are
// hidden ("." first) and end with ".tmp", so a listing of documents never
// shows them. While its save runs, a temporary file is held open with a lock
// on it that other processes, and other machines where the file system
// carries locks, can see; its last-modified time, which the file server
// gives, stays fresh as it is written.

#include "platform/SafeName.h"

#include <QDateTime>
#include <QFile>
#include <QString>

namespace safesave {

// The file `path` names: its symbolic links followed to the end of their
// chain (a chain may end at a file that does not exist yet). Raises AppError
// 75 for a loop of links.
QString finalTarget(const QString& path);

// What a file on the disk is at a moment: which file (device and inode), its
// size, its last modification as the file server dates it, its owner. Two
// stamps of one path differ once anything replaced or rewrote the file.
struct Stamp {
    QString path;          // the final target it was taken of
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; // nanoseconds since 1970-01-01 UTC
    uint owner = 0;        // user number

    bool sameFile(const Stamp& other) const
    {
        return exists == other.exists
               && (!exists
                   || (device == other.device && inode == other.inode && size == other.size
                       && modifiedNs == other.modifiedNs));
    }
    QDateTime modified() const { return QDateTime::fromMSecsSinceEpoch(modifiedNs / 1000000); }
};

// The stamp of the final target of `path`, read through a descriptor opened
// on it (so that a network file system asks its server afresh); not
// `exists` when there is no file there.
Stamp stampOf(const QString& path);

// A save's temporary file: created new beside the final target of the path
// it is made for, exclusively and without following links, opened for
// reading and writing and locked while this object lives. Until commit, its
// name is written only through that descriptor (see openForWriting); the
// destructor closes it and removes it, when not committed and when its name
// still names it.
class TempFile
{
public:
    // Raises AppError (61 on a full disk, 70 when the folder may not be
    // written, 76 when it does not exist).
    explicit TempFile(const QString& target);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const QString& path() const { return m_path; }

private:
    friend Stamp commit(TempFile& temp, const QString& target, const QString& backup);

    int m_fd = -1;
    QString m_path;
    bool m_committed = false;
};

// Opens `file` (its name set) in `mode`. A live TempFile's name is opened on
// a duplicate of the descriptor that created it, never by its name, so that
// what is written goes into that file whatever happened to its name; any
// other name is opened as QFile::open does.
bool openForWriting(QFile& file, QIODevice::OpenMode mode);

// True for a name made by TempFile (or by the saves of earlier versions,
// "<name>.<yyyyMMddHHmmss>.<process>.tmp" hidden likewise).
bool isTempName(const QString& fileName);
// A free hidden name beside `near` (not created),
// "<folder>/.<name>.<process>.<10 random letters or digits>.entier": for a
// file of the program's kinds ("near" names one) that is written whole
// there, through a save, before it is given a name of its own. A file has
// that name only once its save is finished (the save's commit gives it), so
// the removal of stopped saves' leftovers never takes it; it takes the
// temporary files of its save, named after it.
QString hiddenName(const QString& near);
// True for a name made by hiddenName.
bool isHiddenName(const QString& fileName);

// While it lives, the file a save of this process commits under `target`
// stays open, with the lock its save held on it while it was written: no
// other process sees that lock go between the commit and the moment the
// caller takes the descriptor (take) to hold it as long as it needs.
class KeptAfterCommit
{
public:
    explicit KeptAfterCommit(const QString& target);
    ~KeptAfterCommit();
    KeptAfterCommit(const KeptAfterCommit&) = delete;
    KeptAfterCommit& operator=(const KeptAfterCommit&) = delete;

    // The descriptor of the file committed (the caller closes it), or -1
    // when no save committed it.
    int take();

private:
    QString m_target;
};

// Removes the temporary files that saves stopped midway (a killed process, a
// power cut) left in the folders of `target` and of its `backup` (when
// given). Only what is certainly a stopped save of the program's own kinds of
// file goes: a regular file of this user with a single name, under a
// temporary name made for a model, an edition, a catalogue, a backup or a
// printed PDF file (".dbn", ".ebn", ".cbn", ".bak", ".pdf"), or for one of a
// hidden name of those kinds (hiddenName; never the file under its hidden
// name, which is whole), by a process number the system can have, that no
// process holds a lock on (the process that made it holds one as long as it
// lives, wherever it runs: another process namespace, whose numbers mean
// other processes here, or another machine whose file system carries
// locks), and that was last written at least ten minutes before the present
// time of the folder's file server (read from a file just made there, never
// from this machine's clock). Only where the file system keeps no locks is
// a file whose process number runs here left alone.
void removeStaleTemps(const QString& target, const QString& backup = QString());
// True when `path` names (without following a link) the file open as `fd`,
// and that file still has a name.
bool namesFile(const QString& path, int fd);
// True when the file `path`, which process `pid` made for itself under a name
// of its own (and holds a lock on while it lives), is certainly left by that
// process stopped midway, by the rule above: a regular file of this user
// with a single name, that no process holds a lock on (where the file
// system keeps none: whose process does not run here), last written at
// least ten minutes before the present time of its folder's file server.
bool isLeftOverOf(const QString& path, qint64 pid);

// Takes a write lock on the whole open file `fd` (opened for writing), held
// by the open file itself: other processes, and other machines where the
// file system carries locks, see it, and it goes when the file is closed or
// its process dies. With `wait`, waits for another's lock, up to the limit
// of platform/SafeLock.h. False, with errno, when it is not held.
bool lockOpenFile(int fd, bool wait);

// Raises AppError when `target` cannot be saved to: 75 when its final file is
// a folder or is read-only (no write permission), or when `backup` (if given)
// is a folder, which the previous version could not replace (a backup is
// replaced by its name: a link there is replaced, not followed); 76 when the
// target's folder does not exist.
void checkTarget(const QString& target, const QString& backup = QString());

// Makes `to` a copy of `from`, forced to the disk: written under a temporary
// name beside `to`, which then replaces `to` in one rename (a backup: a link
// named `to` is replaced, not followed). Raises AppError (75 when `from`
// cannot be read or `to` is a folder, 61 on a full disk).
void copyFile(const QString& from, const QString& to);

// Makes `temp` the new `target`: forces it to the disk, checks that its name
// still names the file written through its descriptor, keeps the old target
// (when there is one and `backup` is not empty) as `backup`, and replaces the
// target atomically. Returns the new file's stamp. Raises AppError on
// failure (75 naming the lock when a save that keeps a backup cannot take
// it); the target and its backup are then as they were (a backup that
// cannot take its name puts the old target back in place of this save's file
// and raises 75 naming the backup; a temporary file removed or replaced under
// the save raises 75 saying so), except when another save replaced the
// target as this one did: its file and the backup are left as they are, and
// 75 says so (see above).
Stamp commit(TempFile& temp, const QString& target, const QString& backup);

} // namespace safesave
