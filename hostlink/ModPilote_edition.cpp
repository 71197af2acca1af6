// ModPilote, edition commands: SETDEVICE, STARTPRINT, SETSPOOLNAME, NEWHEADER, NEWPAGE,
// NEWROW, SETFIELD, SELECTCOPY, ENDSELECTCOPY and ENDPRINT, with the state they share.

#include "hostlink/ModPilote.h"
#include "hostlink/ModPilote_p.h"
#include "hostlink/ModTour.h"
#include "hostlink/frmSocketTCP.h"

#include "document/ClaDoc.h"
#include "edition/ModImpression.h"
#include "edition/frmApercu.h"
#include "editor/frmDoc.h"
#include "platform/AppError.h"
#include "platform/FileNames.h"
#include "platform/Yield.h"
#include "platform/print/PrinterDialog.h"
#include "platform/print/VSPrinter.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/ModDemarrage.h"
#include "shell/frmMain.h"

#include <QDateTime>
#include <utility>
#include <vector>

using namespace pilote;

namespace {

// The printer of the print job: the print control's, or the one named for
// the job that is not there (it prints on no other).
QString imprimanteCourante()
{
    frmApercu* a = frmApercu::instance();
    if (a && !a->x_ImprimantePartie.isEmpty())
        return a->x_ImprimantePartie;
    return (a && a->vp) ? a->vp->Device() : QString();
}

// A document window goes, with the sub-window that frames it: a host order
// never deletes a window (the user may be in one of its methods, zooming
// it), it takes it away and the event loop deletes it. No host's record
// keeps it.
void retirerFenetre(frmDoc* doc)
{
    tour::fa_Pour_chaque_conversation([doc](int, Conversation& r) {
        if (r.v_frmDoc == doc)
            r.v_frmDoc = nullptr;
        if (r.fenetreGardee == doc)
            r.fenetreGardee = nullptr;
    });
    doc->fa_Doc_Retirer();
}

// The name an edition's print publishes: its spool name, else its own.
QString nomPublie(const ClaDoc& d)
{
    return d.SpoolName().trimmed().isEmpty() ? d.GetPrintName() : d.SpoolName();
}

// The printer the print job of host `h`'s edition is armed on (frmApercu's
// x_Device): the one its SETDEVICE chose, "" (the system's default) when it
// chose none. A printer it named that is not there (none matched its name,
// or the queue went since) is chosen in the printer dialog where somebody
// answers it; where nobody does, the edition prints on no printer: the job
// is armed on that name, which its print says is not there (`inconnue`
// when none ever matched). A preview (mode 2) is printed, if at all, by a
// user from its window: it keeps the choice as it stands.
QString imprimanteDeLEdition(const Conversation& h, int16_t mode, bool* inconnue)
{
    *inconnue = false;
    if (mode < 3)
        return h.imprimante;
    const bool dialogue = printerdialog::answered();
    if (h.imprimante == QLatin1String("?")) {
        if (dialogue || h.imprimanteDemandee.isEmpty())
            return h.imprimante;
        tracer(QStringLiteral("ANOMALIE imprimante inconnue : ") + h.imprimanteDemandee
               + QStringLiteral(" ; personne ne peut en choisir une autre, l'édition ne sera imprimée nulle part"));
        *inconnue = true;
        return h.imprimanteDemandee;
    }
    if (!h.imprimante.isEmpty() && !fa_Imp_Imprimante_presente(h.imprimante)) {
        if (dialogue) {
            tracer(QStringLiteral("ANOMALIE l'imprimante ") + h.imprimante
                   + QStringLiteral(" n'existe plus : elle est à choisir dans le dialogue d'impression"));
            return QStringLiteral("?");
        }
        tracer(QStringLiteral("ANOMALIE l'imprimante ") + h.imprimante
               + QStringLiteral(" n'existe plus ; personne ne peut en choisir une autre, l'édition ne sera imprimée "
                                "nulle part"));
    }
    return h.imprimante;
}

// The line of an edition that the program's end by a signal cuts short: it
// is neither printed nor published, and no user closed its window.
const QString kArretAvantFin = QStringLiteral("ERREUR édition non imprimée : arrêt du programme avant sa fin");

// Why the window of conversation `c`'s edition goes, when a host's stop
// closes it ("" when no stop does).
QString arretDeHote(int c)
{
    if (s_arretFermeture < 0)
        return {};
    return s_arretFermeture == c ? QStringLiteral("arrêt du programme demandé par son hôte")
                                 : QStringLiteral("arrêt du programme demandé par un autre hôte");
}

// The window of conversation `c`'s open edition has been taken away before
// its ENDPRINT (its close box, Ctrl+F4, Fichier > Fermer, the main window's
// close): nothing more of that edition runs. The orders that fill it, left
// in the carrier's queue, are dropped at once, those that come later are
// dropped as they come, and its ENDPRINT answers "ERREUR". The host's other
// orders (its catalogue's, its copy mode, which a catalogue shares) run as
// they would have. The lines of that end go to the edition's own log.
// The conversation whose ENDPRINT runs (0 when none): its window closed
// then is the ENDPRINT's own business.
int s_finEdition = 0;

void editionFermee(int c, frmDoc* doc)
{
    // (Conversation 0, the program's own, has no carrier and no queue.)
    if (c == 0 || c == s_finEdition || tour::fa_Proprietaire_edition() != c)
        return;
    Conversation& r = tour::fa_Conversation(c);
    if (r.v_frmDoc != doc)
        return;
    r.v_frmDoc = nullptr;
    r.g_PremiereEntete = false;
    const DansJournal journal(r.journalEdition);
    // Its print job goes back to idle, logged in its log.
    const QString arret = arretDeHote(c);
    fa_Imp_Liberer_fenetre(doc, arret);
    // The program ends by a signal, or by a host's stop: it closes every
    // window, and no order of any host runs any more.
    if (yield::programEnding()) {
        tracer(kArretAvantFin);
        return;
    }
    // A host's stop: no ENDPRINT of it will run, its log is archived now
    // under the name its print would have published.
    if (!arret.isEmpty()) {
        r.spoolEditionFermee = doc->x_Doc ? nomPublie(*doc->x_Doc) : QString();
        terminerEditionFermee(r, QStringLiteral("ERREUR édition non imprimée : ") + arret + QStringLiteral(" avant sa fin"));
        return;
    }
    r.editionFermee = true;
    r.ordresAbandonnes = 0;
    // Its log is archived under the name its print would have published.
    if (doc->x_Doc)
        r.spoolEditionFermee = nomPublie(*doc->x_Doc);
    qint64 n = 0;
    r.entetesEnFile = 0;
    if (frmSocketTCP* t = frmSocketTCP::instance()) {
        n = t->fa_Abandonner_edition(c, &r.entetesEnFile);
        // Its SETSPOOLNAME still queued names it as it would have when it
        // runs: also when the program ends before it does (the user quits).
        const QString enFile = fa_Pil_Nom_spool(t->fa_Nom_spool_en_file(c));
        if (!enFile.isEmpty())
            r.spoolEditionFermee = enFile;
    }
    tracer(QStringLiteral("ANOMALIE fenêtre de l'édition fermée avant sa fin : ") + QString::number(n)
           + QStringLiteral(" commande(s) de l'édition abandonnée(s)"));
}

} // namespace

