#pragma once
// The previous-instance test: one lock file per user and login session in
// the runtime folder (<runtime>/brivalin/instance-<session>.lock). The
// running instance holds a lock of the system on that file, which the system
// gives back when the instance ends however it ends (a kill too): a second
// start of the same user and session finds it taken, and a start after an
// instance that died takes it, whatever process numbers either had (in a
// container, the dead instance's number may be the new one's own).

#include <QString>

namespace previousinstance {

// Takes the lock for this process (kept until release or the end of the
// process). False only when another running process holds it; a lock that
// cannot be made for another reason (no runtime folder...) is not a refusal.
bool acquire();
// Gives the lock back (tests).
void release();
// The lock file of this user and session.
QString lockPath();

} // namespace previousinstance
