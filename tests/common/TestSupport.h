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
#include <QProcessEnvironment>
#include <QString>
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

// Lets events run until the condition holds (true) or the time is up (false).
// The time is a guard against hanging, not a speed: a busy machine may take
// seconds for what usually takes milliseconds.
template <class F>
bool attendre(F&& condition, int ms = 20000)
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

// A text as the program shows it to the user, "." standing for the decimal
// mark of the regional settings (lengths in dialogs, formatted values).
inline QString regional(const char* text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// The environment for starting the program from a test: no display, and its
// home, settings, data and runtime folder (created private: the instance lock
// is per user and session) under home.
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