namespace {
void archiverMaintenant(Conversation& h, const QString& spool)
{
    try {
        fa_App_Archiver_journal(h.journalEdition, spool);
    } catch (const std::exception& e) {
        fa_App_Fermer_journal(h.journalEdition);
        tracer(QStringLiteral("ERREUR archivage du journal de l'édition ") + spool + QStringLiteral(" : ")
               + apperr::describe(e));
    }
}
} // namespace

void pilote::archiverEdition(Conversation& h, const QString& spool, bool apresReponse, bool finImpression)
{
    // An earlier edition's log still waiting goes first.
    archiverEnAttente(h);
    if (apresReponse && tour::fa_Occupe() && &h == &tour::fa_Conversation() && h.journalEdition.ouvert()) {
        h.archiveEnAttente = true;
        h.archiveFinImpression = finImpression;
        h.spoolArchive = spool;
        return;
    }
    if (finImpression)
        fa_App_Archiver_journal(h.journalEdition, spool);   // its failure is the ENDPRINT's
    else
        archiverMaintenant(h, spool);
}

void pilote::archiverEnAttente(Conversation& h)
{
    if (!h.archiveEnAttente)
        return;
    h.archiveEnAttente = false;
    const QString spool = std::exchange(h.spoolArchive, {});
    if (!std::exchange(h.archiveFinImpression, false)) {
        archiverMaintenant(h, spool);
        return;
    }
    try {
        fa_App_Archiver_journal(h.journalEdition, spool);
    } catch (const std::exception& e) {
        // As when its ENDPRINT fails: its box, and its host reads "ERREUR".
        msgbox::showTrapped(QStringLiteral("fm_Commande_EndPrint"), e, msgbox::Information);
        if (&h == &tour::fa_Conversation())
            ecrireExecOk(QStringLiteral("ERREUR"));
        else
            h.exec_ok = QStringLiteral("ERREUR");
    }
}

