// ModPilote: the host command language's common part: the host-link state
// reset, parameter conversions, host names, splitting an order, the dispatcher.

#include "hostlink/ModPilote.h"
#include "hostlink/ModPilote_p.h"
#include "hostlink/ModTour.h"
#include "hostlink/frmSocketTCP.h"

#include "document/ClaDoc.h"
#include "editor/frmDoc.h"
#include "platform/AppError.h"
#include "platform/Yield.h"
#include "rules/ClaCat.h"
#include "services/ModComOutils1.h"
#include "services/ModFormat.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/ModRecuperation.h"
#include "shell/frmMain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace pilote {

// Orders under way in the dispatcher: more than one when an order arrives
// through one carrier while an order of the other runs and yields.
int s_ordresEnCours = 0;

int s_arretFermeture = -1;

void tracer(const QString& s) { fa_App_Tracer(s); }

// The parameter i (from 0) of the order; "" when the order has fewer.
QString param(int i)
{
    if (i > g_NbParams || i >= g_Params.size())
        return QString();
    return g_Params.at(i);
}

frmComCnDDE* panneau() { return frmComCnDDE::instance(); }

void ecrireExecOk(const QString& v)
{
    if (auto* p = panneau())
        p->setExecOk(v);
}

void ecrireSlot(int i, const QString& v)
{
    if (auto* p = panneau())
        p->setEnreg(i, v);
}

// The reply of an order that went through: "OK", and the last slot blank.
void repondreOk()
{
    ecrireExecOk(QStringLiteral("OK"));
    ecrireSlot(49, QStringLiteral(" "));
}

void ecrireTousSlots(const QString& v)
{
    for (int j = 0; j < 50; ++j)
        ecrireSlot(j, v);
}

} // namespace pilote

using namespace pilote;

namespace {

[[noreturn]] void typeIncompatible()
{
    throw AppError(13, QStringLiteral("Type incompatible"));
}

// A catalogue or model name names its log file under the rule of every
// name a host sends: the command itself refuses the names refused here.
bool nomJournalAdmis(const QString& name)
{
    return !name.isEmpty() && fc_Nom_hote_admis(name);
}

// ---- each host's job logs into its own file ----
// An order belongs to its host's catalogue (STARTCAT to ENDCAT) or, any
// other, to its host's edition; the lines it logs go to that job's log,
// else to the host's other job's log when only that one is open; the lines
// of a host's edition order logged before its STARTPRINT opens its edition's
// log (its SETDEVICE) are kept for that log. Outside an order, the lines of a
// host's message (its carrier's) go to its edition's log, else its
// catalogue's. A carrier's own lines (a connection, a read: LignesDuPorteur)
// belong to no job, and anything else logs as the program does.
enum class Travail { Aucun, Edition, Catalogue };
Travail s_travail = Travail::Aucun;   // the job of the order under way
bool s_ordreEdition = false;          // that order is one of an edition's
JournalFichier* s_journalImpose = nullptr;   // the job whose lines are logged (DansJournal)
int s_porteur = 0;                    // a carrier's own lines are logged (LignesDuPorteur)

bool ordreCatalogue(const QString& word)
{
    return word == QLatin1String("STARTCAT") || word == QLatin1String("ADDVAR") || word == QLatin1String("ADDNODE")
           || word == QLatin1String("ENDCAT");
}

JournalFichier* journalDuTravail()
{
    if (s_porteur > 0)
        return nullptr;
    if (s_journalImpose && s_journalImpose->ouvert())
        return s_journalImpose;
    Travail t = s_travail;
    if (t == Travail::Aucun) {
        if (!tour::fa_Occupe())
            return nullptr;
        t = Travail::Edition;
    }
    Conversation& h = tour::fa_Conversation();
    // Lines of its edition's orders before its STARTPRINT go into the log
    // that STARTPRINT opens, kept until then.
    if (t == Travail::Edition && s_ordreEdition && !h.journalEdition.ouvert())
        return &h.journalEdition;
    JournalFichier& sien = t == Travail::Catalogue ? h.journalCatalogue : h.journalEdition;
    JournalFichier& autre = t == Travail::Catalogue ? h.journalEdition : h.journalCatalogue;
    if (sien.ouvert())
        return &sien;
    if (autre.ouvert())
        return &autre;
    return nullptr;
}

[[maybe_unused]] const bool s_routageEnregistre = (fa_App_Enregistrer_routage(&journalDuTravail), true);

// The job of an order, from its start to its end (orders may run inside
// another one's yield: each gets back the one it found).
class OrdreDuTravail
{
public:
    explicit OrdreDuTravail(const QString& word)
        : m_avant(std::exchange(s_travail, ordreCatalogue(word) ? Travail::Catalogue : Travail::Edition)),
          m_editionAvant(std::exchange(s_ordreEdition, tour::fa_Ordre_edition(word)))
    {
    }
    ~OrdreDuTravail()
    {
        s_travail = m_avant;
        s_ordreEdition = m_editionAvant;
    }
    OrdreDuTravail(const OrdreDuTravail&) = delete;
    OrdreDuTravail& operator=(const OrdreDuTravail&) = delete;

private:
    Travail m_avant;
    bool m_editionAvant;
};

QString motDeOrdre(const QString& order)
{
    const qsizetype i = order.indexOf(u'(');
    return i < 0 ? order : order.left(i);
}

} // namespace

