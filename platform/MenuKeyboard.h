#pragma once
// The keyboard around a window's menu bar, as a Windows user knows it: once
// a menu of the bar closes (its command run, with the dialogs that command
// opened, or Échap pressed), the keyboard goes back where it was before the
// menu opened. Qt alone leaves it on the menu bar after a menu reached with
// Alt and a letter, where the next letters open menus (Échap, then "oui"
// opens the menu of access letter I) and the typing of the user goes
// nowhere.
//
// Alt pressed and released alone still puts the bar under the keyboard, and
// the arrows move from one menu of the bar to the next as before.

#include <functional>

class QMenuBar;

namespace menukeyboard {

// Watches the menus of the bar (those it holds when called). Once they are
// closed, no dialog is open and the bar's window is active again, with the
// bar still shown, `giveBack` is called: it puts the keyboard back where it
// belongs when it is lost (for a document window: its frame and its caret).
// Without `giveBack`, a keyboard left on the bar or on no widget goes back to
// the widget that had it when the menu opened.
void watch(QMenuBar* bar, std::function<void()> giveBack = {});

} // namespace menukeyboard