void fa_Pil_Archiver_en_attente(int conversation)
{
    archiverEnAttente(tour::fa_Conversation(conversation));
}

QString fa_Pil_Nom_spool(const QString& nameIn)
{
    QString name = nameIn;
    while (name.endsWith(u' '))
        name.chop(1);
    return !name.trimmed().isEmpty() && filenames::isPlainName(name) ? name : QString();
}

void pilote::terminerEditionFermee(Conversation& h, const QString& ligne, bool archiver, bool apresReponse)
{
    {
        const DansJournal journal(h.journalEdition);
        tracer(ligne);
    }
    h.editionFermee = false;
    h.ordresAbandonnes = 0;
    h.entetesEnFile = 0;
    const QString spool = std::exchange(h.spoolEditionFermee, {});
    if (!archiver || spool.isEmpty()) {
        fa_App_Fermer_journal(h.journalEdition);
        return;
    }
    archiverEdition(h, spool, apresReponse);
}

void fa_Pil_Terminer_editions_fermees()
{
    tour::fa_Pour_chaque_conversation([](int c, Conversation& r) {
        fa_Pil_Archiver_en_attente(c);
        if (r.editionFermee)
            terminerEditionFermee(r, QStringLiteral("ERREUR édition non imprimée : sa fenêtre a été fermée, "
                                                    "le programme s'arrête avant son ENDPRINT"));
    });
}

bool fa_Pil_Ordre_abandonne(const QString& word)
{
    Conversation& h = hote();
    if (!h.editionFermee || !tour::fa_Ordre_remplissage(word))
        return false;
    // A header dropped still ends the copy mode, as it does when it runs:
    // the host's next catalogue entries are not copy variables.
    if (tour::fa_Ordre_fin_exemplaires(word)) {
        h.g_ModeExemplaire = false;
        h.g_NbExemplaires = 0;
        // One dropped at the close already, left in the queue for this.
        if (h.entetesEnFile > 0) {
            --h.entetesEnFile;
            return true;
        }
    }
    ++h.ordresAbandonnes;
    return true;
}

// ===========================================================================
// Edition commands
// ===========================================================================

void fm_Commande_SetDevice()
{
    if (g_NbParams < 0) {
        tracer(QStringLiteral("ANOMALIE nombre de paramètres - SetDevice"));
        return;
    }
    // The choice is the host's own, kept in its record for its editions:
    // the print job takes it when its STARTPRINT arms it.
    Conversation& h = hote();
    bool trouvee = false;
    h.imprimante = fa_Imp_Imprimante_du_motif(param(0), true, &trouvee);
    h.imprimanteDemandee = param(0).trimmed();
    // The printer the host asked for, whatever carrier brought the order.
    tracer(QStringLiteral("Imprimante demandée par l'hôte : ") + h.imprimanteDemandee
           + (trouvee && h.imprimante != h.imprimanteDemandee ? QStringLiteral(" (retenue : ") + h.imprimante + QLatin1Char(')')
                                                              : QString()));
    if (!trouvee)
        tracer(QStringLiteral("ANOMALIE imprimante inconnue - SetDevice"));
}