LignesDuPorteur::LignesDuPorteur()
{
    ++s_porteur;
}

LignesDuPorteur::~LignesDuPorteur()
{
    --s_porteur;
}

void fa_Pil_Tracer_porteur(const QString& text)
{
    const LignesDuPorteur porteur;
    fa_App_Tracer(text);
}

struct TravailDuMessage::Ordre {
    OrdreDuTravail travail;
    explicit Ordre(const QString& word) : travail(word) {}
};

TravailDuMessage::TravailDuMessage(const QString& order)
{
    if (!order.isEmpty())
        m_ordre = std::make_unique<Ordre>(motDeOrdre(order));
}

TravailDuMessage::~TravailDuMessage() = default;

pilote::DansJournal::DansJournal(JournalFichier& journal) : m_avant(std::exchange(s_journalImpose, &journal)) {}

pilote::DansJournal::~DansJournal()
{
    s_journalImpose = m_avant;
}

void fa_Pil_Tracer_ordre(const QString& order, const QString& text)
{
    const OrdreDuTravail travail(motDeOrdre(order));
    fa_App_Tracer(text);
}

bool fa_Pil_Ordre_ouvre_journal(const QString& order)
{
    const QString word = motDeOrdre(order);
    return word == QLatin1String("STARTPRINT") || word == QLatin1String("STARTCAT");
}

bool fa_Pil_Ordre_clot_journal(const QString& order)
{
    const QString word = motDeOrdre(order);
    return word == QLatin1String("ENDPRINT") || word == QLatin1String("ENDCAT");
}

// ===========================================================================
// State
// ===========================================================================

void fa_Pil_Reinitialiser()
{
    g_Params.clear();
    g_NbParams = -1;
    tour::fa_Reinitialiser();
}

// ===========================================================================
// Conversions
// ===========================================================================

int16_t fa_Pil_Entier(const QString& text)
{
    const double v = std::nearbyint(ModFormat::Val(text));
    if (!(v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max()))
        throw AppError(apperr::Overflow, QStringLiteral("Dépassement de capacité"));
    return int16_t(v);
}

