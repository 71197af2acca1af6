#pragma once
// Yields: the places where the program lets events run while routines are
// on the stack (QCoreApplication::processEvents, a modal box or dialog, the
// wait for a program it runs). Whatever runs inside a yield (a host's order,
// a user's action, a signal that ends the program) may end an object while a
// routine of that object waits below, and that routine reads its object
// again when the yield returns.
//
// Where a routine lets events run, it says so with a yield::Scope (below):
// a mark for the reader, nothing more.
//
// The one door for ending such an object (a document window and the
// sub-window that frames it, a host carrier, a host's connection) is
// yield::end, whatever the way it goes: a close box, the main window's
// close, a host's order, the end of the program. No WA_DeleteOnClose, bare
// delete or deleteLater() on those objects: end() knows whether a routine of
// the object is still running.
//  - A routine of an object that yields (itself or through what it calls)
//    and reads the object again holds it with a yield::Hold while it runs,
//    and when the yield returns asks Hold::ended() and returns at once when
//    it is true: the object has been ended (or the program is ending) and
//    only waits for the routine to return. The header of such a routine says
//    so.
//  - The application holds the receiver of every event it delivers, for the
//    time of the delivery (yield::Delivery): a routine run by an event sent to
//    the object, to one of its children or to a part attached to it
//    (attach) holds it without a word.
//  - end(o) deletes o once nothing holds o, one of its children or a part
//    attached to it: Qt's deleteLater() is posted when the last such hold
//    goes (at once when none is held), so that the code that released it
//    returns to its event loop first. A routine of another object is never
//    held up by it: what one window leaves behind goes as soon as its own
//    routines have returned, whatever box is open elsewhere.
//
// Who holds what:
//  - An event the application delivers holds its receiver, and with it
//    whatever the receiver belongs to: a document window's own widgets (its
//    sheets, frames, rulers, scroll bars) hold that window; a sub-window of
//    the main window's area holds the sub-window (and the document window
//    inside it only when the event reaches that window or one of its
//    children).
//  - A document window's menu bar, shown in the main window but attached to
//    its document window (attach), holds that document window: a command
//    of its menus is the window's own while it runs (Fichier > Fermer
//    included: the window goes once the command has returned).
//  - The main window's toolbars, its Fenêtres menu and the Ctrl+F4 shortcut
//    belong to the main window, not to a document window: a toolbar button
//    that acts on the active document window holds that window itself
//    (frmMain::Barre1_ButtonClick, Barre1_ZoomMenu), and the format toolbar
//    (editor/BarreFormat) holds nothing of the window it follows, which it
//    asks again at each use.
//  - A document window's loading (frmMain::fa_Main_Ouvrir_document) holds its
//    sub-window; its filling and printing routines (frmDoc_edition) and its
//    saves (frmDoc_fichier) hold the window itself.
//  - Each host carrier holds itself while a message of it runs
//    (frmSocketTCP::fm_Traiter_entrees), the local-socket carrier the
//    conversation's socket (frmComCnDDE).
//  - Holds are taken on the GUI thread only: a Hold made, or an event
//    delivered, on another thread holds nothing (Qt does not let another
//    thread use these windows), and end(), attach() and deletePending() are
//    called from the GUI thread.
//
// The end of the program (endProgram) ends every object at once as far as
// Hold::ended() is concerned, answers every box and dialog still to come as
// without a display, and makes every event loop return; what remains is
// deleted by the program once its main loop has returned.

#include <QPointer>

class QObject;

namespace yield {

// Marks, for the reader, a place where the routine lets events run (a
// modal box or dialog, a local event loop, processEvents). It is not a
// guard: it holds nothing, counts nothing and changes nothing; what ends
// when is decided by the holds (Hold, Delivery) alone.
class Scope
{
public:
    // Written out, so that a mark nothing reads is no unused variable.
    Scope() {}
    ~Scope() {}
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// Lets the pending events run, as one yield.
void processEvents();

// A routine of `o` is running: `o` is not deleted meanwhile (see above).
// A null object holds nothing.
class Hold
{
public:
    explicit Hold(const QObject* o);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    // True once the object has been ended (itself or an owner of it), or
    // deleted, or the program is ending: the routine returns at once.
    bool ended() const;

private:
    QPointer<const QObject> m_objet;
    quint64 m_numero = 0;
};

// The application's hold on the receiver of an event, for its delivery.
class Delivery
{
public:
    explicit Delivery(const QObject* receiver);
    ~Delivery();
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

private:
    Hold m_hold;
};

// Ends `o` (see above). An object ended already is not ended twice.
void end(QObject* o);
// True when `o`, or an object it belongs to (its parents, the owner it is
// attached to), has been ended and waits for its deletion.
bool ended(const QObject* o);
// `part` belongs to `owner` as a child would, though it lives elsewhere (a
// window's menu bar shown in the main window): a hold on it holds the owner,
// and the owner's end counts for it.
void attach(QObject* part, QObject* owner);

// ---- the end of the program ----
// From now on the program is ending: every Hold reads ended, boxes and
// dialogs take their cancel answer unseen, and every event loop returns.
// Only while a MainLoop lives (the program's main loop); nothing otherwise.
// Nothing is deleted here.
void endProgram();
bool programEnding();
// Around the program's main event loop: endProgram makes the loops return
// only while one lives. Its end forgets the end of the program, so that a
// test may run another.
class MainLoop
{
public:
    MainLoop();
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;
};
// Runs the deletions that ended objects wait for, when no event loop runs
// (after the main loop has returned, or at a test's end): those Qt would
// have run in its loop. Nothing while a loop runs.
void deletePending();

} // namespace yield
