#pragma once
// Starting a program from a command line without a shell.

#include <QString>
#include <QStringList>

namespace process {

struct Result {
    bool started = false;
    int errorNumber = 0;  // when not started: 53 program not found, 5 empty command
    QString error;        // French description when not started
    int exitCode = 0;     // when waited for
};

// Splits the command line (quotes group words) and starts the program.
// With wait on, runs a local event loop until it ends, so events keep being
// processed; with wait off, the program is left running on its own.
Result run(const QString& commandLine, bool wait);
// The same with the program and its arguments already apart: each argument
// reaches the program as it is.
Result run(const QString& program, const QStringList& args, bool wait);

} // namespace process
