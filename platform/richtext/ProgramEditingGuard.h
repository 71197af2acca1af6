#pragma once
// A rich-text control in program-editing mode while a routine rewrites its
// text: the mode is set when the guard is made, and the mode the control had
// before comes back at fin() or when the guard goes, whichever comes first.
// A routine that throws thus never leaves the control closed to the user,
// as the hourglass guard (platform/Sablier.h) never leaves the pointer busy.

#include "platform/richtext/TXTextControl.h"

class ProgramEditingGuard
{
public:
    explicit ProgramEditingGuard(TXTextControl& tx) : m_tx(&tx), m_before(tx.ProgramEditing())
    {
        tx.setProgramEditing(true);
    }
    ~ProgramEditingGuard() { fin(); }
    ProgramEditingGuard(const ProgramEditingGuard&) = delete;
    ProgramEditingGuard& operator=(const ProgramEditingGuard&) = delete;
    void fin()
    {
        if (m_tx) {
            m_tx->setProgramEditing(m_before);
            m_tx = nullptr;
        }
    }

private:
    TXTextControl* m_tx;
    bool m_before;
};
