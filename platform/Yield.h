#pragma once
// Yields: the places where the program lets events run while routines are
// on the stack (QCoreApplication::processEvents, a modal box or dialog, the
// wait for a program it runs). Whatever runs inside a yield (a host's order,
// a user's action) may take a window away while a routine of that window
// waits below, and that routine reads its window again when the yield
// returns.
//
// Each yield is marked by a yield::Scope. An object handed to
// yield::deleteLater is deleted once no yield is under way: its deleteLater
// is posted when the outermost yield returns, at the level of the code that
// ran that yield, and Qt delivers it once that code has returned to its
// event loop, never at a later yield of the same routine (which runs at that
// same level). Without a yield under way it is posted at once.

class QObject;

namespace yield {

// One yield under way from construction to destruction.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// Lets the pending events run, as one yield.
void processEvents();

// Deletes `o` once no yield is under way (see above). An object deleted
// meanwhile is forgotten.
void deleteLater(QObject* o);

} // namespace yield
