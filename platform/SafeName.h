#pragma once
// Giving a file a name without ever replacing another file of that name, on
// every kind of folder: local file systems, network folders, and those that
// have neither the renames that never replace nor hard links (FAT and exFAT
// through FUSE, the shared folders of virtual machines).
//
// Where the system can, the name is taken in one step that fails on a name
// taken. Elsewhere it is made as a second name by a hard link (which fails
// on a name taken), the first name then taken away. Where there are no hard
// links either, the name is first claimed by creating an empty file under
// it exclusively (which fails on a name taken, atomically, also on those
// folders), and the file moves onto that claim only once the name still
// proves to be the empty file just created: the move replaces nothing but
// the claim. A claim that someone else replaced meanwhile is left to them,
// and the name counts as taken. What remains on such a folder: a file that
// another program renames onto the claimed name (replacing the claim, as a
// plain save does) between that last look and the move taking effect (the
// time of one rename on that folder) is replaced by the move; one that
// another program creates there exclusively never is. A kill between the
// claim and the move leaves the empty claim under the name: a caller that
// must clear it notes the claim's file number (onClaim) before the move.

#include <QString>

#include <functional>

namespace safesave {

// Gives the file `from` the name `to` (in the same folder) only when no file
// has it, as above. 0 once named, or errno (EEXIST: the name is taken);
// `from` keeps its name on failure.
int nameWithoutReplacing(const QString& from, const QString& to);
// The same; on a folder where the name is claimed, `onClaim` is called with
// the claim's file number once it is made, before the move onto it.
int nameWithoutReplacing(const QString& from, const QString& to,
                         const std::function<void(unsigned long long claim)>& onClaim);

} // namespace safesave
