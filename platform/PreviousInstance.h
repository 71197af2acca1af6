#pragma once
// The previous-instance test: one lock file per user and login session in
// the runtime folder (<runtime>/brivalin/instance-<session>.lock). The
// program that holds it is the running instance; a second start of the same
// user and session finds it taken.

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
