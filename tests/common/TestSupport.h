#pragma once
// Helpers shared by every test executable.

#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "tests/common/QtPrinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>
#include <deque>
#include <string>

namespace testsupport {

// Points HOME, the XDG folders and TMPDIR of this test process at a private
// temporary folder, "brivalin-test-<process>-XXXXXX" in the temporary folder,
// so settings, data and every temporary file of the tests and of the programs
// they start stay there and never touch the user's own or another test's.
// Called before the application exists (Qt reads the runtime folder then).
// Also removes the folders that test processes no longer running left
// behind (a crash, a kill at a time-out).
void isolateUserFolders();
// Removes the private folder with everything in it; the test main calls it
// after the tests, whether they passed or failed.
void removeTempRoot();
// The private temporary folder of this process.
QString tempRoot();
// The number of the error f raises, 0 when it raises none.
inline int errorOf(auto&& f)
{
    try {
        f();
    } catch (const AppError& e) {
        return e.number();
    }
    return 0;
}

// The limit of every wait that only guards against a hang (a program that
// never starts, answers or ends, a window that never comes): two minutes.
// It is no speed: on a busy machine (eight tests at once beside twice as many
// busy processes as cores) a start that takes a quarter of a second alone has
// taken more than 10 s. Every such wait takes this limit, through the helpers
// below or by passing kGarde itself; a wait that a test expects to run out
// (nothing must come) is no guard and keeps its own short time.
inline constexpr int kGarde = 120000;

// Lets events run until the condition holds (true) or the time is up (false).
template <class F>
bool attendre(F&& condition, int ms = kGarde)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The same without letting events run (a test of another process, a file
// another process writes): looks again every `pasMs` milliseconds.
template <class F>
bool guetter(F&& condition, int ms = kGarde, int pasMs = 20)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(pasMs);
    }
    return true;
}

// A process a test started: started (false when it could not be), ended by
// itself (false when it still runs at the limit), ended by the test (SIGTERM,
// then SIGKILL should it still run after `ms`; true when SIGTERM ended it).
// A test that checks how SIGTERM ends it gives kGarde; a cleanup, whose end is
// no check, kills a program that has not ended after kGraceFin.
inline constexpr int kGraceFin = 10000;
inline bool processusDemarre(QProcess& p, int ms = kGarde) { return p.waitForStarted(ms); }
inline bool processusFini(QProcess& p, int ms = kGarde)
{
    return p.state() == QProcess::NotRunning || p.waitForFinished(ms);
}
inline bool processusArrete(QProcess& p, int ms = kGraceFin)
{
    if (p.state() == QProcess::NotRunning)
        return true;
    p.terminate();
    if (p.waitForFinished(ms))
        return true;
    p.kill();
    p.waitForFinished(ms);
    return false;
}

// A TCP port of the loopback free now, for a program a test starts: from
// 20000 to 31999 (ports above 32767 have a test of their own). Test processes
// run side by side and start their programs one after another: a random start
// keeps two of them from probing the same ports and handing one port to two
// programs (consecutive process ids did). 0 when none is free.
quint16 portTcpLibre();

// A text as the program shows it to the user, "." standing for the decimal
// mark of the regional settings (lengths in dialogs, formatted values).
inline QString regional(const char* text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// The environment for starting the program from a test: no display, and its
// home, settings, data and runtime folder (created private: the instance lock
// is per user and session) under home. Its settings there name a free TCP port
// of its own (portTcpLibre) unless they name one already: programs of tests
// running at once never share the default port.
QProcessEnvironment programEnvironment(const QString& home);

// Puts this process under a user's regional settings while alive, as
// QApplication does at start-up from LANG and LC_ALL: the C library's locale
// (setlocale) and Qt's default locale; both are restored afterwards. active()
// is false when the system lacks the locale (scripts/setup installs
// fr_FR.UTF-8).
class UserLocale
{
public:
    explicit UserLocale(const char* name);
    ~UserLocale();
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
    bool active() const { return m_active; }

private:
    std::string m_previousC;
    QLocale m_previousQt;
    bool m_active = false;
};

// Every frame's text of a model or edition file, read as the program reads
// it (text part, then the frames' blocks), in frame order joined by "|";
// "<illisible>" when the text part cannot be read.
QString frameTexts(const QString& path);

// Records every message and input box while alive and answers them from a
// queue (the box's default button, or "" for an input box, once it is empty).
class MsgBoxRecorder
{
public:
    MsgBoxRecorder();
    ~MsgBoxRecorder();
    MsgBoxRecorder(const MsgBoxRecorder&) = delete;
    MsgBoxRecorder& operator=(const MsgBoxRecorder&) = delete;

    void answer(int a) { m_answers.push_back(a); }
    void answerText(const QString& t) { m_texts.push_back(t); }

    QList<msgbox::Request> boxes;

private:
    msgbox::Handler m_previous;
    std::deque<int> m_answers;
    std::deque<QString> m_texts;
};

} // namespace testsupport
