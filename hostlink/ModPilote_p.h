#pragma once
// Private to the ModPilote*.cpp files: the helpers every command family
// uses (the log, the order's parameters, the trap of a routine, the reply
// panel) and the count of orders under way in the dispatcher.

#include "hostlink/Conversation.h"
#include "hostlink/ModTour.h"
#include "hostlink/frmComCnDDE.h"
#include "platform/MsgBox.h"

#include <QString>
#include <exception>

namespace pilote {

// Orders under way in the dispatcher: more than one when an order arrives
// through one carrier while an order of the other runs and yields.
extern int s_ordresEnCours;

// The host (its conversation) whose stop is closing the windows, -1 when
// no stop is: a host's edition whose window goes then was closed by that
// stop, not by a user.
extern int s_arretFermeture;

void tracer(const QString& s);

// The parameter i (from 0) of the order; "" when the order has fewer.
QString param(int i);

// Runs a routine that traps its own errors: the information box titled
// "Fonction : " + its name, and the routine ends there.
template <class F>
void piege(const char* routine, F&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        msgbox::showTrapped(QString::fromLatin1(routine), e, msgbox::Information);
    }
}

frmComCnDDE* panneau();

void ecrireExecOk(const QString& v);
void ecrireSlot(int i, const QString& v);
// The reply of an order that went through: "OK", and the last slot blank.
void repondreOk();
void ecrireTousSlots(const QString& v);

// The record of the host whose order runs.
inline Conversation& hote() { return tour::fa_Conversation(); }

// The end of a host's edition whose window the user closed: its ENDPRINT,
// its next STARTPRINT, or its host gone. The flag goes with it, and its log
// ends with `ligne`, archived under its spool name as any edition's is at
// its end (unless `archiver` is false: closed as it stands).
void terminerEditionFermee(Conversation& h, const QString& ligne, bool archiver = true, bool apresReponse = false);

// The log of a host's ended edition is archived under `spool`: once the
// message that ended it has been answered when a host's message is under way
// (`apresReponse`; its reply is then in it, fa_Pil_Archiver_en_attente),
// at once otherwise. A failed archiving closes it as it stands, logged; that
// of a print's end (`finImpression`) is the ENDPRINT's failure: raised when
// at once, else its box and "ERREUR" for its host.
void archiverEdition(Conversation& h, const QString& spool, bool apresReponse, bool finImpression = false);
// The archiving that waits, done now.
void archiverEnAttente(Conversation& h);

// While it lives, the lines logged go to `journal` when it is open: the
// lines of a host's job logged outside that job's orders (its window closed
// by the user between two messages, or during another host's order).
class DansJournal
{
public:
    explicit DansJournal(JournalFichier& journal);
    ~DansJournal();
    DansJournal(const DansJournal&) = delete;
    DansJournal& operator=(const DansJournal&) = delete;

private:
    JournalFichier* m_avant;
};

} // namespace pilote
