#include "hostlink/ModPilote.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColChamps.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "editor/frmDoc.h"
#include "edition/ModImpression.h"
#include "edition/frmApercu.h"
#include "hostlink/frmComCnDDE.h"
#include "platform/AppError.h"
#include "platform/FileNames.h"
#include "platform/MsgBox.h"
#include "platform/print/VSPrinter.h"
#include "rules/ClaCat.h"
#include "rules/ClaCond.h"
#include "rules/ClaExpr.h"
#include "rules/ClaVariable.h"
#include "rules/ColConds.h"
#include "rules/ColExprs.h"
#include "rules/ColVariables.h"
#include "services/ModApplication.h"
#include "services/ModComOutils1.h"
#include "services/ModFormat.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/ModDemarrage.h"
#include "shell/frmMain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <limits>

QPointer<frmDoc> v_frmDoc;
std::unique_ptr<ClaCat> g_CatPilote;
bool g_PremiereEntete = false;
bool g_ModeExemplaire = false;
int16_t g_NbExemplaires = 0;
QString g_TypeListe;
CollFichiers g_ColListe;
int16_t g_NumBloc = 0;

namespace {

// Orders under way in the dispatcher: more than one when an order arrives
// through one carrier while an order of the other runs and yields.
int s_ordresEnCours = 0;

void tracer(const QString& s) { fa_App_Tracer(s); }

// The parameter i (from 0) of the order; "" when the order has fewer.
QString param(int i)
{
    if (i > g_NbParams || i >= g_Params.size())
        return QString();
    return g_Params.at(i);
}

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

frmComCnDDE* panneau() { return frmComCnDDE::instance(); }

// The print control's current printer.
QString imprimanteCourante()
{
    frmApercu* a = frmApercu::instance();
    return (a && a->vp) ? a->vp->Device() : QString();
}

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

// The document window goes at once, with the sub-window that frames it.
void detruireFenetre(frmDoc* doc)
{
    QWidget* w = doc;
    while (w && !w->inherits("QMdiSubWindow"))
        w = w->parentWidget();
    delete (w ? w : static_cast<QWidget*>(doc));
}

} // namespace

// ===========================================================================
// State
// ===========================================================================

