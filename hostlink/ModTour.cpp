#include "hostlink/ModTour.h"

#include "editor/frmDoc.h"
#include "hostlink/Conversation.h"
#include "hostlink/ModPilote.h"
#include "hostlink/frmComCnDDE.h"
#include "rules/ClaCat.h"
#include "services/ModJournal.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tour {

namespace {

int s_derniere = 0;        // last conversation number given
int s_courante = 0;        // conversation whose message is handled
int s_profondeur = 0;      // messages under way (one at most, as the carriers use it)
int s_proprietaire = 0;    // conversation owning the open edition
bool s_arret = false;
bool s_arretEnCours = false;   // the stop's action runs (and may let events run)
std::function<void()> s_actionArret;
bool s_reveilPlanifie = false;

// The conversations that wait for their turn, in the order they began to
// wait. Each registration has its own number: the turn knows whether the
// waiter it called took its turn or asked again.
struct Attente {
    int conversation = 0;
    bool edition = false;
    quint64 numero = 0;
    QPointer<QObject> contexte;
    std::function<void()> reprise;
};
std::deque<Attente> s_attentes;
quint64 s_dernierNumero = 0;
quint64 s_messages = 0;    // messages handled so far
std::deque<std::function<void()>> s_apres;
std::function<void()> s_arretApresEdition;   // a stop that waits for the edition under way
int s_arretPartant = 0;    // the conversation that asked for it
bool s_arretAttenteDite = false;   // its wait for another's edition is logged

// The records of the conversations, by number; 0 is the program's own.
std::map<int, std::unique_ptr<Conversation>> s_records;
int s_montree = 0;         // conversation whose record the panel shows

Conversation& record(int c)
{
    auto& r = s_records[c];
    if (!r)
        r = std::make_unique<Conversation>();
    return *r;
}

// The panel shows the record of `c`. A conversation met for the first time
// while the panel shows the program's own record finds what the program
// wrote there (before any host, or since the last one shown ended).
void montrer(int c)
{
    if (c == s_montree && s_records.count(c))
        return;
    const bool nouvelle = !s_records.count(c);
    Conversation& r = record(c);
    if (nouvelle && c != 0 && s_montree == 0) {
        Conversation& programme = record(0);
        r.exec_ok = programme.exec_ok;
        r.txtDocFinal = programme.txtDocFinal;
        r.txt_enreg = programme.txt_enreg;
    }
    s_montree = c;
    if (frmComCnDDE* p = frmComCnDDE::instance())
        p->fa_Montrer(r);
}

void reveiller();

// True when a waiter may take the turn as soon as no message is handled.
bool peutPasser(const Attente& a)
{
    return a.contexte && (!a.edition || s_proprietaire == 0 || s_proprietaire == a.conversation);
}

void retirerAttente(int c)
{
    std::erase_if(s_attentes, [c](const Attente& a) { return a.conversation == c; });
}

// The stop that waits for every edition begun: it runs between two
// messages only, once no conversation but its own has an edition open. It
// is asked for at any moment (a host leaving while another's STARTPRINT
// opens its model): the message under way ends first, and the edition its
// STARTPRINT opened then holds the stop until its ENDPRINT has run and been
// answered, or its host has left.
void arretApresEdition()
{
    if (!s_arretApresEdition || s_profondeur > 0)
        return;
    if (s_proprietaire != 0 && s_proprietaire != s_arretPartant) {
        if (!std::exchange(s_arretAttenteDite, true))
            fa_App_Tracer(QStringLiteral("Arrêt de l'application en attente de la fin de l'édition d'un autre hôte"));
        return;
    }
    std::exchange(s_arretApresEdition, {})();
}

void planifierReveil()
{
    if (s_reveilPlanifie)
        return;
    s_reveilPlanifie = true;
    QTimer::singleShot(0, qApp, [] {
        s_reveilPlanifie = false;
        reveiller();
    });
}

// Between two messages: what waited for the message under way, then the
// stop, then the turn of the first conversation that waits and may go.
void reveiller()
{
    if (s_profondeur > 0)
        return;   // the end of the message under way plans it again
    // The stop under way (its closing question open) holds every
    // conversation, and what waits for a message, until it returns: a call
    // from inside it changes nothing; the stop's return plans the next one.
    if (s_arretEnCours)
        return;
    while (!s_apres.empty()) {
        std::function<void()> action = std::move(s_apres.front());
        s_apres.pop_front();
        action();
    }
    if (s_arret) {
        std::function<void()> arret = std::exchange(s_actionArret, {});
        if (arret) {
            struct EnCours {
                EnCours() { s_arretEnCours = true; }
                ~EnCours() { s_arretEnCours = false; }
            } enCours;
            arret();
        }
        // A stop that did not end the program (a window kept open) lets
        // the conversations go on, after what waited meanwhile for a message.
        s_arret = false;
        if (!s_apres.empty()) {
            planifierReveil();
            return;
        }
    }
    // Each waiter is called once here at most: one that asks again without
    // taking its turn (its edition order now held) lets the next one go.
    std::vector<quint64> appeles;
    while (s_profondeur == 0 && !s_arret && s_apres.empty()) {
        std::erase_if(s_attentes, [](const Attente& a) { return !a.contexte; });
        const auto it = std::find_if(s_attentes.begin(), s_attentes.end(), [&](const Attente& a) {
            return peutPasser(a) && std::find(appeles.begin(), appeles.end(), a.numero) == appeles.end();
        });
        if (it == s_attentes.end())
            return;
        const quint64 numero = it->numero;
        appeles.push_back(numero);
        const std::function<void()> reprise = it->reprise;
        const quint64 avant = s_messages;
        if (reprise)
            reprise();
        // A waiter that neither took its turn nor asked again waits no more.
        std::erase_if(s_attentes, [numero](const Attente& a) { return a.numero == numero; });
        if (s_messages != avant)
            return;   // the end of that message plans the next turn
    }
}

} // namespace

