// The options dialog: what its load shows, the enabling rules, the checks of
// OK, both saving scopes, and the first run's chain of folder choosers.

#include "DialogsSupport.h"

#include "shell/frmComRepertoire.h"
#include "shell/frmConfig.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace dlgtest;
using testsupport::ModalScript;

namespace {

// Each test starts from the DialogsTest fixture: an empty per-user store, a private machine-wide
// folder, the administrator test answering true, the configuration loaded by
// fc_Charger_configuration and g_PortAttribue at 0.
class Options : public DialogsTest {};

} // namespace

TEST_F(Options, LoadShowsTheGlobalsAndThePortRules)
{
    g_Racine_Documents = dir("modeles");
    g_Racine_Journaux = dir("journaux");
    g_MainMini = 1;
    g_FermetureAuto = 0;
    g_LimiteBuffer = 40;
    g_Journal = -1;
    // Each row gives the port set, the port open (0 for none), whether the port box is expected
    // ticked and the label expected. 11100 stays unticked even while 11100 is open, 12000 is
    // ticked, and the label shows only when a port is open.
    struct Case { int32_t port; int16_t ouvert; bool coche; const char* libelle; };
    const Case cases[] = {
        {11100, 0, false, nullptr},
        {11100, 11100, false, "Numéro de port actuellement ouvert : 11100"},
        {12000, 11105, true, "Numéro de port actuellement ouvert : 11105"},
    };
    for (const Case& c : cases) {
        g_Port_TCP = c.port;
        g_PortAttribue = c.ouvert;
        // A new dialog for each row, because the checks below read the widgets straight after
        // construction, with no show or other call, so loading happens in the constructor.
        frmConfig d;
        EXPECT_EQ(d.windowTitle(), "Options");
        EXPECT_EQ(d.vs_Classeur->currentIndex(), 0);
        EXPECT_EQ(d.vs_Classeur->tabText(1), "&Dossiers");
        EXPECT_EQ(d.txtPortSock->text(), QString::number(c.port));
        EXPECT_EQ(d.chk_NumPort->isChecked(), c.coche);
        EXPECT_EQ(d.txtPortSock->isEnabled(), c.coche);
        EXPECT_EQ(d.lbl_NumPort_Ouvert->isHidden(), c.libelle == nullptr);
        if (c.libelle) {
            EXPECT_EQ(d.lbl_NumPort_Ouvert->text(), QString::fromUtf8(c.libelle));
        }
        EXPECT_EQ(d.Lbl_RacineDocs->text(), g_Racine_Documents);
        EXPECT_EQ(d.Lbl_RacineJnal->text(), g_Racine_Journaux);
        EXPECT_TRUE(d.chk_MainMini->isChecked());
        EXPECT_FALSE(d.chk_FermetureAuto->isChecked());
        EXPECT_EQ(d.txtLimiteBuffer->text(), "40");
        // With g_Journal at -1 the load ticks the file box and leaves the console box unticked.
        EXPECT_TRUE(d.chk_Journal_Fichier->isChecked());
        EXPECT_FALSE(d.chk_Journal_Console->isChecked());
        // Only unticked rows click the box, to show that ticking it enables the port field at
        // once.
        if (!c.coche) {
            d.chk_NumPort->click();
            EXPECT_TRUE(d.txtPortSock->isEnabled());
        }
    }
}

TEST_F(Options, EnablingRulesFollowRightsAndScope)
{
    struct Case { bool admin; bool parUtilisateur; bool libre; };
    // Rows: an administrator saving machine-wide and a user saving per user get enabled widgets; a
    // non-administrator saving machine-wide gets them all disabled. The log widgets checked after
    // are enabled in every row.
    for (const Case& c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
        setAdmin(c.admin);
        g_Personnalisation = c.parUtilisateur ? -1 : 0;
        // Ticked at load, the per-user box reloads the per-user values.
        SaveSetting(kAppli, kSectionConfiguration, "Port_TCP", "12000");
        // The global matches the stored per-user value, so the port shown is 12000 whichever scope
        // the load reads.
        g_Port_TCP = 12000;
        frmConfig d;
        for (QWidget* w : std::initializer_list<QWidget*>{d.chk_MainMini, d.chk_FermetureAuto, d.chk_NumPort,
                                                          d.txtPortSock, d.txtLimiteBuffer, d.Btn_RacineDocs,
                                                          d.Btn_RacineCats, d.Btn_RacineEdis})
            EXPECT_EQ(w->isEnabled(), c.libre) << c.admin << c.parUtilisateur << qPrintable(w->metaObject()->className());
        for (QWidget* w : std::initializer_list<QWidget*>{d.Btn_RacineJnal, d.btn_OuvrirDossierJournal,
                                                          d.chk_Journal_Fichier, d.chk_Journal_Console})
            EXPECT_TRUE(w->isEnabled());
    }
}

