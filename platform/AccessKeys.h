#pragma once
// The Alt letters of a window, as a Windows user knows them: each button,
// and each label that names a box, carries an underlined letter of its own,
// and Alt with that letter presses the button or puts the keyboard in the
// box. Alt with a letter that reaches nothing does nothing: it never types
// that letter into the box that has the keyboard (Qt alone types it).
//
// Captions that already carry their letter ("&Gauche") keep it; `complete`
// gives one to the others, taken from their caption, never a letter already
// used anywhere in the window (every tab page included, so the buttons
// under the tabs share no letter with any page).

#include <QString>

class QWidget;

namespace accesskeys {

// Gives a letter to every button, check box, radio button and box-naming
// label of `window` that has none. Call it once the window holds its
// controls; it may be called again after a caption changed.
void complete(QWidget* window);

// The caption with the Alt letter given by `complete`'s rule, `used` being
// the letters (lower case) already taken; the letter chosen is added to it.
// A caption with no free letter is returned as it is.
QString withLetter(const QString& caption, QString& used);

// Once per application: an Alt chord with a printable key that no letter,
// menu or shortcut took is dropped before any box types it, and so is
// Alt+Retour arrière before any box deletes with it. An open menu still
// takes its items' letters with Alt held. AltGr (and Ctrl+Alt, which
// stands for it) still types its characters.
void ignoreUnclaimedAltLetters();

} // namespace accesskeys
