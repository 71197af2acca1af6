#pragma once
// Helpers shared by every test executable.

#include "platform/AppError.h"
#include "platform/MsgBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <deque>

namespace testsupport {

// Points HOME and the XDG folders of this test process at a private temporary
// folder, so settings and data never touch the user's own or another test's.
void isolateUserFolders();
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
template <class F>
bool attendre(F&& condition, int ms = 5000)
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
