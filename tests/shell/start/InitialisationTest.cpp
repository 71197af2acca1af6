// The start-up: the globals it reads and resets, the first run with its
// screens in order, the record of a newer version, the system check and the
// program folder on the path.

#include "tests/shell/dialogs/DialogsSupport.h"

#include "platform/AppFolders.h"
#include "services/ModApplication.h"
#include "shell/ModDemarrage.h"
#include "shell/frmComRepertoire.h"

#include <QPushButton>

using namespace dlgtest;
using testsupport::ModalScript;

namespace {

// salir sets run-time globals away from their start values, so the first test can see which ones
// fa_App_Initialiser resets.
class Initialisation : public DialogsTest
{
protected:
    // Dirty run-time state, to see the start reset it.
    static void salir()
    {
        // Each value differs from what the start must leave: for example g_PortAttribue 9 must
        // become 0 and g_Couleur_fond_champ 0 must become 0xFF8000.
        g_Trace_console = -1;
        g_CompteurNouveauxModeles = 5;
        g_PortAttribue = 9;
        g_ProcessId = 77;
        g_UserName = "x";
        g_SessionName = "RDP#1";
        g_Historique_Recherche[3] = "y";
        g_Copie_champ = 1;
        g_Couleur_fond_champ = 0;
        g_CouleurCadreLigne = 0;
        g_Journal_buffer = "ligne\r\n";
    }
};

} // namespace

TEST_F(Initialisation, FreshSettingsRunTheFirstRunAndSetTheGlobals)
{
    salir();
    const QString data = dir("Data");
    const QString modeles = dir("Data/Modeles"), catalogues = dir("Data/Catalogues"), editions = dir("Data/Editions");
    ModalScript script;
    // The first run answers with three folders under Data; the models folder becomes
    // g_Racine_Documents and the logs go to Data/Journaux.
    repondrePremierLancement(script, {modeles, catalogues, editions});
    ASSERT_TRUE(fa_App_Initialiser());
    // The welcome screen then one folder screen per folder, in this order; titles.mid(1) drops the
    // welcome screen's title.
    EXPECT_EQ(script.classes,
              QStringList({"frmAccueil", "frmComRepertoire", "frmComRepertoire", "frmComRepertoire"}));
    EXPECT_EQ(script.titles.mid(1), QStringList({"Modèles de documents", "Catalogues", "Editions"}));
    // Settings.
    EXPECT_EQ(g_Journal, 0);
    EXPECT_EQ(g_Personnalisation, 0);
    EXPECT_EQ(g_DefPoste, 100);
    // Defaults with no Affichage setting: one entry for each of the seven display options.
    EXPECT_EQ(g_Affichage, (std::array<int16_t, 7>{0, 0, 1, 1, 0, 1, 1}));
    EXPECT_EQ(g_Port_TCP, 11100);
    EXPECT_EQ(g_Racine_Documents, modeles);
    EXPECT_EQ(g_Racine_Journaux, data + "/Journaux");
    // Version recorded, program folder remembered.
    EXPECT_DOUBLE_EQ(g_Version, 1.8);
    EXPECT_EQ(g_Revision, 8);
    EXPECT_EQ(utilisateur("Version"), "1.8");
    EXPECT_EQ(utilisateur("Revision"), "8");
    EXPECT_EQ(utilisateur("Emplacement"), appfolders::programFolder());
    // Run-time state.
    EXPECT_EQ(g_Trace_console, 0);
    EXPECT_EQ(g_Journal_fichier, 0);
    EXPECT_EQ(g_Journal_chemin, "");
    EXPECT_EQ(g_CompteurNouveauxModeles, 0);
    EXPECT_EQ(g_Couleur_texte_champ, 0xFFFFFF);
    EXPECT_EQ(g_Couleur_fond_champ, 0xFF8000);
    EXPECT_EQ(g_CouleurCadreLigne, 14737632);
    EXPECT_EQ(g_Cadre_copie, nullptr);
    EXPECT_EQ(g_Champ_copie, nullptr);
    EXPECT_EQ(g_Copie_champ, 0);
    EXPECT_NE(g_Script, nullptr);
    EXPECT_EQ(g_PortAttribue, 0);
    EXPECT_EQ(g_ProcessId, 0);
    EXPECT_EQ(g_UserName, "");
    EXPECT_EQ(g_SessionName, "");
    for (const QString& h : g_Historique_Recherche)
        EXPECT_EQ(h, "");
    EXPECT_FALSE(g_Lecteurs_locaux.isEmpty());
    EXPECT_FALSE(g_Version_Windows.isEmpty());
}

// No screen is scripted here, so nothing is answered; both roots stay at fc_Dossier_par_defaut and
// the machine store gets no Racine_Documents.
TEST_F(Initialisation, WithoutADisplayTheFirstRunShowsNothingAndKeepsTheFolders)
{
    ASSERT_TRUE(fa_App_Initialiser());
    EXPECT_EQ(g_Racine_Documents, fc_Dossier_par_defaut());
    EXPECT_EQ(g_Racine_Journaux, fc_Dossier_par_defaut());
    EXPECT_EQ(utilisateur("Version"), "1.8");
    EXPECT_EQ(machine("Racine_Documents"), "<absent>");
}

