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
// Temporary names are hidden ("." first) and end with ".tmp", so a listing of
// documents never shows them.

#include <QString>

namespace safesave {

// The temporary file for a new version of `target`, beside it:
// "<folder>/.<name>.<yyyyMMddHHmmss>.<process>.tmp".
QString tempPathFor(const QString& target);
// True for a name made by tempPathFor.
bool isTempName(const QString& fileName);
// Removes the temporary files that earlier saves of `target` by processes no
// longer running left beside it.
void removeStaleTemps(const QString& target);

// Raises AppError when `target` cannot be saved to: 75 when it is a folder,
// 76 when its folder does not exist.
void checkTarget(const QString& target);

// Makes `temp` the new `target`: forces it to the disk, keeps the old target
// (when there is one and `backup` is not empty) as `backup`, and replaces the
// target atomically. Raises AppError on failure; the target and its backup
// are then as they were, and `temp` is left for the caller to remove.
void commit(const QString& temp, const QString& target, const QString& backup);

} // namespace safesave