Conversation& fa_Conversation()
{
    return record(s_profondeur > 0 ? s_courante : s_montree);
}

Conversation& fa_Conversation(int c)
{
    return record(c);
}

int fa_Conversation_montree()
{
    return s_montree;
}

void fa_Pour_chaque_conversation(const std::function<void(int, Conversation&)>& f)
{
    for (auto& [c, r] : s_records)
        f(c, *r);
}

int fa_Nouvelle_conversation()
{
    return ++s_derniere;
}

int fa_Conversation_courante()
{
    return s_courante;
}

bool fa_Occupe()
{
    return s_profondeur > 0;
}

bool fa_Peut_traiter(int c, bool edition)
{
    if (s_arret || s_profondeur > 0 || !s_apres.empty())
        return false;
    if (edition && s_proprietaire != 0 && s_proprietaire != c)
        return false;
    // Turns: a conversation that waits and may go comes first; a waiting
    // conversation that asks takes its turn.
    for (auto it = s_attentes.begin(); it != s_attentes.end(); ++it) {
        if (it->conversation == c) {
            s_attentes.erase(it);
            return true;
        }
        if (peutPasser(*it))
            return false;
    }
    return true;
}

void fa_Attendre(int c, bool edition, QObject* contexte, std::function<void()> reprise)
{
    Attente a{c, edition, ++s_dernierNumero, contexte, std::move(reprise)};
    const auto it = std::find_if(s_attentes.begin(), s_attentes.end(),
                                 [c](const Attente& x) { return x.conversation == c; });
    if (it != s_attentes.end())
        *it = std::move(a);
    else
        s_attentes.push_back(std::move(a));
    // What holds it ends with a message (its end plans the next turn), a
    // conversation's end or a stop (both planned); when nothing is under
    // way, the turn is given from the event loop.
    if (s_profondeur == 0)
        planifierReveil();
}

Message::Message(int c) : m_avant(s_courante)
{
    ++s_profondeur;
    ++s_messages;
    s_courante = c;
    montrer(c);
}