void fa_Pil_Reinitialiser()
{
    v_frmDoc = nullptr;
    g_CatPilote.reset();
    g_PremiereEntete = false;
    g_ModeExemplaire = false;
    g_NbExemplaires = 0;
    g_TypeListe.clear();
    g_ColListe.Clear();
    g_NumBloc = 0;
    g_Params.clear();
    g_NbParams = -1;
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

void fa_Pil_Arreter_application()
{
    tracer(QStringLiteral("Arrêt de l'application demandé par l'hôte"));
    if (s_arret) {
        s_arret();
        return;
    }
    QTimer::singleShot(0, qApp, [] {
        // Closing the main window closes the document windows first (each
        // may cancel); once it is closed the program ends, whatever hidden
        // window is still loaded.
        frmMain* m = frmMain::instance();
        if (!m || m->close())
            QCoreApplication::quit();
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
    try {
        if (g_Journal && (word == QLatin1String("STARTCAT") || word == QLatin1String("STARTPRINT"))) {
            // The whole catalogue or edition goes to a log file of its own.
            const QString name = param(0);
            if (g_NbParams >= 0 && nomJournalAdmis(name))
                fa_App_Ouvrir_journal(name);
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

// ===========================================================================
// Edition commands
// ===========================================================================

void fm_Commande_SetDevice()
{
    if (g_NbParams < 0) {
        tracer(QStringLiteral("ANOMALIE nombre de paramètres - SetDevice"));
        return;
    }
    if (!fa_Imp_Choisir_imprimante(param(0), true))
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
    if (a->x_Page1 == -1 || !tenant || !tenant->x_Doc || tenant->x_Doc->Edition() < 2)
        return;
    tracer(QStringLiteral("Reprise du travail d'impression de l'édition abandonnée ") + tenant->x_Doc->FileName);
    detruireFenetre(tenant);
}

} // namespace

void fm_Commande_StartPrint()
{
    piege("fm_Commande_StartPrint", [] {
        // A new edition starts here: whatever fails below, the previous one
        // is no longer driven, and the orders that follow reach no edition.
        v_frmDoc = nullptr;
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
        const int16_t mode = fa_Pil_Entier(param(3));
        g_PremiereEntete = true;
        g_ModeExemplaire = false;
        g_NbExemplaires = 0;
        tracer(QStringLiteral("Fermeture formulaires inutilisés"));
        fa_App_Fermer_formulaires();
        reprendreTravailAbandonne();
        tracer(QStringLiteral("Demande d'ouverture de document"));
        frmMain* main = frmMain::instance();
        v_frmDoc = main ? main->fa_Main_Ouvrir_document(path, mode) : nullptr;
        if (!v_frmDoc) {
            tracer(QStringLiteral("ERREUR à l'ouverture du document"));
            return;
        }
        const QString docCat = v_frmDoc->x_Doc ? v_frmDoc->x_Doc->Catalogue() : QString();
        if (!catalogue.isEmpty() && catalogue.toLower() != docCat.toLower()) {
            frmDoc* doc = v_frmDoc;
            v_frmDoc = nullptr;
            detruireFenetre(doc);
            fa_Imp_Terminer_impression_doc(true, false);
            tracer(QStringLiteral("ANOMALIE nom du catalogue - Ouvrir modèle de document"));
            msgbox::show(QStringLiteral("Le modèle de document n'est pas construit avec le catalogue ") + catalogue,
                         msgbox::Critical, QStringLiteral("Edition du document ") + model);
            return;
        }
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
        if (!v_frmDoc || !v_frmDoc->x_Doc) {
            tracer(QStringLiteral("ANOMALIE : SetSpoolName dans feuille non initialisée"));
            return;
        }
        const QString name = param(0);
        // The spool name names the print file and the archived log as it
        // is: a name that cannot do so is refused here, once, and the
        // edition keeps its own name. A blank one asks for that name.
        if (!name.trimmed().isEmpty() && !filenames::isPlainName(name)) {
            QString shown = name;
            shown.replace(QChar(0), QStringLiteral("\\0"));
            tracer(QStringLiteral("ANOMALIE nom refusé (spool) : ") + shown);
            return;
        }
        v_frmDoc->x_Doc->setSpoolName(name);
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
        if (!v_frmDoc) {
            tracer(QStringLiteral("ANOMALIE Nouvelle page dans feuille non initialisée"));
            return;
        }
        if (g_PremiereEntete) {
            v_frmDoc->fa_Doc_Charger_1ere_entete_auto(param(0), g_NbExemplaires);
            g_PremiereEntete = false;
            tracer(QStringLiteral("fm_Commande_NewHeader : Premier chargement nouvelle page"));
        } else {
            const bool raz = fa_Pil_Booleen(reset);
            v_frmDoc->fa_Doc_Changer_entete_auto(param(0), g_NbExemplaires, raz);
        }
        g_ModeExemplaire = false;
        g_NbExemplaires = 0;
        if (!v_frmDoc)
            return;
        v_frmDoc->fa_Doc_Valoriser_champ_edition(
            QStringLiteral("Date"), 0, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (!v_frmDoc)
            return;
        v_frmDoc->fa_Doc_Valoriser_champ_edition(QStringLiteral("Imprimante"), 0, imprimanteCourante());
    });
}

void fm_Commande_NewPage()
{
    if (!v_frmDoc) {
        tracer(QStringLiteral("ANOMALIE Nouvelle page dans feuille non initialisée"));
        return;
    }
    if (g_ModeExemplaire) {
        tracer(QStringLiteral("ANOMALIE Entete non chargée"));
        return;
    }
    v_frmDoc->fa_Doc_Changer_page_auto();
}

void fm_Commande_NewRow()
{
    piege("fm_Commande_NewRow", [] {
        if (g_NbParams < 1) {
            tracer(QStringLiteral("ANOMALIE nombre de paramètres Nouvelle ligne"));
            return;
        }
        if (!v_frmDoc) {
            tracer(QStringLiteral("ANOMALIE Nouvelle ligne dans feuille non initialisée"));
            return;
        }
        if (g_ModeExemplaire) {
            tracer(QStringLiteral("ANOMALIE entete non chargée"));
            return;
        }
        v_frmDoc->fa_Doc_Changer_ligne_auto(param(0), fa_Pil_Entier(param(1)));
    });
}

void fm_Commande_SetField()
{
    piege("fm_Commande_SetField", [] {
        if (g_NbParams < 2) {
            tracer(QStringLiteral("ANOMALIE nombre de paramètres Charger Champ"));
            return;
        }
        if (!v_frmDoc) {
            tracer(QStringLiteral("ANOMALIE Charger champ dans feuille non initialisée"));
            return;
        }
        if (g_ModeExemplaire)
            v_frmDoc->fa_Doc_Valoriser_champ_exemplaire(param(0), param(2));
        else
            v_frmDoc->fa_Doc_Valoriser_champ_edition(param(0), fa_Pil_Entier(param(1)), param(2));
    });
}

void fm_Commande_SelectCopy()
{
    if (g_NbParams < 0) {
        tracer(QStringLiteral("ANOMALIE nombre de paramètres SelectCopy"));
        return;
    }
    g_ModeExemplaire = true;
    g_NbExemplaires = fa_Pil_Entier(param(0));
}

void fm_Commande_EndSelectCopy()
{
    g_ModeExemplaire = false;
}

void fm_Commande_EndPrint()
{
    if (!v_frmDoc || !v_frmDoc->x_Doc) {
        tracer(QStringLiteral("ANOMALIE Imprimer document dans feuille non initialisée"));
        return;
    }
    try {
        QPointer<frmDoc> fenetre = v_frmDoc;
        tracer(QStringLiteral("----- Fin de transmission -----"));
        fenetre->fa_Doc_Lancer_impression_auto();
        if (!fenetre || !fenetre->x_Doc)
            throw AppError(91, QStringLiteral("La fenêtre du document a été fermée pendant l'impression"));
        const int16_t mode = fenetre->x_Doc->Edition();
        if (g_Journal) {
            tracer(QStringLiteral("++ g_FermetureAuto           = ") + QString::number(g_FermetureAuto));
            tracer(QStringLiteral("++ g_arret_suite_imp_directe = ")
                   + (g_arret_suite_imp_directe ? QStringLiteral("Vrai") : QStringLiteral("Faux")));
            tracer(QStringLiteral("++ v_frmDoc.x_Doc.Edition    = ") + QString::number(mode));
        }
        const QString spool = fenetre->x_Doc->SpoolName();
        fa_App_Archiver_journal(spool);
        if (auto* p = panneau())
            p->setDocFinal(spool);
        if (mode == 3 && (g_FermetureAuto != 0 || g_DefPoste == 20)) {
            g_ArretAuto = true;
        } else if (mode != 1) {
            v_frmDoc = nullptr;
            detruireFenetre(fenetre);
        }
        repondreOk();
    } catch (const std::exception& e) {
        msgbox::showTrapped(QStringLiteral("fm_Commande_EndPrint"), e, msgbox::Information);
        // The edition did not end: a host polling the status word reads so.
        ecrireExecOk(QStringLiteral("ERREUR"));
    }
}

// ===========================================================================
// Catalogue commands
// ===========================================================================

void fm_Commande_StartCat()
{
    // A new catalogue starts here: the one under construction is dropped,
    // also when this one is refused, so that later orders reach none.
    g_CatPilote.reset();
    if (g_NbParams < 2) {
        tracer(QStringLiteral("ANOMALIE nombre de paramètres Nouveau catalogue"));
        return;
    }
    const QString file = param(0);
    const QString path = fa_Pil_Chemin_hote(g_Racine_Catalogues, file, QStringLiteral(".cbn"),
                                            QStringLiteral("catalogue"));
    if (path.isEmpty() || file.isEmpty()) {
        if (file.isEmpty())
            tracer(QStringLiteral("ANOMALIE nom refusé (catalogue) : "));
        return;
    }
    g_CatPilote = std::make_unique<ClaCat>();
    g_CatPilote->FilePath = path;
    g_CatPilote->FileName = file;
    g_CatPilote->setTitle(param(1));
    g_CatPilote->setVersionCat(fa_Pil_Long(param(2)));
    g_ModeExemplaire = false;
}

void fm_Commande_AddVar()
{
    piege("fm_Commande_AddVar", [] {
        if (g_NbParams < 7) {
            tracer(QStringLiteral("ANOMALIE nombre de paramètres Ajouter Variable"));
            return;
        }
        if (!g_CatPilote) {
            tracer(QStringLiteral("ANOMALIE Ajouter Variable dans catalogue non initialisé"));
            return;
        }
        const QString parent = param(0), code = param(1);
        ClaVariable* v = g_CatPilote->Variables().Add(parent, code, true, false);
        if (!v) {
            tracer(QStringLiteral("ANOMALIE Erreur Ajout Variable ") + parent + u'/' + code);
            return;
        }
        v->setLabel(code);
        v->setTitle(param(2));
        v->setDesc(param(3));
        v->setDataType(param(4));
        v->setLength(fa_Pil_Entier(param(5)));
        v->setFormatStr(param(6));
        v->setCanModify(fa_Pil_Booleen(param(7)));
        v->setIsExemp(g_ModeExemplaire);
        v->setCodage(QString());
    });
}

void fm_Commande_AddNode()
{
    piege("fm_Commande_AddNode", [] {
        if (g_NbParams < 3) {
            tracer(QStringLiteral("ANOMALIE nombre de paramètres Ajouter Noeud"));
            return;
        }
        if (!g_CatPilote) {
            tracer(QStringLiteral("ANOMALIE Ajouter Noeud dans catalogue non initialisé"));
            return;
        }
        g_ModeExemplaire = false;
        const QString parent = param(0), code = param(1);
        ClaVariable* v = g_CatPilote->Variables().Add(parent, code, false, fa_Pil_Booleen(param(3)));
        if (!v) {
            tracer(QStringLiteral("ANOMALIE Erreur Ajout Noeud ") + parent + u'/' + code);
            return;
        }
        v->setTitle(param(2));
    });
}

void fm_Commande_EndCat()
{
    if (!g_CatPilote) {
        tracer(QStringLiteral("ANOMALIE Sauver Catalogue non initialisé"));
        return;
    }
    std::unique_ptr<ClaCat> cat = std::move(g_CatPilote);
    try {
        // A sub-folder named by the host is created inside the catalogues folder.
        fc_Creer_dossiers(cat->FilePath);
    } catch (const std::exception& e) {
        tracer(QStringLiteral("ENDCAT : ") + apperr::describe(e));
    }
    cat->Save();
    cat.reset();
    fa_App_Fermer_journal();
}

// ===========================================================================
// List commands
// ===========================================================================

namespace {

void initDocList(int16_t mode, const char* routine)
{
    piege(routine, [mode] {
        if (g_MainMini == 1) {
            if (frmMain* m = frmMain::instance()) {
                m->showNormal();
                const QScreen* screen = QGuiApplication::primaryScreen();
                const QRect r = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
                // Twips to pixels: 15 twips a pixel.
                m->setGeometry(r.width() - 2600 / 15, r.height() - 1000 / 15, 2595 / 15, 510 / 15);
            }
        }
        const QString sub = g_NbParams >= 0 ? param(0) : QString();
        const QString folder = fa_Pil_Chemin_hote(g_Racine_Documents, sub, QString(),
                                                  QStringLiteral("dossier"));
        if (folder.isEmpty()) {
            // Nothing listed outside the models folder: the list is empty.
            g_TypeListe = QStringLiteral(".dbn");
            g_NumBloc = 0;
            g_ColListe.Clear();
            if (auto* p = panneau())
                p->fa_Liste_Vider();
            repondreOk();
            return;
        }
        fm_Init_transfert_liste_fichiers(folder, QStringLiteral(".dbn"), 1, mode);
        frmComCnDDE* p = panneau();
        if (!p)
            return;
        p->fa_Liste_Vider();
        for (int i = 1; i <= g_ColListe.Count(); ++i) {
            const QString item = g_ColListe.Item(i);
            bool retenu = g_NbParams < 1;
            const QString nom = mode == 100 ? item.mid(18) : item;
            for (int f = 1; !retenu && f <= g_NbParams; ++f)
                retenu = fc_Comparer_joker(nom, param(f));
            if (retenu)
                p->fa_Liste_Ajouter(item);
        }
    });
}

} // namespace

void fm_Init_transfert_liste_fichiers(const QString& folder, const QString& extension, int16_t depth,
                                      int16_t mode)
{
    piege("fm_Init_transfert_liste_fichiers", [&] {
        g_TypeListe = extension;
        g_NumBloc = 0;
        fc_RechercherCollFichiers(g_ColListe, folder, extension, depth, mode);
        repondreOk();
    });
}

void fm_Commande_InitDocList() { initDocList(0, "fm_Commande_InitDocList"); }
void fm_Commande_InitDocDateList() { initDocList(100, "fm_Commande_InitDocDateList"); }

void fm_Trans_bloc_liste_fichiers(const QString& kind)
{
    piege("fm_Trans_bloc_liste_fichiers", [&] {
        ecrireTousSlots(QString());
        if (g_TypeListe != kind) {
            tracer(QStringLiteral("Bloc ") + kind + QStringLiteral(" non transféré - autre transfert en cours : ")
                   + g_TypeListe);
            ecrireTousSlots(QStringLiteral("Erreur"));
            return;
        }
        frmComCnDDE* p = panneau();
        const int n = p ? p->fa_Liste_Nombre() : 0;
        for (int j = 0; j < 50; ++j) {
            const int position = int(g_NumBloc) * 50 + j;
            ecrireSlot(j, position < n ? p->fa_Liste_Item(position) : QStringLiteral("End"));
        }
        if (g_NumBloc < std::numeric_limits<int16_t>::max())
            ++g_NumBloc;
        ecrireExecOk(QStringLiteral("OK"));
    });
}

void fm_Commande_TransDocList()
{
    fm_Trans_bloc_liste_fichiers(QStringLiteral(".dbn"));
}

QString fm_Prefixe_variable(const QString& code, bool isRow)
{
    return (isRow ? QStringLiteral("[ROW]") : QStringLiteral("[VAR]")) + code;
}

namespace {
const QString kCleExistante = QStringLiteral("Cette clé est déjà associée à un élément de cette collection");

void ajouterItem(const QString& text, const QString& key, const QString& routine)
{
    if (!g_ColListe.Add(text, key))
        tracer(kCleExistante + QStringLiteral(" Fonction : ") + routine);
}
} // namespace

void fm_InitVarList_Champ(const ClaChamp& field)
{
    const QString code = field.Variable();
    ajouterItem(fm_Prefixe_variable(code, field.IsRow()), code,
                QStringLiteral("fm_InitVarList_Champ(") + code + u')');
}

void fm_InitVarList_Condition(const ClaCond& condition)
{
    ajouterItem(fm_Prefixe_variable(condition.Exp1(), condition.IsRow1()), condition.Exp1(),
                QStringLiteral("fm_InitVarList_Condition"));
    if (condition.TypeExp2() == 1)
        ajouterItem(fm_Prefixe_variable(condition.Exp2(), condition.IsRow2()), condition.Exp2(),
                    QStringLiteral("fm_InitVarList_Condition"));
}

void fm_Commande_InitVarList()
{
    auto pas = [](auto&& body) {
        try {
            body();
        } catch (const std::exception& e) {
            tracer(apperr::describe(e) + QStringLiteral(" Fonction : fm_Commande_InitVarList"));
        }
    };
    piege("fm_Commande_InitVarList", [&] {
        g_TypeListe = QStringLiteral("variable");
        g_NumBloc = 0;
        g_ColListe.Clear();
        // A list of one error item, answered as a list like any other.
        auto enErreur = [](const QString& trace) {
            g_ColListe.Add(QStringLiteral("[ERR]"), QStringLiteral("ERR"));
            repondreOk();
            tracer(trace);
        };
        QPointer<frmDoc> fenetre = v_frmDoc;
        ClaDoc* doc = !fenetre ? nullptr
                      : (fenetre->x_Doc && fenetre->x_Doc->Edition() == 1 && fenetre->x_DocModel)
                          ? fenetre->x_DocModel.get()
                          : fenetre->x_Doc.get();
        if (!doc) {
            enErreur(QStringLiteral("Erreur : Feuille Document non chargée."));
            return;
        }
        const bool dynamique = doc->RowBuild() == 1;
        if (dynamique) {
            const QString item = QStringLiteral("[BDY][") + QStringLiteral("%1").arg(doc->HeightBody(), 5, 10, QChar(u'0'))
                                 + u']';
            g_ColListe.Add(item, QStringLiteral("BODY"));
            tracer(item);
        }
        for (const auto& page : doc->Pages()) {
            pas([&] {
                for (int e = 1; e <= page->Exemps().Count(); ++e) {
                    ClaExemp* ex = page->Exemps().Item(e);
                    for (const auto& c : ex->Conds())
                        pas([&] { fm_InitVarList_Condition(*c); });
                }
            });
        }
        if (!fenetre) {
            enErreur(QStringLiteral("Erreur : Feuille Document déchargée après recherche variables/pages."));
            return;
        }
        for (const auto& cadre : doc->Cadres()) {
            pas([&] {
                if (cadre->RowNum() == 1) {
                    const QString n = dynamique
                                          ? QStringLiteral("%1").arg(cadre->Height(), 5, 10, QChar(u'0'))
                                          : QStringLiteral("%1").arg(cadre->RowCount(), 2, 10, QChar(u'0'));
                    const QString item = QStringLiteral("[GRP][") + n + u']' + cadre->RowGroup();
                    if (!g_ColListe.Exists(cadre->RowGroup()))
                        g_ColListe.Add(item, cadre->RowGroup());
                    tracer(item);
                }
                for (const auto& champ : cadre->Champs) {
                    pas([&] { fm_InitVarList_Champ(*champ); });
                    for (const auto& c : champ->Conds)
                        pas([&] { fm_InitVarList_Condition(*c); });
                }
                for (const auto& expr : cadre->Exprs)
                    for (const auto& champ : expr->Champs())
                        pas([&] { fm_InitVarList_Champ(*champ); });
                for (const auto& c : cadre->Conds)
                    pas([&] { fm_InitVarList_Condition(*c); });
            });
        }
        if (!fenetre) {
            g_ColListe.Add(QStringLiteral("[ERR]"), QStringLiteral("ERR"));
            tracer(QStringLiteral("Erreur : Feuille Document déchargée après recherche variables/cadres."));
        }
        repondreOk();
    });
}

void fm_Commande_TransVarList()
{
    piege("fm_Commande_TransVarList", [] {
        ecrireTousSlots(QString());
        if (g_TypeListe != QLatin1String("variable")) {
            tracer(QStringLiteral("Bloc var non transféré - autre transfert en cours : ") + g_TypeListe);
            ecrireTousSlots(QStringLiteral("End"));
            return;
        }
        if (!v_frmDoc) {
            tracer(QStringLiteral("Bloc var non transféré - Feuille document déchargée "));
            ecrireTousSlots(QStringLiteral("End"));
            return;
        }
        for (int j = 0; j < 50; ++j) {
            const int number = int(g_NumBloc) * 50 + j + 1;
            ecrireSlot(j, number <= g_ColListe.Count() ? g_ColListe.Item(number) : QStringLiteral("End"));
        }
        if (g_NumBloc < std::numeric_limits<int16_t>::max())
            ++g_NumBloc;
        ecrireExecOk(QStringLiteral("OK"));
    });
}
