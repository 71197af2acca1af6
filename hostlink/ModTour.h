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
// The turn also holds what must wait for the message under way to return:
// the program's stop, and the end of a conversation (its edition taken back).
// One edition is open at a time and belongs to the conversation whose
// STARTPRINT opened it until its ENDPRINT or that conversation's end: another
// conversation's edition orders wait meanwhile. Each conversation reads its
// own status word, spool name and slots: the reply panel shows the values of
// the conversation whose message is handled.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace tour {

// A new conversation's number (never 0, never reused).
int fa_Nouvelle_conversation();
// The conversation whose message is handled; 0 when none (a caller outside
// the carriers: the designer, the tests).
int fa_Conversation_courante();
// True while a message is handled.
bool fa_Occupe();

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
// any more meanwhile.
bool fa_Arret_demande();
void fa_Demander_arret(std::function<void()> arret);

// ---- the edition ----
// The current conversation opens (or has ended) the edition.
void fa_Ouvrir_edition();
void fa_Fermer_edition();
// The conversation owning the open edition; 0 when none.
int fa_Proprietaire_edition();
// The conversation whose STARTPRINT opened the last edition's window: it
// keeps it after its ENDPRINT (an on-screen edition, a window kept for the
// automatic stop), and no other conversation's order reaches that window.
int fa_Conversation_fenetre();
// True when an order word is one of an edition's orders.
bool fa_Ordre_edition(const QString& word);

// The end of conversation `c`: once no message is handled, `reprise` runs
// (it takes back what `c` left: its edition when it owns the open one), then
// the edition is released and what the panel kept for `c` is forgotten.
void fa_Fin_conversation(int c, std::function<void()> reprise);

// ---- the stops that belong to a conversation ----
// The stop of a print-server station whose host (conversation `partant`)
// has left: `arret` runs once no other conversation's edition is open, at
// the end of the message that ends it (its ENDPRINT) or at its
// conversation's end; at once when none is.
void fa_Arreter_apres_edition(int partant, std::function<void()> arret);
// The automatic stop that a direct print arms belongs to the conversation
// whose ENDPRINT armed it: only that one's leaving, or its reading of
// DocFinal, ends the program.
void fa_Armer_arret_auto();
int fa_Arret_auto_de();

// Back to the state at start (tests).
void fa_Reinitialiser();

} // namespace tour
