#pragma once
// The program's log.

#include <QString>

// Writes one log line "[" + time + "] " + text.
void fa_App_Tracer(const QString& text);