namespace {

// The print job held by a host edition that is no longer driven (its host
// died, or started a new edition without ending this one) is taken back:
// that window is closed, which returns the job to idle without printing.
// An order that runs inside another one leaves the job alone: the edition
// that holds it may be the one under way.
void reprendreTravailAbandonne()
{
    if (s_ordresEnCours > 1)
        return;
    frmApercu* a = frmApercu::instance();
    frmDoc* tenant = a->x_FormAppel;
    // A job the user's print holds (a model, a saved edition, an on-screen
    // edition) is the user's.
    if (a->x_Page1 == -1 || !tenant || !tenant->fa_Doc_Impression_hote())
        return;
    tracer(QStringLiteral("Reprise du travail d'impression de l'édition abandonnée ") + tenant->x_Doc->FileName);
    retirerFenetre(tenant);
}

// The windows kept after earlier direct prints go (a station keeps one such
// window at most): no order reaches them any more. One that holds the
// print job, or an order that runs inside another one, leaves them for the
// next STARTPRINT.
void fermerFenetresGardees()
{
    if (s_ordresEnCours > 1)
        return;
    const frmApercu* a = frmApercu::instance();
    std::vector<QPointer<frmDoc>> gardees;
    tour::fa_Pour_chaque_conversation([&](int, Conversation& r) {
        if (r.fenetreGardee)
            gardees.push_back(r.fenetreGardee);
    });
    for (const QPointer<frmDoc>& f : gardees) {
        if (!f || (a && a->x_Page1 != -1 && a->x_FormAppel == f))
            continue;
        retirerFenetre(f);
    }
}


// The host's edition whose window was closed before its end (or that the
// program's end by a signal cut short): nothing was printed, its log is
// archived (closed as it stands at a signal's end), and the host reads
// "ERREUR".
void finirEditionFermee(const QString& ligne, bool archiver = true)
{
    terminerEditionFermee(hote(), ligne, archiver, true);
    ecrireExecOk(QStringLiteral("ERREUR"));
    ecrireSlot(49, QStringLiteral(" "));
}

} // namespace

void fa_Pil_Reprendre_conversation(int conversation)
{
    Conversation& h = tour::fa_Conversation(conversation);
    fa_Pil_Archiver_en_attente(conversation);
    // Its edition whose window was closed ends with it: nothing of it
    // reaches the next client of its record.
    if (h.editionFermee)
        terminerEditionFermee(
            h, QStringLiteral("ERREUR édition non imprimée : sa fenêtre a été fermée, son hôte est parti sans ENDPRINT"));
    if (tour::fa_Proprietaire_edition() == conversation && h.v_frmDoc) {
        // Its edition is no longer driven: its log file is closed (not
        // archived), its print job is returned, and the orders that follow
        // reach no edition.
        fa_App_Fermer_journal(h.journalEdition);
        h.v_frmDoc = nullptr;
        h.g_PremiereEntete = false;
        h.g_ModeExemplaire = false;
        h.g_NbExemplaires = 0;
        if (frmApercu* a = frmApercu::instance()) {
            reprendreTravailAbandonne();
            // The printer its STARTPRINT gave the job is nobody's now.
            if (a->x_Page1 == -1)
                a->x_Device.clear();
        }
    }
    // What it logged for an edition it never began is not the next
    // client's either: it goes to the program's own log.
    fa_App_Liberer_lignes_en_attente(h.journalEdition);
    h.choixJusquAApercu = false;
    if (!h.imprimante.isEmpty()) {
        // The printer its host chose is not the next client's.
        tracer(QStringLiteral("Choix d'imprimante de l'hôte parti abandonné : ")
               + (h.imprimante == QLatin1String("?") ? h.imprimanteDemandee : h.imprimante));
        h.imprimante.clear();
        h.imprimanteDemandee.clear();
    }
}

void fa_Pil_Fin_apercu(int conversation)
{
    tour::fa_Pour_chaque_conversation([conversation](int c, Conversation& h) {
        if (c != conversation || !std::exchange(h.choixJusquAApercu, false))
            return;
        h.imprimante.clear();
        h.imprimanteDemandee.clear();
    });
}

