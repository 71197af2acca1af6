#pragma once
// The program's application object. Every event the event loop delivers goes
// through notify(): an error that a handler lets escape is caught there,
// written to the log and dropped, so that one faulty file or order never ends
// the program and every open window stays. The receiver is held for the time
// of its delivery (yield::Delivery, platform/Yield.h). Events delivered on
// another thread than the GUI thread pass untouched.

#include <QApplication>
#include <functional>

class BrivalinApplication : public QApplication
{
public:
    BrivalinApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs one delivery of an event to its receiver; an error escaping it is
    // logged and the event counts as not handled (false). The delivery of a
    // user's input event, or of a close the window system asks for, is a
    // user's action (msgbox::UserAction). On another thread than the GUI
    // thread the delivery runs alone: no hold, no user's action, no catch.
    static bool deliver(const std::function<bool()>& delivery, QObject* receiver, QEvent* event);

    // Errors caught since the start (tests, diagnostics).
    static int caughtErrors();
};
