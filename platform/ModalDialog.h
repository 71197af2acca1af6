#pragma once
// Showing the program's own modal dialogs (options, choosers, property
// dialogs) so that tests can drive them and nothing ever waits without a
// display:
//  - with a handler installed (tests), the dialog is shown (so its activation
//    runs), the handler works its controls and confirms or cancels it; a
//    dialog the handler leaves open is cancelled;
//  - without a display, the dialog is shown, cancelled at once and the fact
//    logged: the caller takes the dialog's answer to a cancel;
//  - otherwise the dialog runs its own modal loop.

#include <QDialog>
#include <QPointer>
#include <functional>

namespace modaldialog {

using Handler = std::function<void(QDialog&)>;

// Shows the dialog modally; returns QDialog::Accepted or QDialog::Rejected.
int exec(QDialog& dialog);
// True when a dialog shown now gets an answer from someone: a display is
// there or a handler is installed.
bool answerable();
// The window a dialog opened now belongs over when its caller names none:
// the modal dialog in front, else the active window (null when neither).
QWidget* opener();

// Gives a dialog without a parent the opener (or the active window) as its
// parent while it is shown, keeping it a dialog window of its own, and
// takes it back on leaving: a dialog kept between showings does not go with
// a window that closes.
class ParentWhileShown
{
public:
    ParentWhileShown(QDialog& dialog, QWidget* parent);
    ~ParentWhileShown();
    ParentWhileShown(const ParentWhileShown&) = delete;
    ParentWhileShown& operator=(const ParentWhileShown&) = delete;

private:
    QPointer<QDialog> m_dialog;
    bool m_set = false;
};

// The width a dialog needs for its whole caption in a window manager's
// title bar (the caption in bold, the icon and three buttons beside it),
// never more than the screen's width.
int captionWidth(const QDialog& dialog);

// Replaces the way dialogs are answered (tests); an empty handler restores
// the normal behaviour. Returns the previous handler.
Handler setHandler(Handler handler);

} // namespace modaldialog