void fa_Pil_Retirer_fenetres_conversation(int conversation)
{
    Conversation& h = tour::fa_Conversation(conversation);
    std::vector<QPointer<frmDoc>> fenetres;
    if (h.fenetreGardee)
        fenetres.push_back(h.fenetreGardee);
    if (h.v_frmDoc && h.v_frmDoc != h.fenetreGardee)
        fenetres.push_back(h.v_frmDoc);
    // Only its host's prints as they were left go; an on-screen edition
    // (saved by the user or not) and a window the user is printing stay.
    const frmApercu* a = frmApercu::instance();
    for (const QPointer<frmDoc>& f : fenetres) {
        if (!f || !f->fa_Doc_Impression_hote() || (a && a->x_Page1 != -1 && a->x_FormAppel == f))
            continue;
        retirerFenetre(f);
    }
}

void fm_Commande_StartPrint()
{
    piege("fm_Commande_StartPrint", [] {
        // A new edition starts here: whatever fails below, the previous one
        // is no longer driven, and the orders that follow reach no edition.
        hote().v_frmDoc = nullptr;
        hote().editionFermee = false;
        hote().ordresAbandonnes = 0;
        hote().spoolEditionFermee.clear();
        tour::fa_Fermer_edition();
        fermerFenetresGardees();
        if (g_NbParams < 3) {
            tracer(QStringLiteral("ANOMALIE nombre de paramètres - Ouvrir document"));
            return;
        }
        const QString model = param(0);
        const QString catalogue = param(1);
        const QString path = fa_Pil_Chemin_hote(g_Racine_Documents, model, QStringLiteral(".dbn"),
                                                QStringLiteral("modèle"));
        if (path.isEmpty())
            return;
        hote().g_PremiereEntete = true;
        hote().g_ModeExemplaire = false;
        hote().g_NbExemplaires = 0;
        tracer(QStringLiteral("Fermeture formulaires inutilisés"));
        fa_App_Fermer_formulaires();
        reprendreTravailAbandonne();
        tracer(QStringLiteral("Demande d'ouverture de document"));
        const int16_t mode = fa_Pil_Entier(param(3));
        // The print job is armed, while the model opens, on the printer
        // this host chose, whatever another host chose since.
        bool inconnue = false;
        frmApercu* a = mode >= 2 ? frmApercu::instance() : nullptr;
        if (a && a->x_Page1 == -1)
            a->x_Device = imprimanteDeLEdition(hote(), mode, &inconnue);
        frmMain* main = frmMain::instance();
        hote().v_frmDoc = main ? main->fa_Main_Ouvrir_document(path, mode) : nullptr;
        if (!hote().v_frmDoc) {
            if (a && a->x_Page1 == -1)
                a->x_Device.clear();
            tracer(QStringLiteral("ERREUR à l'ouverture du document"));
            return;
        }
        if (a && a->x_FormAppel == hote().v_frmDoc && !a->x_ImprimantePartie.isEmpty())
            a->x_ImprimanteInconnue = inconnue;
        const QString docCat = hote().v_frmDoc->x_Doc ? hote().v_frmDoc->x_Doc->Catalogue() : QString();
        if (!catalogue.isEmpty() && catalogue.toLower() != docCat.toLower()) {
            retirerFenetre(hote().v_frmDoc);
            fa_Imp_Terminer_impression_doc(true, false);
            tracer(QStringLiteral("ANOMALIE nom du catalogue - Ouvrir modèle de document"));
            msgbox::show(QStringLiteral("Le modèle de document n'est pas construit avec le catalogue ") + catalogue,
                         msgbox::Critical, QStringLiteral("Edition du document ") + model);
            return;
        }
        // The edition belongs to the conversation that opened it until its
        // ENDPRINT or that conversation's end.
        tour::fa_Ouvrir_edition();
        // Its window closed by any door ends it at once.
        const int c = tour::fa_Conversation_courante();
        frmDoc* doc = hote().v_frmDoc;
        QObject::connect(doc, &frmDoc::retiree, doc, [c, doc] { editionFermee(c, doc); });
        tracer(QStringLiteral("Fin commande StartPrint"));
    });
}

