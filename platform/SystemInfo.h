#pragma once
// What the program learns about the system it runs on.

#include <QString>
#include <cstdint>

namespace systeminfo {

// Name of the running system ("Debian GNU/Linux 12 (bookworm)"...).
QString versionName();
// USERNAME, else USER, else the name of the process's account.
QString userName();
// Name of the account the process runs as ("" when the system knows none).
QString accountName();
// SESSIONNAME as set in the environment ("" normally).
QString sessionName();
// A small number for the login session (XDG_SESSION_ID when numeric, else the
// audit session id, else 0).
int32_t sessionNumber();
// Identifier of this process.
int32_t processId();

} // namespace systeminfo
