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
#include <functional>

namespace modaldialog {

using Handler = std::function<void(QDialog&)>;

// Shows the dialog modally; returns QDialog::Accepted or QDialog::Rejected.
int exec(QDialog& dialog);
// True when a dialog shown now gets an answer from someone: a display is
// there or a handler is installed.
bool answerable();
// Replaces the way dialogs are answered (tests); an empty handler restores
// the normal behaviour. Returns the previous handler.
Handler setHandler(Handler handler);

} // namespace modaldialog