TEST_F(Initialisation, NewerVersionIsRecordedOnlyWhenNeeded)
{
    struct Case {
        const char* nom;
        const char* version;   // nullptr: absent
        const char* revision;
        bool dossierDefaut;    // models folder still the default (else in lower case)
        const char* versionApres;
        const char* revisionApres;
    };
    // For example "older version" 1.7/9 is raised to 1.8/8, while "newer version" 2.1 with no
    // revision is kept and the revision stays absent.
    const Case cases[] = {
        {"default folder with a version", "1.8", "5", true, "1.8", "8"},
        {"older version", "1.7", "9", true, "1.8", "8"},
        {"newer version", "2.1", nullptr, true, "2.1", "<absent>"},
        {"same version and revision", "1.8", "8", true, "1.8", "8"},
        {"folder in lower case, no version", nullptr, nullptr, false, "1.8", "8"},
    };
    for (const Case& c : cases) {
        // SetUp and TearDown are called by hand so each case starts from fresh settings inside one
        // TEST_F.
        SetUp();
        if (c.version)
            SaveSetting(kAppli, kSectionConfiguration, "Version", c.version);
        if (c.revision)
            SaveSetting(kAppli, kSectionConfiguration, "Revision", c.revision);
        // The models folder differs from the default only by case; with no version it still gets
        // 1.8/8 and no first-run screen.
        if (!c.dossierDefaut)
            SaveSetting(kAppli, kSectionConfiguration, "Racine_Documents", fc_Dossier_par_defaut().toLower());
        ModalScript script;
        ASSERT_TRUE(fa_App_Initialiser()) << c.nom;
        // The script records any modal screen, so empty classes prove no first-run screen was
        // shown.
        EXPECT_TRUE(script.classes.isEmpty()) << c.nom << ": no first-run screen";
        EXPECT_EQ(utilisateur("Version"), c.versionApres) << c.nom;
        EXPECT_EQ(utilisateur("Revision"), c.revisionApres) << c.nom;
        TearDown();
    }
}

TEST_F(Initialisation, StationRoleAndSettingsReadAtStart)
{
    SaveSetting(kAppli, kSectionConfiguration, "DefPoste", "20");
    SaveSetting(kAppli, kSectionConfiguration, "Journal", "-1");
    // "1102" is read one character per entry, 1,1,0,2, and the three missing entries read as 0.
    SaveSetting(kAppli, kSectionConfiguration, "Affichage", "1102");
    SaveSetting(kAppli, kSectionConfiguration, "Version", "1.8");
    SaveSetting(kAppli, kSectionConfiguration, "Revision", "8");
    SaveSetting("Brivalin", "DocRecents", "doc 1", "Facture");
    SaveSetting("Brivalin", "DocRecents", "rep 1", "/x/Facture.dbn");
    // Port_TCP comes from the machine-wide store, not the user's.
    settingsstore::machineWrite(kCleConfiguration + "Port_TCP", "12000");
    ASSERT_TRUE(fa_App_Initialiser());
    EXPECT_EQ(g_DefPoste, 20);
    EXPECT_EQ(g_Journal, -1);
    EXPECT_EQ(g_Affichage, (std::array<int16_t, 7>{1, 1, 0, 2, 0, 0, 0}));
    EXPECT_EQ(g_Port_TCP, 12000);
    EXPECT_EQ(g_DocRecents[0].doc, "Facture");
    EXPECT_EQ(g_DocRecents[0].rep, "/x/Facture.dbn");
}

TEST(Demarrage, SystemCheckAndProgramFolderOnThePath)
{
    testsupport::MsgBoxRecorder boxes;
    g_Version_Windows.clear();
    EXPECT_TRUE(fa_App_Controler_version_Windows(false));
    EXPECT_TRUE(fa_App_Controler_version_Windows(true));
    EXPECT_FALSE(g_Version_Windows.isEmpty());
    // The expected value is false because the program never changes the path.
    EXPECT_FALSE(fm_Mettre_a_jour_Path()) << "the path is never changed";
    EXPECT_TRUE(boxes.boxes.isEmpty());

    struct Case { const char* valeur; const char* dossier; bool present; };
    // The comparison ignores case: "/OPT/Brivalin/bin" matches "/opt/brivalin/bin".
    // "/opt/brivalin2" counts as containing "/opt/brivalin", and an empty path or an empty folder
    // never matches.
    const Case cases[] = {
        {"/usr/bin:/OPT/Brivalin/bin", "/opt/brivalin/bin", true},
        {"/usr/bin:/opt/brivalin2", "/opt/brivalin", true},
        {"/usr/bin:/bin", "/opt/brivalin", false},
        {"", "/opt/brivalin", false},
        {"/usr/bin", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fm_Chemin_contient(c.valeur, c.dossier), c.present) << c.valeur << " / " << c.dossier;
}

// The start runs before any log file is open: a program folder missing from
// PATH is kept for the first log file that opens, even with the file log off
// at that moment (it may be switched on later in the options).
TEST(Demarrage, ProgramFolderMissingFromThePathWaitsForTheLog)
{
    // PATH and g_Journal are saved and put back around the call, so later tests see their own
    // values.
    const QByteArray path = qgetenv("PATH");
    const int16_t journal = g_Journal;
    qputenv("PATH", "/usr/bin:/bin");
    g_Journal = 0;
    g_Journal_buffer.clear();
    fm_Mettre_a_jour_Path();
    qputenv("PATH", path);
    g_Journal = journal;
    const QString attendu = "] Le dossier du programme n'est pas dans le chemin système (PATH) : " + appfolders::programFolder();
    EXPECT_TRUE(g_Journal_buffer.contains(attendu)) << g_Journal_buffer.toStdString();
    // Cleared so later tests do not find this line in the buffer.
    g_Journal_buffer.clear();
}
