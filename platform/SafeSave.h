#pragma once
// Replacing a file by a new version without ever leaving it half-written.
//
// The new content is written into a temporary file in the target's own
// folder (so the final rename is atomic on every file system), forced to the
// disk, and then takes the target's name in one rename. The backup is made
// beforehand as a second name of the old file (a hard link, or a copy where
// the file system has none) under a temporary name, and takes the backup's
// name only once the new file is in place: at every moment the target exists
// whole, old or new, and the previous backup is replaced only by a whole one.
//
// The target is the file a path names once its symbolic links are followed
// to the end of their chain: the links stay links.
//
// Temporary files are created exclusively (never over an existing name, never
// through a link) under a name nobody can guess:
// "<folder>/.<name>.<process>.<10 random letters or digits>.tmp". They are
// hidden ("." first) and end with ".tmp", so a listing of documents never
// shows them, and the process number tells a later save whether the process
// that made one still runs.

#include <QString>

namespace safesave {

// The file `path` names: its symbolic links followed to the end of their
// chain (a chain may end at a file that does not exist yet). Raises AppError
// 75 for a loop of links.
QString finalTarget(const QString& path);

// Creates a new empty temporary file beside the final target of `target`,
// exclusively and without following links; returns its path. Raises AppError
// (61 on a full disk, 70 when the folder may not be written, 76 when it does
// not exist).
QString createTemp(const QString& target);
// True for a name made by createTemp (or by the saves of earlier versions,
// "<name>.<yyyyMMddHHmmss>.<process>.tmp" hidden likewise).
bool isTempName(const QString& fileName);
// Removes the temporary files that saves stopped midway (a killed process, a
// power cut) left in the folders of `target` and of its `backup` (when
// given): those of `target` and `backup` themselves, and those of any other
// document of these folders once ten minutes old. Only regular files of this
// user under the names above are removed, and only when no process of their
// number runs.
void removeStaleTemps(const QString& target, const QString& backup = QString());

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

// Makes `temp` the new `target`: forces it to the disk, keeps the old target
// (when there is one and `backup` is not empty) as `backup`, and replaces the
// target atomically. Raises AppError on failure; the target and its backup
// are then as they were (a backup that cannot take its name puts the old
// target back and raises 75 naming the backup), and `temp`, when it was not
// renamed, is left for the caller to remove.
void commit(const QString& temp, const QString& target, const QString& backup);

} // namespace safesave
