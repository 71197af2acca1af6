#include "shell/ModDemarrage.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "platform/AppError.h"
#include "platform/AppFolders.h"
#include "platform/ModalDialog.h"
#include "platform/MsgBox.h"
#include "platform/SettingsStore.h"
#include "platform/SystemInfo.h"
#include "rules/ClaExpr.h"
#include "rules/ClaScript.h"
#include "services/ModApplication.h"
#include "services/ModComOutils1.h"
#include "services/ModComOutils2.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/ModDocRecents.h"
#include "shell/ModRecuperation.h"
#include "shell/frmAccueil.h"
#include "shell/frmComTrace.h"
#include "shell/frmConfig.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <QGuiApplication>
#include <QHash>
#include <QMenuBar>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <utility>

namespace {

const QString kAppliNom = QStringLiteral("Brivalin");

// The one shared evaluator of the run.
std::unique_ptr<ClaScript> s_script;

void fm_Raz_etat()
{
    g_Trace_console = 0;
    fa_App_Suivre_journal_programme(false);
    fa_App_Fermer_journal();
    g_Journal_fichier = 0;
    g_Journal_chemin.clear();
    g_Journal_buffer.clear();
    g_CompteurNouveauxModeles = 0;
    g_Couleur_texte_champ = 0xFFFFFF;   // RGB(255, 255, 255)
    g_Couleur_fond_champ = 0xFF8000;    // RGB(0, 128, 255)
    g_CouleurCadreLigne = 14737632;     // RGB(224, 224, 224)
    delete g_Cadre_copie;
    g_Cadre_copie = nullptr;
    g_Contenu_cadre_copie.clear();
    delete g_Champ_copie;
    g_Champ_copie = nullptr;
    delete g_Expr_champ_copie;
    g_Expr_champ_copie = nullptr;
    g_Copie_champ = 0;
    s_script = std::make_unique<ClaScript>();
    g_Script = s_script.get();
    g_PortAttribue = 0;
    g_ProcessId = 0;
    g_SessionName.clear();
    g_UserName.clear();
    fc_RechercherLecteurs(g_Lecteurs_locaux);
    for (QString& h : g_Historique_Recherche)
        h.clear();
}

} // namespace

bool fa_App_Initialiser()
{
    const double version = fa_App_Numero_version();
    // "Journal", "Version", "Revision", "Personnalisation", the shared keys,
    // "Racine_Journaux", "Affichage", "DefPoste".
    fc_Charger_configuration();
    fa_App_Charger_DocRecents();

    const QString emplacement = appfolders::programFolder();
    try {
        if (GetSetting(kAppli, kSectionConfiguration, QStringLiteral("Emplacement")) != emplacement)
            SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Emplacement"), emplacement);
    } catch (const std::exception&) {
        // A store that cannot be written does not stop the start.
    }

    fm_Raz_etat();

    if (!fa_App_Controler_version_Windows(false))
        return false;

    if (g_Racine_Documents == fc_Dossier_par_defaut() && g_Version == 0) {
        fm_Premier_lancement();
        fm_Enregistrer_version(version);
    } else if (g_Version < version || (g_Version == version && kVersionRevision > g_Revision)) {
        fm_Mise_a_niveau_version();
        fm_Enregistrer_version(version);
    }

    return !fm_Mettre_a_jour_Path();
}

bool fa_App_Controler_version_Windows(bool p_Installation)
{
    g_Version_Windows = fc_Version_Windows();
    const QString nl = QStringLiteral("\r\n");
    const QString titre = QStringLiteral("Version Windows incompatible.");
    if (g_Version_Windows == QLatin1String("winNT3.5x") || g_Version_Windows == QLatin1String("win3.x")) {
        msgbox::show(kAppliNom + QStringLiteral(" Ne peut pas fonctionner avec cette version de Windows.") + nl
                         + QStringLiteral("Veuillez consulter les pré-requis de la documentation pour plus d'information."),
                     msgbox::Critical, titre);
        return false;
    }
    if (p_Installation) {
        QString edition;
        if (g_Version_Windows == QLatin1String("win95") || g_Version_Windows == QLatin1String("win95OSR2"))
            edition = QStringLiteral("Windows 95");
        else if (g_Version_Windows == QLatin1String("win98"))
            edition = QStringLiteral("Windows 98 première édition");
        if (!edition.isEmpty()) {
            msgbox::show(QStringLiteral("ATTENTION, vous tentez d'installer ") + kAppliNom + QStringLiteral(" sous ")
                             + edition + QStringLiteral(".") + nl + kAppliNom
                             + QStringLiteral(" ne peut être installé que sur une plateforme ")
                             + QStringLiteral("Windows 98 SE, NT 4, 2000 ou XP.") + nl
                             + QStringLiteral("Aucune maintenance ne pourra être assurée pour cette installation.") + nl
                             + QStringLiteral("Veuillez consulter les pré-requis de la documentation pour plus d'information."),
                         msgbox::Exclamation, titre);
            return false;
        }
    }
    return true;
}

