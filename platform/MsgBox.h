#pragma once
// Message box and input box of the program. Every box of every subsystem goes
// through here, so that:
//  - tests install a handler that records the box and answers it;
//  - without a display (print station, CI) the box is written to the log and
//    answered with its default button, so nothing ever waits for a user.

#include <QString>
#include <QStringList>
#include <functional>
#include <exception>
#include <memory>

class QMessageBox;

namespace msgbox {

// Buttons (low bits), icons, default button: the usual box style values.
enum Style : int {
    OKOnly = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5,
    Critical = 16, Question = 32, Exclamation = 48, Information = 64,
    DefaultButton1 = 0, DefaultButton2 = 256, DefaultButton3 = 512,
};

// Answers.
enum Answer : int { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// Title used when a box has none of its own.
QString defaultTitle();

struct Request {
    QString prompt;
    int style = OKOnly;
    QString title;        // already resolved: never empty
    bool isInput = false; // input box
    QString defaultText;  // input box default
};

struct Reply {
    int answer = OK;      // for a message box
    QString text;         // for an input box ("" = cancelled)
};

using Handler = std::function<Reply(const Request&)>;

// Shows a message box and returns the answer.
int show(const QString& prompt, int style = OKOnly, const QString& title = QString());
// Shows an input box; "" when cancelled.
QString input(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString());

// The answer a box gives when nobody can answer it: its default button.
int defaultAnswer(int style);

// Replaces the way boxes are answered (tests); an empty handler restores the
// normal behaviour. Returns the previous handler.
Handler setHandler(Handler h);

// Where headless boxes are written (the program's log once the shell is up).
void setLogSink(std::function<void(const QString&)> sink);
void log(const QString& line);

// True when boxes can be shown to a user (a real display is there, and no
// Unattended holds them back).
bool interactive();
// True when a box is answered by somebody: a user at a display, or the
// handler that stands in for the user (tests).
bool attended();

// While one lives (and `on`), nobody watches the display: boxes, input
// boxes and dialogs are written to the log and answered as without a
// display, never shown. A host's order on a station where nobody answers
// runs under one. The tests' handler still answers.
// It covers the boxes of what runs under it only: a user's own action
// handled meanwhile, while the order yields to the event loop (see
// UserAction), has its boxes shown to the user.
class Unattended
{
public:
    explicit Unattended(bool on = true);
    ~Unattended();
    Unattended(const Unattended&) = delete;
    Unattended& operator=(const Unattended&) = delete;

    // True when a box raised now would be answered unseen: the innermost
    // of the Unattended guards and user actions under way is a guard.
    static bool active();

private:
    bool m_on;
};

// While one lives, a user's own action is under way (an input event, or a
// close asked through the window system, is being delivered): the boxes it
// raises are the user's, whatever
// Unattended guard holds an order further down the stack. What runs inside
// it under a guard of its own (a host's order) is unattended again.
class UserAction
{
public:
    UserAction();
    ~UserAction();
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;
};

// While one lives, the text of every box shown (message or input box) is
// kept as well, for the caller to tell what went wrong in a line of its own;
// the boxes are shown, logged or answered as they would be without it.
class Collector
{
public:
    Collector();
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;
    const QStringList& texts() const { return m_texts; }

private:
    friend int show(const QString&, int, const QString&);
    friend QString input(const QString&, const QString&, const QString&);
    QStringList m_texts;
    Collector* m_previous = nullptr;
};

// The box show() shows for a request, its buttons in place (each with its
// Alt letter), not yet shown: the tests take its picture.
std::unique_ptr<QMessageBox> makeBox(const Request& request);

// A routine that traps errors: shows the error's description titled
// "Fonction : " + routine with the given icon.
void showTrapped(const QString& routine, const std::exception& e, int icon = Critical);

} // namespace msgbox

// Runs body; on any exception shows the "Fonction : routine" box and returns neutral.
template <class R, class F>
R trapErrors(const QString& routine, R neutral, F&& body, int icon = msgbox::Critical)
{
    try {
        return body();
    } catch (const std::exception& e) {
        msgbox::showTrapped(routine, e, icon);
        return neutral;
    }
}
