#pragma once
// Helpers shared by every test executable.

#include "platform/AppError.h"
#include "platform/MsgBox.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <deque>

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

// The environment for starting the program from a test: no display, and its
// home, settings, data and runtime folder (created private: the instance lock
// is per user and session) under home.
QProcessEnvironment programEnvironment(const QString& home);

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
