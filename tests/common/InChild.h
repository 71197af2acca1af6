#pragma once
// Runs code that may hang or work for ever in a child process, so that a
// test of it ends, and fails, instead of blocking the test run.

#include "tests/common/TestSupport.h"

#include <QElapsedTimer>

#include <csignal>
#include <exception>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

struct ChildRun {
    bool ended = false;    // the work ended within the time given
    int code = -1;         // its result (99: it threw), -1 when it did not end
    double seconds = 0;    // time it took, or the time waited
};

// Runs work in a forked copy of this process and waits at most `seconds`
// for it; a child still running then is killed. The child's standard input
// is a pipe that nobody writes to, as a terminal left alone: reading it
// waits for ever.
inline ChildRun runInChild(double seconds, const std::function<int()>& work)
{
    ChildRun run;
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child < 0)
        return run;
    if (child == 0) {
        int quiet[2];
        if (pipe(quiet) == 0)
            dup2(quiet[0], STDIN_FILENO);   // quiet[1] stays open: no end of file
        int code = 99;
        try {
            code = work();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            run.ended = WIFEXITED(status);
            run.code = run.ended ? WEXITSTATUS(status) : -1;
            break;
        }
        if (done < 0 || timer.elapsed() > seconds * 1000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.seconds = timer.elapsed() / 1000.0;
    return run;
}

// The same with the limit of every guard against a hang (kGarde): what the
// work does takes no more than that, however busy the machine.
inline ChildRun runInChild(const std::function<int()>& work)
{
    return runInChild(kGarde / 1000.0, work);
}

} // namespace testsupport