void fm_Premier_lancement()
{
    fa_App_Controler_version_Windows(true);
    if (!modaldialog::answerable()) {
        // Nobody can choose: the folders keep their values.
        fa_App_Tracer(QStringLiteral("Premier lancement sans affichage : dossiers par défaut conservés"));
        return;
    }
    {
        frmAccueil accueil;
        modaldialog::exec(accueil);
    }
    frmConfig config;
    config.fa_Config_enchainement_auto();
}

void fm_Mise_a_niveau_version()
{
}

void fm_Enregistrer_version(double p_Version)
{
    g_Version = p_Version;
    g_Revision = kVersionRevision;
    try {
        SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Version"), fc_Str_decimal(g_Version));
        SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Revision"), fc_Str_decimal(g_Revision));
    } catch (const std::exception& e) {
        fa_App_Tracer(QStringLiteral("Version non enregistrée : ") + apperr::describe(e));
    }
}

bool fm_Chemin_contient(const QString& p_Valeur, const QString& p_Dossier)
{
    return !p_Dossier.isEmpty() && p_Valeur.contains(p_Dossier, Qt::CaseInsensitive);
}

bool fm_Mettre_a_jour_Path()
{
    g_Version_Windows = fc_Version_Windows();
    const QString dossier = appfolders::programFolder();
    if (!fm_Chemin_contient(qEnvironmentVariable("PATH"), dossier))
        fa_App_Tracer_toujours(QStringLiteral("Le dossier du programme n'est pas dans le chemin système (PATH) : ") + dossier);
    return false;
}

namespace {

// Whether a window is one of those the program loads: not a menu, a tip or
// the desktop, which come and go with the windows that own them.
bool fenetreChargee(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

// The windows the program loads, in the order they were loaded: every
// widget that is such a window when it is created, as the application
// delivers its creation event, numbered then; one that becomes a window
// later (given no parent, or the flags of a window) comes without a number,
// as do those there before the order was followed. Each is known until it
// is destroyed, so that neither listing the windows nor finding one's place
// costs more with the menus and the widgets that the document windows
// hold.
class SuiviChargements : public QObject
{
public:
    SuiviChargements()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            suivre(w, -1);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const QEvent::Type type = e->type();
        if ((type == QEvent::Create || type == QEvent::ParentChange) && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (fenetreChargee(w))
                suivre(w, type == QEvent::Create ? ++m_dernier : -1);
        }
        return false;
    }
    // Position in the loading order; -1 for a window without a number.
    qint64 rang(const QWidget* w) const { return m_rangs.value(const_cast<QWidget*>(w), -1); }
    // The windows loaded now.
    QWidgetList fenetres() const
    {
        QWidgetList l;
        for (auto it = m_rangs.cbegin(); it != m_rangs.cend(); ++it)
            if (fenetreChargee(it.key()))
                l << it.key();
        return l;
    }

private:
    // A window met again keeps its place, unless it is created anew.
    void suivre(QWidget* w, qint64 rang)
    {
        const auto it = m_rangs.find(w);
        if (it != m_rangs.end()) {
            if (rang >= 0)
                *it = rang;
            return;
        }
        m_rangs.insert(w, rang);
        connect(w, &QObject::destroyed, this, [this, w] { m_rangs.remove(w); });
    }

    QHash<QWidget*, qint64> m_rangs;
    qint64 m_dernier = 0;
};

SuiviChargements* s_suivi = nullptr;

} // namespace

void fa_App_Suivre_chargements()
{
    if (s_suivi || !qApp)
        return;
    s_suivi = new SuiviChargements;
    s_suivi->setParent(qApp);
    qApp->installEventFilter(s_suivi);
}