void fm_Commande_SetSpoolName()
{
    piege("fm_Commande_SetSpoolName", [] {
        if (g_NbParams < 0) {
            tracer(QStringLiteral("ANOMALIE nombre de paramètres - SetSpoolName"));
            return;
        }
        // An edition whose window was closed prints nothing, but its log
        // is archived under the name its host gives it.
        const bool fermee = hote().editionFermee;
        if (!fermee && (!hote().v_frmDoc || !hote().v_frmDoc->x_Doc)) {
            tracer(QStringLiteral("ANOMALIE : SetSpoolName dans feuille non initialisée"));
            return;
        }
        // A host reads DocFinal without the blanks its reply is padded
        // with: blanks at the end of a name are dropped, so that the name
        // it reads is the name of the file written.
        QString name = param(0);
        while (name.endsWith(u' '))
            name.chop(1);
        // The spool name names the print file and the archived log as it
        // is: a name that cannot do so is refused here, once, and the
        // edition keeps its own name. A blank one asks for that name.
        if (!name.trimmed().isEmpty() && fa_Pil_Nom_spool(name).isEmpty()) {
            QString shown = name;
            shown.replace(QChar(0), QStringLiteral("\\0"));
            tracer(QStringLiteral("ANOMALIE nom refusé (spool) : ") + shown);
            return;
        }
        if (fermee) {
            if (!name.trimmed().isEmpty())
                hote().spoolEditionFermee = name;
            return;
        }
        hote().v_frmDoc->x_Doc->setSpoolName(name);
    });
}