namespace {
// A whole text that is a number: optional blanks, sign, digits with one "."
// or ",", optional exponent. The value, or none.
std::optional<double> nombreEntier(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QString s = t;
    s.replace(u',', u'.');
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
} // namespace

bool fa_Pil_Booleen(const QString& text)
{
    if (const auto v = nombreEntier(text))
        return *v != 0;
    const QString w = text.trimmed().toUpper();
    if (w == QLatin1String("TRUE") || w == QLatin1String("VRAI"))
        return true;
    if (w == QLatin1String("FALSE") || w == QLatin1String("FAUX"))
        return false;
    typeIncompatible();
}

int32_t fa_Pil_Long(const QString& text)
{
    const auto v = nombreEntier(text);
    if (!v)
        typeIncompatible();
    const double r = std::nearbyint(*v);
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
        throw AppError(apperr::Overflow, QStringLiteral("Dépassement de capacité"));
    return int32_t(r);
}

// ===========================================================================
// Names sent by a host
// ===========================================================================

QString fa_Pil_Chemin_hote(const QString& root, const QString& name, const QString& extension,
                           const QString& what)
{
    QString n = name;
    n.replace(u'\\', u'/');
    if (!fc_Nom_hote_admis(name)) {
        QString shown = name;
        shown.replace(QChar(0), QStringLiteral("\\0"));
        tracer(QStringLiteral("ANOMALIE nom refusé (") + what + QStringLiteral(") : ") + shown);
        return QString();
    }
    QString base = root;
    base.replace(u'\\', u'/');
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (n.isEmpty())
        return base + extension;   // the folder itself (lists), or a name that cannot exist
    return base + u'/' + n + extension;
}

// ===========================================================================
// Splitting
// ===========================================================================

void fm_Ajouter_parametre(const QString& list, int start, int end)
{
    // Positions from 1, the piece from start to end included.
    QString piece = (end >= start) ? list.mid(start - 1, end - start + 1) : QString();
    if (piece.size() > 1) {
        if (piece.startsWith(u'"'))
            piece.remove(0, 1);
        if (piece.endsWith(u'"'))
            piece.chop(1);
    }
    ++g_NbParams;
    while (g_Params.size() > g_NbParams + 1)
        g_Params.removeLast();
    if (g_Params.size() == g_NbParams + 1)
        g_Params[g_NbParams] = piece;
    else
        g_Params.append(piece);
}

void fm_Extraire_parametres(const QString& list)
{
    const int len = int(list.size());
    int last = 0;
    while (true) {
        if (last >= len)
            break;
        int sep = -1;
        if (list.at(last) == u'"') {   // the character after `last`
            const int at = int(list.indexOf(QStringLiteral("\","), last));
            if (at < 0)
                break;
            sep = at + 2;              // the comma of the pair, from 1
        } else {
            const int at = int(list.indexOf(u',', last));
            if (at < 0)
                break;
            sep = at + 1;
        }
        fm_Ajouter_parametre(list, last + 1, sep - 1);
        last = sep;
    }
    fm_Ajouter_parametre(list, last + 1, len);
    // A new list leaves no strings of an older, longer one behind.
    while (g_Params.size() > g_NbParams + 1)
        g_Params.removeLast();
}

void fa_Pil_Executer_ordre(const QString& orderIn)
{
    g_NbParams = -1;
    QString order = orderIn;
    const int open = int(order.indexOf(u'('));
    if (open == 0)
        return;
    QString word = order;
    if (open > 0) {
        if (!order.endsWith(u')'))
            order.append(u')');
        word = order.left(open);
        fm_Extraire_parametres(order.mid(open + 1, order.size() - open - 2));
    }
    fa_Pil_Aiguillage(word);
}

// ===========================================================================
// Dispatcher
// ===========================================================================

namespace {
std::function<void()> s_arret;
}

void fa_Pil_Regler_arret(std::function<void()> arret)
{
    s_arret = std::move(arret);
}

namespace {
// The stop `arret` (or the one the tests put in its place) of a host's
// request (conversation `demandeur`) runs once no message is handled, and
// not before every other host's edition begun has ended: its ENDPRINT run
// and answered, or its host gone; an edition whose STARTPRINT runs when the
// stop is asked for among them. Meanwhile that host's messages are handled
// as before.
void fm_Arreter_apres_edition(int demandeur, std::function<void()> arret)
{
    tour::fa_Arreter_apres_edition(demandeur, [arret = std::move(arret)] {
        if (s_arret)
            s_arret();
        else
            tour::fa_Demander_arret(arret);
    });
}
} // namespace

namespace {
// A document window whose save failed at an unattended stop: its document
// is kept as a recovery copy (lost only when the copy cannot be written,
// with its reason), and nothing asks about it again.
void garderALArret(frmDoc& d, const QDateTime& moment)
{
    tracer(QStringLiteral("ERREUR enregistrement impossible à l'arrêt : ") + d.x_Doc->FileName + QStringLiteral(" (")
           + d.x_Doc->FilePath + QLatin1Char(')') + fa_App_Garder_copie_recuperation(d, moment));
    d.x_Doc->setLocked(true);
}

bool aSauver(const frmDoc* d)
{
    return d && d->x_Doc && d->x_Doc->Modified() && !d->x_Doc->Locked();
}
} // namespace

void fa_Pil_Arreter_application(int demandeur)
{
    tracer(QStringLiteral("Arrêt de l'application demandé par l'hôte"));
    // While it waits (another host's edition, its closing question), no new
    // TCP client is taken.
    if (frmSocketTCP* t = frmSocketTCP::instance())
        t->fa_Arret_en_attente();
    if (demandeur < 0)
        demandeur = tour::fa_Conversation_courante();
    fm_Arreter_apres_edition(demandeur, [demandeur] {
        // On a print-server station, or without a display, nobody answers
        // the closing questions: the stop is not theirs to cancel.
        const bool sansTemoin = g_DefPoste == 20 || !msgbox::attended();
        const msgbox::Unattended garde(sansTemoin);
        // The windows it closes, it closes for its host.
        struct Fermeture {
            int avant;
            ~Fermeture() { s_arretFermeture = avant; }
        } fermeture{std::exchange(s_arretFermeture, demandeur)};
        const QDateTime moment = QDateTime::currentDateTime();
        if (sansTemoin) {
            // Each window in its turn, its question answered "Oui": one
            // save that fails keeps no other from being saved. Nobody can do
            // anything about the one that failed: it is kept as a recovery
            // copy, and the stop ends the program all the same.
            QList<QPointer<frmDoc>> fenetres;
            for (frmDoc* d : frmDoc::fenetres())
                fenetres << d;
            for (const QPointer<frmDoc>& d : fenetres) {
                if (yield::programEnding())
                    break;
                if (aSauver(d) && d->fm_Demander_sauvegarde() == 2 && aSauver(d) && !yield::programEnding())
                    garderALArret(*d, moment);
            }
        }
        // Closing the main window closes the document windows first (each
        // may cancel); once it is closed the program ends, whatever hidden
        // window is still loaded.
        frmMain* m = frmMain::instance();
        if (!m || m->close()) {
            QCoreApplication::quit();
            return;
        }
        if (sansTemoin) {
            // A save that a signal cut short: kept in the same way.
            for (frmDoc* d : frmDoc::fenetres())
                if (aSauver(d))
                    garderALArret(*d, moment);
            if (!m->close())
                tracer(QStringLiteral("Arrêt de l'application sans fermeture des fenêtres"));
            QCoreApplication::quit();
            return;
        }
        // The user kept the program: the hosts go on.
        tracer(QStringLiteral("Arrêt de l'application annulé"));
        if (frmSocketTCP* t = frmSocketTCP::instance())
            t->fa_Reprendre_apres_arret();
    });
}

void fa_Pil_Aiguillage(const QString& word)
{
    using Routine = void (*)();
    struct Entree {
        const char* mot;
        Routine routine;
    };
    static const Entree table[] = {
        {"STARTCAT", fm_Commande_StartCat},
        {"ADDVAR", fm_Commande_AddVar},
        {"ADDNODE", fm_Commande_AddNode},
        {"ENDCAT", fm_Commande_EndCat},
        {"SETDEVICE", fm_Commande_SetDevice},
        {"STARTPRINT", fm_Commande_StartPrint},
        {"SETSPOOLNAME", fm_Commande_SetSpoolName},
        {"NEWHEADER", fm_Commande_NewHeader},
        {"NEWPAGE", fm_Commande_NewPage},
        {"NEWROW", fm_Commande_NewRow},
        {"SETFIELD", fm_Commande_SetField},
        {"ENDPRINT", fm_Commande_EndPrint},
        {"SELECTCOPY", fm_Commande_SelectCopy},
        {"ENDSELECTCOPY", fm_Commande_EndSelectCopy},
        {"INITDOCLIST", fm_Commande_InitDocList},
        {"INITDOCDATELIST", fm_Commande_InitDocDateList},
        {"TRANSDOCLIST", fm_Commande_TransDocList},
        {"INITVARLIST", fm_Commande_InitVarList},
        {"TRANSVARLIST", fm_Commande_TransVarList},
    };
    const OrdreDuTravail travail(word);
    try {
        // An order of an edition whose window was closed goes, unlogged:
        // its ENDPRINT says how many went.
        if (fa_Pil_Ordre_abandonne(word))
            return;
        // An edition whose window the user closed ends at the host's next
        // STARTPRINT, its log archived before the new edition's opens (at
        // its name, maybe).
        if (word == QLatin1String("STARTPRINT") && hote().editionFermee)
            terminerEditionFermee(hote(), QStringLiteral("ERREUR édition non imprimée : sa fenêtre a été fermée, "
                                                         "son hôte commence une autre édition sans ENDPRINT"));
        // The log of its previous edition, archived once that edition's
        // message was answered, goes before this one opens.
        if (word == QLatin1String("STARTPRINT"))
            archiverEnAttente(hote());
        if (g_Journal && (word == QLatin1String("STARTCAT") || word == QLatin1String("STARTPRINT"))) {
            // The whole catalogue or edition goes to a log file of its own,
            // the host's: another host's job never closes it.
            const QString name = param(0);
            Conversation& h = hote();
            // A catalogue built again keeps its previous build's log (why
            // its save failed, say) as an archive.
            if (g_NbParams >= 0 && nomJournalAdmis(name)) {
                if (word == QLatin1String("STARTCAT"))
                    fa_App_Ouvrir_journal_en_gardant(h.journalCatalogue, name);
                else
                    fa_App_Ouvrir_journal(h.journalEdition, name);
            }
        }
        for (const Entree& e : table) {
            if (word == QLatin1String(e.mot)) {
                ++s_ordresEnCours;
                struct Fin {
                    ~Fin() { --s_ordresEnCours; }
                } fin;
                e.routine();
                return;
            }
        }
        if (word == QLatin1String("STOPBRIVALIN")) {
            fa_Pil_Arreter_application();
            return;
        }
        tracer(QStringLiteral("Commande non traitée : ") + word);
    } catch (const std::exception& e) {
        msgbox::showTrapped(QStringLiteral("fa_Pil_Aiguillage"), e, msgbox::Information);
    }
}