void fa_App_Fermer_formulaires()
{
    const QWidgetList fenetres = s_suivi ? s_suivi->fenetres() : QApplication::topLevelWidgets();
    // Each with its place in the loading order.
    QList<std::pair<qint64, QPointer<QWidget>>> a_fermer;
    for (QWidget* w : fenetres) {
        if (!fenetreChargee(w))
            continue;
        if (qobject_cast<frmMain*>(w) || qobject_cast<frmComTrace*>(w))
            continue;
        if (frmMain* m = frmMain::instance(); m && m->fa_Main_Est_porteur(w))
            continue;
        // Document windows are not closed here; one on its own is one a host
        // order took away, which only waits for its deletion.
        if (qobject_cast<DocSubWindow*>(w) || w->inherits("frmDoc"))
            continue;
        // Parts of document windows that are windows of their own: a menu
        // bar, until its window is first active and the main window shows
        // it, and the buttons a maximised sub-window puts in the menu bar,
        // which it keeps apart once restored.
        if (qobject_cast<QMenuBar*>(w) || qstrncmp(w->metaObject()->className(), "QMdi::", 6) == 0)
            continue;
        a_fermer.append({s_suivi ? s_suivi->rang(w) : -1, QPointer<QWidget>(w)});
    }
    // The most recently loaded first; those loaded before the order was
    // followed come last.
    std::stable_sort(a_fermer.begin(), a_fermer.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entree : a_fermer) {
        const QPointer<QWidget>& w = entree.second;
        if (!w)
            continue;
        if (auto* d = qobject_cast<QDialog*>(w.data()))
            d->reject();
        else
            w->close();
    }
}

namespace {
// Warnings of the start log, shown once the host carriers listen.
QStringList s_avertissements;
}

QString fa_App_Journal_demarrage()
{
    // With the file log off the start leaves no file behind.
    if (!g_Journal)
        return QString();
    QString logPath;
    QString avertissement;
    if (fa_App_Preparer_dossier_journaux(&avertissement)) {
        try {
            fa_App_Ouvrir_journal(QStringLiteral("Brivalin"));
            logPath = g_Journal_chemin;
        } catch (const std::exception& e) {
            avertissement = QStringLiteral("Impossible d'ouvrir le journal de démarrage : ") + apperr::describe(e);
        }
    }
    if (!avertissement.isEmpty())
        s_avertissements.append(avertissement);
    fa_App_Tracer(QStringLiteral("Démarrage de Brivalin ") + fa_App_Version());
    fa_App_Tracer(QStringLiteral("Système : ") + g_Version_Windows + QStringLiteral(", plateforme ")
                  + QGuiApplication::platformName());
    fa_App_Tracer(QStringLiteral("Utilisateur : ") + systeminfo::userName() + QStringLiteral(", session ")
                  + QString::number(systeminfo::sessionNumber()) + QStringLiteral(" (")
                  + systeminfo::sessionName() + QStringLiteral("), processus ")
                  + QString::number(systeminfo::processId()));
    fa_App_Tracer(QStringLiteral("Programme : ") + appfolders::programFolder());
    fa_App_Tracer(QStringLiteral("Paramètres : ") + settingsstore::userFile(kAppli)
                  + QStringLiteral(" (machine : ") + settingsstore::systemConfigFolder() + QStringLiteral(")"));
    fa_App_Tracer(QStringLiteral("Personnalisation : ") + QString::number(g_Personnalisation)
                  + QStringLiteral(", poste : ") + QString::number(g_DefPoste)
                  + QStringLiteral(", journal : ") + QString::number(g_Journal));
    fa_App_Tracer(QStringLiteral("Modèles : ") + g_Racine_Documents);
    fa_App_Tracer(QStringLiteral("Catalogues : ") + g_Racine_Catalogues);
    fa_App_Tracer(QStringLiteral("Editions : ") + g_Racine_Editions);
    fa_App_Tracer(QStringLiteral("Journaux : ") + g_Racine_Journaux);
    const QStringList copies = fa_App_Prendre_recuperation_a_signaler();
    if (!copies.isEmpty())
        fa_App_Tracer(QStringLiteral("Documents non enregistrés à l'arrêt gardés dans ") + fa_App_Dossier_recuperation()
                      + QStringLiteral(" : ") + copies.join(QStringLiteral(", ")));
    fa_App_Tracer(QStringLiteral("Port TCP : ") + QString::number(g_Port_TCP)
                  + QStringLiteral(", limite buffer : ") + QString::number(g_LimiteBuffer)
                  + QStringLiteral(", réduction : ") + QString::number(g_MainMini)
                  + QStringLiteral(", fermeture auto : ") + QString::number(g_FermetureAuto));
    fa_App_Tracer(QStringLiteral("Fin du démarrage"));
    fa_App_Fermer_journal();
    // From now on the lines of no host's job go on at its end.
    fa_App_Suivre_journal_programme(true);
    return logPath;
}

void fa_App_Avertir_demarrage()
{
    const QStringList avertissements = std::exchange(s_avertissements, {});
    for (const QString& a : avertissements)
        msgbox::show(a, msgbox::Exclamation);
    fa_App_Signaler_recuperation();
}

bool fa_App_Traduire_Qt()
{
    static QTranslator* traduction = nullptr;
    if (traduction)
        return true;
    auto t = std::make_unique<QTranslator>();
    if (!t->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    traduction = t.release();
    QCoreApplication::installTranslator(traduction);
    return true;
}