void fm_Commande_NewHeader()
{
    piege("fm_Commande_NewHeader", [] {
        if (g_NbParams < 0) {
            tracer(QStringLiteral("ANOMALIE nombre de paramètres Nouvelle entete"));
            return;
        }
        const QString reset = g_NbParams >= 1 ? param(1) : QStringLiteral("1");
        if (!hote().v_frmDoc) {
            tracer(QStringLiteral("ANOMALIE Nouvelle page dans feuille non initialisée"));
            return;
        }
        if (hote().g_PremiereEntete) {
            hote().v_frmDoc->fa_Doc_Charger_1ere_entete_auto(param(0), hote().g_NbExemplaires);
            hote().g_PremiereEntete = false;
            tracer(QStringLiteral("fm_Commande_NewHeader : Premier chargement nouvelle page"));
        } else {
            const bool raz = fa_Pil_Booleen(reset);
            hote().v_frmDoc->fa_Doc_Changer_entete_auto(param(0), hote().g_NbExemplaires, raz);
        }
        hote().g_ModeExemplaire = false;
        hote().g_NbExemplaires = 0;
        if (!hote().v_frmDoc)
            return;
        hote().v_frmDoc->fa_Doc_Valoriser_champ_edition(
            QStringLiteral("Date"), 0, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (!hote().v_frmDoc)
            return;
        hote().v_frmDoc->fa_Doc_Valoriser_champ_edition(QStringLiteral("Imprimante"), 0, imprimanteCourante());
    });
}

void fm_Commande_NewPage()
{
    if (!hote().v_frmDoc) {
        tracer(QStringLiteral("ANOMALIE Nouvelle page dans feuille non initialisée"));
        return;
    }
    if (hote().g_ModeExemplaire) {
        tracer(QStringLiteral("ANOMALIE Entete non chargée"));
        return;
    }
    hote().v_frmDoc->fa_Doc_Changer_page_auto();
}

void fm_Commande_NewRow()
{
    piege("fm_Commande_NewRow", [] {
        if (g_NbParams < 1) {
            tracer(QStringLiteral("ANOMALIE nombre de paramètres Nouvelle ligne"));
            return;
        }
        if (!hote().v_frmDoc) {
            tracer(QStringLiteral("ANOMALIE Nouvelle ligne dans feuille non initialisée"));
            return;
        }
        if (hote().g_ModeExemplaire) {
            tracer(QStringLiteral("ANOMALIE entete non chargée"));
            return;
        }
        hote().v_frmDoc->fa_Doc_Changer_ligne_auto(param(0), fa_Pil_Entier(param(1)));
    });
}

void fm_Commande_SetField()
{
    piege("fm_Commande_SetField", [] {
        if (g_NbParams < 2) {
            tracer(QStringLiteral("ANOMALIE nombre de paramètres Charger Champ"));
            return;
        }
        if (!hote().v_frmDoc) {
            tracer(QStringLiteral("ANOMALIE Charger champ dans feuille non initialisée"));
            return;
        }
        if (hote().g_ModeExemplaire)
            hote().v_frmDoc->fa_Doc_Valoriser_champ_exemplaire(param(0), param(2));
        else
            hote().v_frmDoc->fa_Doc_Valoriser_champ_edition(param(0), fa_Pil_Entier(param(1)), param(2));
    });
}

void fm_Commande_SelectCopy()
{
    if (g_NbParams < 0) {
        tracer(QStringLiteral("ANOMALIE nombre de paramètres SelectCopy"));
        return;
    }
    hote().g_ModeExemplaire = true;
    hote().g_NbExemplaires = fa_Pil_Entier(param(0));
}

void fm_Commande_EndSelectCopy()
{
    hote().g_ModeExemplaire = false;
}

void fm_Commande_EndPrint()
{
    // Whatever happens below, the edition is no longer open.
    struct Fin {
        int avant = std::exchange(s_finEdition, tour::fa_Conversation_courante());
        ~Fin()
        {
            s_finEdition = avant;
            tour::fa_Fermer_edition();
        }
    } fin;
    if (const Conversation& h = hote(); h.editionFermee) {
        // Its window was closed before its end: nothing was printed.
        finirEditionFermee(QStringLiteral("ERREUR édition non imprimée : sa fenêtre a été fermée")
                           + (h.ordresAbandonnes > 0 ? QStringLiteral(" (") + QString::number(h.ordresAbandonnes)
                                                           + QStringLiteral(" commande(s) abandonnée(s) depuis)")
                                                     : QString()));
        return;
    }
    if (!hote().v_frmDoc || !hote().v_frmDoc->x_Doc) {
        // No edition to end (a refused STARTPRINT, or none): the log its
        // STARTPRINT opened ends here, under its own name.
        tracer(QStringLiteral("ANOMALIE Imprimer document dans feuille non initialisée"));
        fa_App_Fermer_journal(hote().journalEdition);
        return;
    }
    try {
        QPointer<frmDoc> fenetre = hote().v_frmDoc;
        tracer(QStringLiteral("----- Fin de transmission -----"));
        // Whether this print (and not an earlier one, of any host) ended
        // as a direct print with automatic close; the flag itself stays set.
        const bool suiteAvant = std::exchange(g_arret_suite_imp_directe, false);
        try {
            fenetre->fa_Doc_Lancer_impression_auto();
        } catch (...) {
            g_arret_suite_imp_directe = g_arret_suite_imp_directe || suiteAvant;
            throw;
        }
        const bool suiteCetteImpression = g_arret_suite_imp_directe;
        g_arret_suite_imp_directe = suiteCetteImpression || suiteAvant;
        // Taken away while it printed (closed by the user, the program
        // ending): it waits for its deletion, its edition cut short. The
        // user closed it: no box holds the hosts, the host reads "ERREUR".
        if (!fenetre || !fenetre->x_Doc || fenetre->fa_Doc_Retiree() || yield::programEnding()) {
            // The program's end by a signal leaves the window as it is: no
            // user closed it.
            const bool signal = fenetre && fenetre->x_Doc && !fenetre->fa_Doc_Retiree();
            if (signal) {
                finirEditionFermee(kArretAvantFin, false);
                return;
            }
            if (fenetre && fenetre->x_Doc)
                hote().spoolEditionFermee = nomPublie(*fenetre->x_Doc);
            finirEditionFermee(
                QStringLiteral("ERREUR édition non imprimée : sa fenêtre a été fermée pendant l'impression"));
            return;
        }
        const int16_t mode = fenetre->x_Doc->Edition();
        // A direct print ends its host's choice of printer, as it ends the
        // print job's. A preview keeps it for its "Imprimer tout", until
        // the preview window is cancelled, printed whole or closed.
        if (mode >= 3) {
            hote().imprimante.clear();
            hote().imprimanteDemandee.clear();
            hote().choixJusquAApercu = false;
        } else if (mode == 2) {
            hote().choixJusquAApercu = true;
            if (frmApercu* a = frmApercu::instance()) {
                const int c = tour::fa_Conversation_courante();
                a->x_FinApercu = [c] { fa_Pil_Fin_apercu(c); };
            }
        }
        // Rows that did not fit in the body are missing from the edition.
        const int32_t horsCorps = fenetre->x_Doc->RowsOutOfBody();
        if (horsCorps > 0)
            tracer(QStringLiteral("ERREUR édition incomplète : ") + QString::number(horsCorps)
                   + QStringLiteral(" ligne(s) hors du corps de la page"));
        // So are rows sent beyond a fixed group's rows.
        const int32_t horsGroupe = fenetre->x_Doc->RowsOutOfGroup();
        if (horsGroupe > 0)
            tracer(QStringLiteral("ERREUR édition incomplète : ") + QString::number(horsGroupe)
                   + QStringLiteral(" ligne(s) au-delà des lignes de leur groupe"));
        // So are the values of negative rows, which no group of the model has.
        const int32_t sansGroupe = fenetre->x_Doc->RowsOfNoGroup();
        if (sansGroupe > 0)
            tracer(QStringLiteral("ERREUR édition incomplète : ") + QString::number(sansGroupe)
                   + QStringLiteral(" ligne(s) négative(s)"));
        // So are barcodes no reader can scan.
        const int32_t codesCoupes = fenetre->x_Doc->BarcodesCut();
        if (codesCoupes > 0)
            tracer(QStringLiteral("ERREUR édition incomplète : ") + QString::number(codesCoupes)
                   + QStringLiteral(" code(s)-barres plus large(s) que la ligne de leur cadre"));
        if (g_Journal) {
            tracer(QStringLiteral("++ g_FermetureAuto           = ") + QString::number(g_FermetureAuto));
            tracer(QStringLiteral("++ g_arret_suite_imp_directe = ")
                   + (g_arret_suite_imp_directe ? QStringLiteral("Vrai") : QStringLiteral("Faux")));
            tracer(QStringLiteral("++ v_frmDoc.x_Doc.Edition    = ") + QString::number(mode));
        }
        const QString spool = fenetre->x_Doc->SpoolName();
        // A direct print made on another paper than the model's (the
        // printer lacks it) is not the edition the model describes.
        const bool papier = mode >= 3 && frmApercu::charge() && frmApercu::instance()->x_PapierRemplace
                            && !frmApercu::instance()->x_EchecImpression;
        if (papier)
            tracer(QStringLiteral("ANOMALIE édition incomplète : l'imprimante n'a pas le papier du modèle (") + spool
                   + QStringLiteral(")"));
        // A direct print that could not be written publishes no name: the
        // host reads "ERREUR" and its previous spool name. Its line closes
        // the edition's own log.
        frmApercu* a = frmApercu::instance();
        const bool echec = mode >= 3 && a && a->x_EchecImpression;
        if (echec)
            tracer(QStringLiteral("ERREUR impression de l'édition ") + spool);
        // The reply to the message that ended it goes into its log too: the
        // log is archived once it is answered (a failure then is told as
        // this ENDPRINT's).
        archiverEdition(hote(), spool, true, true);
        if (!echec)
            if (auto* p = panneau())
                p->setDocFinal(spool);
        // The stops this print armed are its host's own. Only a print that
        // was written ends the program when its host reads DocFinal; the
        // stop on leaving is armed as before, by a direct print of mode 3.
        Conversation& h = hote();
        if (mode >= 3)
            h.arretDocFinal = !echec && suiteCetteImpression;
        if (mode == 3 && (g_FermetureAuto != 0 || g_DefPoste == 20)) {
            g_ArretAuto = true;
            tour::fa_Armer_arret_depart();
            h.fenetreGardee = fenetre;
        } else if (mode != 1) {
            retirerFenetre(fenetre);
        }
        if (echec) {
            ecrireExecOk(QStringLiteral("ERREUR"));
            ecrireSlot(49, QStringLiteral(" "));
        } else if (horsCorps > 0 || horsGroupe > 0 || sansGroupe > 0 || codesCoupes > 0 || papier) {
            ecrireExecOk(QStringLiteral("INCOMPLET"));
            ecrireSlot(49, QStringLiteral(" "));
        } else {
            repondreOk();
        }
    } catch (const std::exception& e) {
        msgbox::showTrapped(QStringLiteral("fm_Commande_EndPrint"), e, msgbox::Information);
        // The edition did not end: a host polling the status word reads so.
        ecrireExecOk(QStringLiteral("ERREUR"));
    }
}