TEST_F(Options, OkSavesByScopeAndRights)
{
    struct Case { const char* nom; bool admin; bool parUtilisateur; const char* ouUtilisateur; const char* ouMachine; };
    // Each row gives the expected per-user and machine-wide values of Port_TCP, with "<absent>"
    // where nothing may be written.
    const Case cases[] = {
        {"per user", false, true, "13000", "<absent>"},
        {"machine-wide, administrator", true, false, "<absent>", "13000"},
        {"machine-wide, not administrator", false, false, "<absent>", "<absent>"},
    };
    for (const Case& c : cases) {
        // SetUp again per row gives a new temporary root, new machine folder and an empty user
        // store, so a row cannot see what an earlier row saved; the matching TearDown closes the
        // loop.
        SetUp();
        setAdmin(c.admin);
        g_Personnalisation = c.parUtilisateur ? -1 : 0;
        const QString docs = dir("docs"), cats = dir("cats"), edis = dir("edis"), jnal = dir("jnal");
        frmConfig d;
        d.chk_NumPort->setChecked(true);
        // The spaces around the number are accepted: the global and the stored value come out as
        // 13000.
        d.txtPortSock->setText(" 13000 ");
        d.txtLimiteBuffer->setText("25");
        d.chk_MainMini->setChecked(true);
        d.chk_Journal_Fichier->setChecked(true);
        d.Lbl_RacineDocs->setText(docs);
        d.Lbl_RacineCats->setText(cats);
        d.Lbl_RacineEdis->setText(edis);
        d.Lbl_RacineJnal->setText(jnal);
        // Shown first, so that the hidden dialog after OK proves that OK closed it.
        d.show();
        d.cmdOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.nom;
        EXPECT_FALSE(d.isVisible()) << c.nom;
        // The globals take the values whatever is saved.
        EXPECT_EQ(g_Port_TCP, 13000) << c.nom;
        EXPECT_EQ(g_LimiteBuffer, 25) << c.nom;
        EXPECT_EQ(g_MainMini, 1) << c.nom;
        EXPECT_EQ(g_Racine_Documents, docs) << c.nom;
        EXPECT_EQ(g_Racine_Journaux, jnal) << c.nom;
        EXPECT_EQ(utilisateur("Port_TCP"), c.ouUtilisateur) << c.nom;
        EXPECT_EQ(machine("Port_TCP"), c.ouMachine) << c.nom;
        // Documents root expected per user only when saving per user, and machine-wide only for an
        // administrator saving machine-wide. For a non-administrator saving machine-wide it is
        // stored nowhere, yet the global still changes.
        const QString docsU = c.parUtilisateur ? docs : QStringLiteral("<absent>");
        const QString docsM = c.admin && !c.parUtilisateur ? docs : QStringLiteral("<absent>");
        EXPECT_EQ(utilisateur("Racine_Documents"), docsU) << c.nom;
        EXPECT_EQ(machine("Racine_Documents"), docsM) << c.nom;
        EXPECT_EQ(machine("Racine_Editions"), c.admin && !c.parUtilisateur ? edis : QStringLiteral("<absent>")) << c.nom;
        // Always per user.
        EXPECT_EQ(utilisateur("Personnalisation"), c.parUtilisateur ? "-1" : "0") << c.nom;
        // The ticked file box is saved as -1, in the per-user store in every row.
        EXPECT_EQ(utilisateur("Journal"), "-1") << c.nom;
        EXPECT_EQ(utilisateur("Racine_Journaux"), jnal) << c.nom;
        EXPECT_EQ(machine("Racine_Journaux"), "<absent>") << c.nom;
        TearDown();
    }
}

