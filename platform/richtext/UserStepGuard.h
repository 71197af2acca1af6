#pragma once
// One step of Annuler for what the program changes in a control's text while
// the guard lives (a dialog's OK, a paste with its colours): the step begins
// when the guard is made and ends at fin() or when the guard goes, whichever
// comes first. A step that changed nothing adds nothing to the history, and
// the history the user had stays, whatever the step changed.

#include "platform/richtext/TXTextControl.h"

#include <QPointer>

class UserStepGuard
{
public:
    explicit UserStepGuard(TXTextControl& tx, int kind = TXTextControl::UndoFormat) : m_tx(&tx), m_kind(kind)
    {
        tx.beginUserStep();
    }
    ~UserStepGuard() { fin(); }
    UserStepGuard(const UserStepGuard&) = delete;
    UserStepGuard& operator=(const UserStepGuard&) = delete;
    // Ends the step; true when it changed the control's content.
    bool fin()
    {
        bool changed = false;
        if (m_tx && m_open)
            changed = m_tx->endUserStep(m_kind);
        m_open = false;
        return changed;
    }

private:
    QPointer<TXTextControl> m_tx;
    int m_kind;
    bool m_open = true;
};
