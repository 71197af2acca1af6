/*
 * Starts an external program, either detached or waited on while events keep running, and reports
 * the outcome in a Result: error 5 for an empty program, 53 when it cannot be started. The
 * command-line form splits the line and forwards to the program-and-arguments form.
 */
#include "platform/Process.h"
#include "platform/Yield.h"

#include <QEventLoop>
#include <QProcess>

namespace process {

Result run(const QString& commandLine, bool wait)
{
    QStringList args = QProcess::splitCommand(commandLine);
    // An empty line yields an empty program, which the other overload reports as error 5.
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    return run(program, args, wait);
}

Result run(const QString& program, const QStringList& args, bool wait)
{
    Result r;
    if (program.isEmpty()) {
        r.errorNumber = 5;
        r.error = QStringLiteral("Argument ou appel de procédure incorrect");
        return r;
    }
    auto notFound = [&r] {
        r.errorNumber = 53;
        r.error = QStringLiteral("Fichier introuvable");
        return r;
    };

    if (!wait) {
        qint64 pid = 0;
        if (!QProcess::startDetached(program, args, QString(), &pid)) return notFound();
        r.started = true;
        return r;
    }

    QProcess proc;
    proc.setProgram(program);
    proc.setArguments(args);
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    // An error while the process still runs does not end the wait; only one that leaves it stopped
    // does.
    QObject::connect(&proc, &QProcess::errorOccurred, &loop, [&loop, &proc](QProcess::ProcessError) {
        if (proc.state() == QProcess::NotRunning) loop.quit();
    });
    proc.start();
    if (!proc.waitForStarted(-1)) return notFound();
    proc.closeWriteChannel();   // the program reads an empty input, never waits on ours
    r.started = true;
    // Events keep running while the program works: the caller's state may
    // have changed when this returns.
    if (proc.state() != QProcess::NotRunning) {
        const yield::Scope cession;
        loop.exec();
    }
    r.exitCode = proc.exitCode();
    return r;
}

} // namespace process