TEST_F(Options, OkRefusesBadNumbersAndKeepsPortWhenNotTicked)
{
    struct Case { bool coche; const char* port; const char* pile; bool refuse; int32_t portAttendu; };
    // The refused rows are a non-number, 0, 65536, a decimal, a queue of -1 and a non-number
    // queue. The accepted rows show that 65535 and a queue of 32767 pass, and that an unticked box
    // ignores the text "abc" and sets the port to 11100.
    const Case cases[] = {
        {true, "abc", "0", true, 0},
        {true, "0", "0", true, 0},
        {true, "65536", "0", true, 0},
        {true, "12.5", "0", true, 0},
        {true, "12001", "-1", true, 0},
        {true, "12001", "x", true, 0},
        {false, "abc", "0", false, 11100},
        {true, "32767", "32767", false, 32767},
        {true, "40000", "0", false, 40000},
        {true, "65535", "0", false, 65535},
    };
    for (const Case& c : cases) {
        // Every row starts from 12345 both stored and in the global, and per-user saving, so an
        // accepted port can be read back with utilisateur().
        SaveSetting(kAppli, kSectionConfiguration, "Port_TCP", "12345");
        g_Port_TCP = 12345;
        g_Personnalisation = -1;
        frmConfig d;
        d.chk_NumPort->setChecked(c.coche);
        d.txtPortSock->setText(QString::fromLatin1(c.port));
        d.txtLimiteBuffer->setText(QString::fromLatin1(c.pile));
        d.show();
        // Made before the click so it holds the message boxes that OK raises.
        testsupport::MsgBoxRecorder boxes;
        d.cmdOk->click();
        if (c.refuse) {
            // Exactly one box per refused row; ASSERT stops the test at the first row that
            // differs.
            ASSERT_EQ(boxes.boxes.size(), 1) << c.port << "/" << c.pile;
            EXPECT_TRUE(boxes.boxes[0].prompt.startsWith("Saisie non valide : \r\n"));
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
            EXPECT_EQ(g_Port_TCP, 12345) << "nothing taken";
        } else {
            EXPECT_TRUE(boxes.boxes.isEmpty());
            EXPECT_EQ(g_Port_TCP, c.portAttendu);
            EXPECT_EQ(utilisateur("Port_TCP"), QString::number(c.portAttendu));
        }
    }
}

// A stored port and queue size out of range (-1): the boxes show them; OK
// refuses them only where the user can change them, and otherwise keeps them.
TEST_F(Options, OkChecksOnlyTheBoxesTheUserCanChange)
{
    struct Case { const char* nom; bool parUtilisateur; bool refuse; };
    const Case cases[] = {
        {"machine-wide, not administrator: boxes disabled", false, false},
        {"per user: boxes enabled", true, true},
    };
    for (const Case& c : cases) {
        SetUp();
        setAdmin(false);
        {
            // Written straight into the machine-wide file. The block ends the QSettings object so
            // that its values reach the file before the reload below.
            QSettings m(settingsstore::machineFile(kCleConfiguration + "Port_TCP"), QSettings::IniFormat);
            m.setValue("Configuration/Port_TCP", "-1");
            m.setValue("Configuration/LimiteBuffer", "-1");
        }
        SaveSetting(kAppli, kSectionConfiguration, "Port_TCP", "-1");
        SaveSetting(kAppli, kSectionConfiguration, "LimiteBuffer", "-1");
        // "0" for machine-wide, "-1" per user, read back by the reload that follows.
        SaveSetting(kAppli, kSectionConfiguration, "Personnalisation", c.parUtilisateur ? "-1" : "0");
        fc_Charger_configuration();
        ASSERT_EQ(g_Port_TCP, -1) << c.nom;
        frmConfig d;
        EXPECT_EQ(d.txtPortSock->text(), "-1") << c.nom;
        EXPECT_EQ(d.txtLimiteBuffer->text(), "-1") << c.nom;
        EXPECT_EQ(d.txtPortSock->isEnabled(), c.parUtilisateur) << c.nom;
        EXPECT_EQ(d.txtLimiteBuffer->isEnabled(), c.parUtilisateur) << c.nom;
        d.chk_Journal_Fichier->setChecked(true);
        d.show();
        testsupport::MsgBoxRecorder boxes;
        d.cmdOk->click();
        // Machine-wide for a non-administrator: no box, the dialog closes, the log choice is
        // saved. Per user: one refusal, the dialog stays open and nothing is saved, not even the
        // log choice.
        EXPECT_EQ(boxes.boxes.size(), c.refuse ? 1 : 0) << c.nom;
        EXPECT_EQ(d.isVisible(), c.refuse) << c.nom;
        EXPECT_EQ(g_Port_TCP, -1) << c.nom;
        EXPECT_EQ(g_LimiteBuffer, -1) << c.nom;
        EXPECT_EQ(utilisateur("Journal"), c.refuse ? "<absent>" : "-1") << c.nom;
        // The machine-wide -1 is left as written in both rows.
        EXPECT_EQ(machine("Port_TCP"), "-1") << c.nom;
        TearDown();
    }
}