Message::~Message()
{
    // The message has been answered: the log of an edition it ended, which
    // holds that reply, is archived (its record may have gone meanwhile).
    if (s_records.count(s_courante))
        fa_Pil_Archiver_en_attente(s_courante);
    --s_profondeur;
    s_courante = m_avant;
    if (s_profondeur == 0)
        arretApresEdition();
    // Between two messages of a lone host nothing waits: no call is posted.
    if (s_profondeur == 0 && (!s_attentes.empty() || !s_apres.empty() || s_arret))
        planifierReveil();
}

void fa_Apres_message(std::function<void()> action)
{
    s_apres.push_back(std::move(action));
    planifierReveil();
}

bool fa_Arret_demande()
{
    return s_arret;
}

void fa_Demander_arret(std::function<void()> arret)
{
    if (s_arret)
        return;
    s_arret = true;
    s_actionArret = std::move(arret);
    planifierReveil();
}

void fa_Ouvrir_edition()
{
    s_proprietaire = s_courante;
}

void fa_Fermer_edition()
{
    if (s_proprietaire == s_courante)
        s_proprietaire = 0;
}

int fa_Proprietaire_edition()
{
    return s_proprietaire;
}

bool fa_Ordre_remplissage(const QString& word)
{
    static const QStringList mots = {"NEWHEADER", "NEWPAGE", "NEWROW", "SETFIELD"};
    return mots.contains(word);
}

bool fa_Ordre_fin_exemplaires(const QString& word)
{
    static const QStringList mots = {"NEWHEADER", "STARTCAT", "ADDNODE"};
    return mots.contains(word);
}

bool fa_Ordre_edition(const QString& word)
{
    static const QStringList mots = {"SETDEVICE", "STARTPRINT",    "SETSPOOLNAME", "ENDPRINT",
                                     "SELECTCOPY", "ENDSELECTCOPY", "INITVARLIST"};
    return fa_Ordre_remplissage(word) || mots.contains(word);
}

void fa_Fin_conversation(int c, std::function<void()> reprise, bool garder)
{
    retirerAttente(c);
    fa_Apres_message([c, garder, reprise = std::move(reprise)] {
        if (reprise)
            reprise();
        if (s_proprietaire == c)
            s_proprietaire = 0;
        arretApresEdition();
        if (garder || c == 0)
            return;
        // Nothing of it is read by the next host, and no window stays for it.
        fa_Pil_Retirer_fenetres_conversation(c);
        s_records.erase(c);
        if (s_montree == c) {
            s_records.erase(0);
            s_montree = -1;
            montrer(0);
        }
    });
}

void fa_Arreter_apres_edition(int partant, std::function<void()> arret)
{
    s_arretApresEdition = std::move(arret);
    s_arretPartant = partant;
    s_arretAttenteDite = false;
    // Between two messages it is decided at once (the leaving conversation's
    // own edition is taken back with it, and does not hold it); during a
    // message, at its end, when the edition it may open is there.
    if (s_profondeur > 0 && s_proprietaire != 0 && s_proprietaire != partant) {
        s_arretAttenteDite = true;
        fa_App_Tracer(QStringLiteral("Arrêt de l'application en attente de la fin de l'édition d'un autre hôte"));
    }
    arretApresEdition();
}

void fa_Armer_arret_depart()
{
    Conversation& courante = fa_Conversation();
    for (auto& [c, r] : s_records)
        r->arretDepart = false;
    courante.arretDepart = true;
}

void fa_Reinitialiser()
{
    s_courante = 0;
    s_profondeur = 0;
    s_proprietaire = 0;
    s_arret = false;
    s_arretEnCours = false;
    s_actionArret = {};
    s_attentes.clear();
    s_apres.clear();
    s_messages = 0;
    s_arretApresEdition = {};
    s_arretPartant = 0;
    s_arretAttenteDite = false;
    s_records.clear();
    s_montree = -1;
    montrer(0);
}

} // namespace tour

Conversation::Conversation() = default;
Conversation::~Conversation() = default;
