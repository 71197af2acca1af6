#pragma once
// ModTour: the turn of the hosts' messages. Both carriers hand every message
// of every conversation (a TCP connection, a local-socket conversation) to
// one turn: one message is handled at a time, whatever its carrier, and a
// message that arrives while another is handled waits, unread, until that
// one has returned. Conversations take turns, one message each: a
// conversation that has another message ready after its own goes behind
// those that wait, which take theirs in the order they began to wait. The
// orders of a message yield to the event loop as they go: nothing that
// arrives then runs inside them.
//
// The turn owns each conversation's record (hostlink/Conversation.h): its
// status word, spool name, slots and hidden list, its list transfer, its
// catalogue under construction and copy mode, its edition window and the
// window its direct print kept, its stops. The reply panel shows the record
// of the conversation whose message is handled, and keeps showing it until
// another conversation's message comes.
//
// The turn also holds what must wait for the message under way to return:
// the program's stop, and the end of a conversation (its edition taken back).
// One edition is open at a time and belongs to the conversation whose
// STARTPRINT opened it until its ENDPRINT or that conversation's end: another
// conversation's edition orders wait meanwhile.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

struct Conversation;

namespace tour {

// A new conversation's number (never 0, never reused).
int fa_Nouvelle_conversation();
// The conversation whose message is handled; 0 when none (a caller outside
// the carriers: the designer, the tests).
int fa_Conversation_courante();
// True while a message is handled.
bool fa_Occupe();

// ---- the records ----
// The current record: that of the conversation whose message is handled;
// between messages, the one the reply panel shows (the last conversation
// whose message was handled; before any, the program's own, number 0, whose
// values the first conversation finds). Never null while the turn lives.
Conversation& fa_Conversation();
// The record of conversation `c` (made when it has none yet).
Conversation& fa_Conversation(int c);
// The conversation whose record the panel shows.
int fa_Conversation_montree();
// Runs `f` on every record.
void fa_Pour_chaque_conversation(const std::function<void(int, Conversation&)>& f);

// True when conversation `c` may handle a message now: no message is
// handled, and no other conversation waits for its turn before it (when
// `c` waited, it takes its turn now). `edition`: the message runs an
// edition order (it then also waits while another conversation's edition
// is open, and meanwhile lets the others go first).
bool fa_Peut_traiter(int c, bool edition);
// Conversation `c` waits for its turn (behind those already waiting; one
// that already waits keeps its place). When its turn comes, `reprise` is
// called from the event loop and must ask fa_Peut_traiter at once, then
// handle its message; a waiter that does not take its turn is dropped.
// Dropped too when `contexte` is gone or the conversation has ended.
void fa_Attendre(int c, bool edition, QObject* contexte, std::function<void()> reprise);

// The handling of one message of conversation `c`, from its construction to
// its destruction.
class Message
{
public:
    explicit Message(int c);
    ~Message();
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

private:
    int m_avant;
};

// Runs `action` once no message is handled: from the event loop, after the
// message under way has returned (at the next turn of the loop when none is).
// Messages that wait are resumed only after it.
void fa_Apres_message(std::function<void()> action);

// True from a stop request until the stop has run: no message is handled
// any more meanwhile. While the stop runs (and lets events run, its closing
// question open) nothing of the turn moves either: no message, no
// conversation's end; a stop that returns without ending the program lets
// them go on.
bool fa_Arret_demande();
void fa_Demander_arret(std::function<void()> arret);

// ---- the edition ----
// The current conversation opens (or has ended) the edition.
void fa_Ouvrir_edition();
void fa_Fermer_edition();
// The conversation owning the open edition; 0 when none.
int fa_Proprietaire_edition();
// True when an order word is one of an edition's orders: its fill orders,
// and those that open, name, end or list it or choose its printer or copies.
bool fa_Ordre_edition(const QString& word);
// True when an order word fills the open edition (NEWHEADER, NEWPAGE,
// NEWROW, SETFIELD): the one list of the orders that a closed edition
// window drops, on both carriers. Every other order (a catalogue's, the
// copy block's SELECTCOPY and ENDSELECTCOPY, which a catalogue shares, the
// edition's SETSPOOLNAME and ENDPRINT, another edition's) runs in its place.
bool fa_Ordre_remplissage(const QString& word);
// True when an order word ends the copy mode (SELECTCOPY's) as it runs
// (NEWHEADER, STARTCAT, ADDNODE): dropped, it still ends it, in its place.
bool fa_Ordre_fin_exemplaires(const QString& word);

// The end of conversation `c`: once no message is handled, `reprise` runs
// (it takes back what `c` left: its edition when it owns the open one), then
// the edition is released and the record of `c` is dropped with the windows
// it holds (fa_Pil_Retirer_fenetres_conversation), unless `garder` (the TCP
// carrier's record, which its next client takes over).
void fa_Fin_conversation(int c, std::function<void()> reprise, bool garder = false);

// ---- the stops that belong to a conversation ----
// A stop that conversation `partant` asked for (its order, or its leaving,
// seen at any moment, during another conversation's message too): `arret`
// runs between two messages, once no other conversation's edition is open:
// at the end of the message under way when none is then (the edition that
// message's STARTPRINT opened holds it), else at the end of the message
// that ends that edition (its ENDPRINT, answered) or at its conversation's
// end; the open edition of `partant` itself does not hold it. Its wait is
// logged "Arrêt de l'application en attente de la fin de l'édition d'un
// autre hôte".
void fa_Arreter_apres_edition(int partant, std::function<void()> arret);
// The stop on leaving that a direct print arms belongs to the current
// conversation, and to it alone (the last one that armed it); the stop on
// reading DocFinal is each record's own (Conversation::arretDocFinal).
void fa_Armer_arret_depart();

// Back to the state at start (tests).
void fa_Reinitialiser();

} // namespace tour