TEST_F(Options, FolderStepFailureKeepsTheDialogOpen)
{
    // The machine-wide store cannot be created: its folder lies under a file.
    fichier("bloque");
    // fichier created a plain file at "bloque", so a machine folder under it cannot be made; with
    // the administrator test still true and machine-wide saving, OK has to write there.
    qputenv("XDG_CONFIG_DIRS", (root->path() + "/bloque/xdg").toLocal8Bit());
    g_Personnalisation = 0;
    g_Racine_Documents = QStringLiteral("/ancien");
    frmConfig d;
    d.Lbl_RacineDocs->setText(dir("nouveau"));
    d.chk_Journal_Fichier->setChecked(true);
    d.show();
    testsupport::MsgBoxRecorder boxes;
    d.cmdOk->click();
    // The refusal is taken from the last box, since other boxes may come before it.
    ASSERT_GE(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes.last().prompt.startsWith("Saisie non valide : \r\n"));
    EXPECT_TRUE(d.isVisible());
    // Earlier steps stay in force.
    EXPECT_EQ(utilisateur("Personnalisation"), "0");
}

TEST_F(Options, PerUserBoxReloadsSharedValuesEvenWhenCancelled)
{
    SaveSetting(kAppli, kSectionConfiguration, "Port_TCP", "13000");
    SaveSetting(kAppli, kSectionConfiguration, "Racine_Catalogues", "/par/utilisateur");
    // Per-user 13000 against machine-wide 12000; the assertion below confirms that this read took
    // the machine-wide value.
    settingsstore::machineWrite(kCleConfiguration + "Port_TCP", "12000");
    fc_Lire_configuration("LM");
    ASSERT_EQ(g_Port_TCP, 12000);
    frmConfig d;
    d.show();
    // Clicking the per-user box at once reloads the per-user values into the globals and into the
    // port, port box and catalogues label.
    d.Chk_config_cu->click();
    EXPECT_EQ(g_Port_TCP, 13000);
    EXPECT_EQ(d.txtPortSock->text(), "13000");
    EXPECT_TRUE(d.chk_NumPort->isChecked());
    EXPECT_EQ(d.Lbl_RacineCats->text(), "/par/utilisateur");
    // Cancel saves no scope choice, but the globals keep the per-user values loaded by the click.
    d.cmdAnnuler->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(utilisateur("Personnalisation"), "<absent>");
    EXPECT_EQ(g_Port_TCP, 13000);
    EXPECT_EQ(g_Racine_Catalogues, "/par/utilisateur");
}

TEST_F(Options, FolderButtonsRunTheChooserWithTheirInputs)
{
    const QString depart = dir("depart");
    const QString choisi = dir("choisi");
    g_Racine_Journaux = depart;
    ModalScript script;
    QString vuDepart, vuMotif, vuIndice;
    // First chooser: record the start folder and the file hint it shows, move to "choisi" and
    // confirm. Second chooser: cancel.
    script.then<frmComRepertoire>([&](frmComRepertoire& c) {
        vuDepart = c.lbl_repertoire->text();
        vuIndice = c.lbl_type_fichiers->text();
        c.allerA(choisi);
        c.Btn_ok->click();
    });
    script.then<frmComRepertoire>([&](frmComRepertoire& c) { c.Btn_annuler->click(); });
    frmConfig d;
    d.Btn_RacineJnal->click();
    // The script keeps the title of each chooser it answered, in order.
    EXPECT_EQ(script.titles.value(0), "Fichiers Journaux");
    EXPECT_EQ(vuDepart, depart);
    EXPECT_EQ(vuIndice, "Journaux Brivalin (*.log)");
    EXPECT_EQ(d.Lbl_RacineJnal->text(), choisi);
    // The button only changes the label; the global changes only on OK.
    EXPECT_EQ(g_Racine_Journaux, depart) << "nothing saved before OK";
    // A cancel keeps the label.
    d.Btn_RacineJnal->click();
    EXPECT_EQ(d.Lbl_RacineJnal->text(), choisi);
}

