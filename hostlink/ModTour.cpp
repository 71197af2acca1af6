#include "hostlink/ModTour.h"

#include "hostlink/frmComCnDDE.h"

#include <QCoreApplication>
#include <QHash>
#include <QTimer>
#include <deque>
#include <utility>

namespace tour {

namespace {

int s_derniere = 0;        // last conversation number given
int s_courante = 0;        // conversation whose message is handled
int s_profondeur = 0;      // messages under way (one at most, as the carriers use it)
int s_proprietaire = 0;    // conversation owning the open edition
bool s_arret = false;
std::function<void()> s_actionArret;
bool s_reveilPlanifie = false;

struct Attente {
    QPointer<QObject> contexte;
    std::function<void()> reprise;
};
std::deque<Attente> s_attentes;
std::deque<std::function<void()>> s_apres;
std::function<void()> s_arretApresEdition;   // a stop that waits for the edition under way
int s_arretAutoDe = 0;                       // conversation whose direct print armed the automatic stop

// What the reply panel shows for each conversation: its status word and
// its spool name. The panel holds those of `s_panneauDe`.
struct Valeurs {
    QString execOk;
    QString docFinal;
};
QHash<int, Valeurs> s_valeurs;
int s_panneauDe = 0;

void montrerPanneau(int c)
{
    if (c == s_panneauDe)
        return;
    frmComCnDDE* p = frmComCnDDE::instance();
    if (!p) {
        s_panneauDe = c;
        return;
    }
    // Values written outside any conversation (by the program itself) are
    // the arriving conversation's; another conversation's are kept aside.
    if (s_panneauDe != 0 || s_valeurs.contains(c)) {
        if (s_panneauDe != 0)
            s_valeurs.insert(s_panneauDe, Valeurs{p->execOk(), p->docFinal()});
        const Valeurs v = s_valeurs.take(c);
        p->setExecOk(v.execOk);
        p->setDocFinal(v.docFinal);
    }
    s_panneauDe = c;
}

void reveiller();

// The stop that waited for another conversation's edition, once none is open.
void arretApresEdition()
{
    if (s_arretApresEdition && s_proprietaire == 0)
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
// stop, then the conversations that wait for their turn.
void reveiller()
{
    if (s_profondeur > 0)
        return;   // the end of the message under way plans it again
    while (!s_apres.empty()) {
        std::function<void()> action = std::move(s_apres.front());
        s_apres.pop_front();
        action();
    }
    if (s_arret) {
        std::function<void()> arret = std::exchange(s_actionArret, {});
        if (arret)
            arret();
        // A stop that did not end the program (a window kept open) lets
        // the conversations go on.
        s_arret = false;
    }
    for (Attente& a : std::exchange(s_attentes, {}))
        if (a.contexte && a.reprise)
            a.reprise();
}

} // namespace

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
    return !edition || s_proprietaire == 0 || s_proprietaire == c;
}

void fa_Attendre(QObject* contexte, std::function<void()> reprise)
{
    // Once per waiter. What blocks it ends with a message (its end wakes the
    // waiters), a conversation's end or a stop (both already planned).
    for (const Attente& a : s_attentes)
        if (a.contexte == contexte)
            return;
    s_attentes.push_back(Attente{contexte, std::move(reprise)});
}

Message::Message(int c) : m_avant(s_courante)
{
    ++s_profondeur;
    s_courante = c;
    montrerPanneau(c);
}

Message::~Message()
{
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

bool fa_Ordre_edition(const QString& word)
{
    static const QStringList mots = {"SETDEVICE", "STARTPRINT", "SETSPOOLNAME", "NEWHEADER",  "NEWPAGE",    "NEWROW",
                                     "SETFIELD",  "ENDPRINT",   "SELECTCOPY",   "ENDSELECTCOPY", "INITVARLIST"};
    return mots.contains(word);
}

void fa_Fin_conversation(int c, std::function<void()> reprise)
{
    fa_Apres_message([c, reprise = std::move(reprise)] {
        if (reprise)
            reprise();
        if (s_proprietaire == c)
            s_proprietaire = 0;
        arretApresEdition();
        s_valeurs.remove(c);
        if (s_panneauDe == c) {
            // Nothing of it is read by the next host.
            s_panneauDe = 0;
            if (frmComCnDDE* p = frmComCnDDE::instance()) {
                p->setExecOk(QString());
                p->setDocFinal(QString());
            }
        }
    });
}

void fa_Arreter_apres_edition(int partant, std::function<void()> arret)
{
    s_arretApresEdition = std::move(arret);
    // The leaving conversation's own edition is taken back with it.
    if (s_proprietaire == partant)
        std::exchange(s_arretApresEdition, {})();
    else
        arretApresEdition();
}

void fa_Armer_arret_auto()
{
    s_arretAutoDe = s_courante;
}

int fa_Arret_auto_de()
{
    return s_arretAutoDe;
}

void fa_Reinitialiser()
{
    s_courante = 0;
    s_profondeur = 0;
    s_proprietaire = 0;
    s_arret = false;
    s_actionArret = {};
    s_attentes.clear();
    s_apres.clear();
    s_valeurs.clear();
    s_panneauDe = 0;
    s_arretApresEdition = {};
    s_arretAutoDe = 0;
}

} // namespace tour