TEST_F(Options, FirstRunChainChoosesFoldersInTurn)
{
    const QString data = dir("Data");
    const QString modeles = dir("Data/Modeles");
    const QString catalogues = dir("Data/Catalogues");
    dir("Data/Editions");
    setAdmin(false);   // the chain writes machine-wide without the test
    g_Personnalisation = 0;
    g_Racine_Documents = dir("depart");
    ModalScript script;
    QStringList departs;
    // Queues one chooser answer: an empty path cancels, any other path moves there and confirms.
    // Each start folder is recorded.
    auto choisir = [&](const QString& path) {
        script.then<frmComRepertoire>([&, path](frmComRepertoire& c) {
            departs << c.lbl_repertoire->text();
            if (path.isEmpty()) {
                c.Btn_annuler->click();
                return;
            }
            c.allerA(path);
            c.Btn_ok->click();
        });
    };
    choisir(modeles);
    choisir(catalogues);
    choisir(QString());   // the editions chooser is cancelled: its preset stays
    {
        // The block ends the dialog before the globals and stores are checked.
        frmConfig d;
        d.fa_Config_enchainement_auto();
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(script.titles, QStringList({"Modèles de documents", "Catalogues", "Editions"}));
    ASSERT_EQ(departs.size(), 3);
    EXPECT_EQ(departs[0], root->path() + "/depart");
    // After the models folder Data/Modeles is chosen, the next two choosers open at its parent
    // with a trailing slash, Data/.
    EXPECT_EQ(departs[1], data + "/");
    EXPECT_EQ(departs[2], data + "/");
    EXPECT_EQ(g_Racine_Documents, modeles);
    EXPECT_EQ(g_Racine_Catalogues, catalogues);
    // The cancelled editions chooser leaves its preset Data/ rather than Data/Editions.
    EXPECT_EQ(g_Racine_Editions, data + "/");
    EXPECT_EQ(machine("Racine_Documents"), modeles);
    EXPECT_EQ(machine("Racine_Catalogues"), catalogues);
    EXPECT_EQ(machine("Racine_Editions"), data + "/");
    // The log folder beside the editions folder, saved per user and created.
    const QString journaux = root->path() + "/Journaux";
    // With the editions at root/Data/, the log folder becomes root/Journaux.
    EXPECT_EQ(g_Racine_Journaux, journaux);
    EXPECT_EQ(utilisateur("Racine_Journaux"), journaux);
    EXPECT_TRUE(QFileInfo(journaux).isDir());
}

// The first run's presets never lead out of the user's home folder, the
// chooser takes home itself, and the models chooser opens at home while the
// documents folder does not exist yet.
TEST_F(Options, FirstRunPresetsStayInsideTheHomeFolder)
{
    const QByteArray ancienHome = qgetenv("HOME");
    const QString home = dir("maison");
    // HOME points into the temporary root; the old value is put back at the end.
    qputenv("HOME", home.toLocal8Bit());
    g_Personnalisation = -1;
    for (const bool documentsPresents : {true, false}) {
        SCOPED_TRACE(documentsPresents ? "documents folder present" : "no documents folder");
        const QString documents = home + "/Documents";
        if (documentsPresents)
            QDir().mkpath(documents);
        else
            QDir(documents).removeRecursively();
        g_Racine_Documents = documents;
        // The user accepts every preset, home included.
        ModalScript script;
        QStringList departs;
        testsupport::MsgBoxRecorder boxes;
        // Three choosers, each confirmed on its preset. If OK does not accept the preset, cancel,
        // so that the chain still ends and the count of refusals below shows it.
        for (int i = 0; i < 3; ++i)
            script.then<frmComRepertoire>([&](frmComRepertoire& c) {
                departs << c.lbl_repertoire->text();
                c.Btn_ok->click();
                if (c.result() != QDialog::Accepted)
                    c.Btn_annuler->click();
            });
        {
            frmConfig d;
            d.fa_Config_enchainement_auto();
        }
        ASSERT_EQ(departs.size(), 3);
        // Without a documents folder the models chooser opens at home itself; with one, at the
        // folder.
        EXPECT_EQ(departs[0], documentsPresents ? documents : home);
        // The catalogues and editions presets are home with a trailing slash, never its parent.
        EXPECT_EQ(departs[1], home + "/");
        EXPECT_EQ(departs[2], home + "/");
        EXPECT_EQ(g_Racine_Documents, documentsPresents ? documents : home);
        EXPECT_EQ(g_Racine_Catalogues, home + "/");
        EXPECT_EQ(g_Racine_Editions, home + "/");
        EXPECT_EQ(g_Racine_Journaux, home + "/Journaux");
        EXPECT_TRUE(QFileInfo(home + "/Journaux").isDir());
        // Counts the "Dossier non valide" boxes; none means home was accepted as a choice at each
        // step.
        int refus = 0;
        for (const auto& b : boxes.boxes)
            refus += b.prompt == QLatin1String("Dossier non valide");
        EXPECT_EQ(refus, 0);
    }
    qputenv("HOME", ancienHome);
}
