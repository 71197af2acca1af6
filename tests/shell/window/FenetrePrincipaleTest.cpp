// The main window's start by station role, its toolbar with no document
// window, and its small windows (About box, welcome screen, rejects notebook).

#include "WindowSupport.h"

#include "services/ModApplication.h"
#include "shell/frmAccueil.h"
#include "shell/frmApropos.h"
#include "shell/frmCarnet.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QAction>
#include <QIcon>

using namespace wintest;

namespace {

class FenetrePrincipale : public WindowTest {};

} // namespace

TEST_F(FenetrePrincipale, TheStartDependsOnTheStationRole)
{
    // Each row gives a g_DefPoste value and the start it must produce: whether New is enabled and
    // shown, whether the window is minimised, how many document windows open, and which folder
    // Open starts in.
    struct Case { int16_t poste; bool nouveau; bool minimise; int fenetres; QString dossier; };
    const Case cases[] = {
        {100, true, false, 1, g_Racine_Documents},
        {20, false, true, 0, g_Racine_Editions},
        {7, false, true, 0, g_Racine_Editions},
    };
    for (const Case& c : cases) {
        // The old window is destroyed before the role is set, and a new one is built afterwards,
        // so each row starts under its own role.
        main.reset();
        g_DefPoste = c.poste;
        main = std::make_unique<frmMain>();
        main->fa_Main_Demarrer();
        EXPECT_EQ(main->windowTitle(), QStringLiteral("Brivalin"));
        EXPECT_EQ(main->mnu_Nouveau->isEnabled(), c.nouveau) << c.poste;
        EXPECT_EQ(main->btn_Nouveau->isVisible(), c.nouveau) << c.poste;
        EXPECT_EQ(main->isMinimized(), c.minimise) << c.poste;
        EXPECT_EQ(main->mdiArea()->subWindowList().size(), c.fenetres) << c.poste;
        EXPECT_EQ(main->v_Dossier_ouverture, c.dossier);
        // Only role 100 opens a window at start, and that window is a new model.
        if (c.fenetres) {
            EXPECT_TRUE(main->docActif()->caption().startsWith(QStringLiteral("Construction Modèle de document ")));
        }
    }
}

TEST_F(FenetrePrincipale, ToolbarButtonsWithoutADocumentWindowDoNothing)
{
    testsupport::MsgBoxRecorder boxes;
    // With no document window, none of these keys may show a box or open a window.
    for (const char* key : {"Enregistrer", "Apercu", "Imprimer", "Couper", "Copier", "Coller", "Zoom"})
        main->Barre1_ButtonClick(QString::fromLatin1(key));
    // Zoom menu positions 1 to 7 are also clicked with no document window, and must do nothing.
    for (int p = 1; p <= 7; ++p)
        main->Barre1_ZoomMenu(p);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    // "Nouveau" opens a model.
    main->Barre1_ButtonClick(QStringLiteral("Nouveau"));
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    // The toolbar keys, left to right.
    QStringList keys;
    for (QAction* a : main->Barre1->actions())
        if (!a->objectName().isEmpty())
            keys << a->objectName();
    EXPECT_EQ(keys, QStringList({"Nouveau", "Ouvrir", "Enregistrer", "sep", "Apercu", "Imprimer", "Couper", "Copier", "Coller"}));
    // Each button shows the icon of what it does, found by its freedesktop name.
    const struct { const char* key; const char* icon; } icons[] = {
        {"Nouveau", "document-new"}, {"Ouvrir", "document-open"}, {"Enregistrer", "document-save"},
        {"Apercu", "document-print-preview"}, {"Imprimer", "document-print"},
        {"Couper", "edit-cut"}, {"Copier", "edit-copy"}, {"Coller", "edit-paste"},
    };
    for (const auto& i : icons) {
        QAction* a = main->Barre1->findChild<QAction*>(QString::fromLatin1(i.key));
        ASSERT_NE(a, nullptr) << i.key;
        EXPECT_EQ(a->icon().name(), QString::fromLatin1(i.icon)) << i.key;
        // A non-null pixmap at 22 by 22 shows that the named icon actually resolves to a picture.
        EXPECT_FALSE(a->icon().pixmap(22, 22).isNull()) << i.key;
    }
    // The copies the program ships serve where no theme has them.
    const QString theme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("brivalin"));
    for (const auto& i : icons)
        EXPECT_FALSE(QIcon::fromTheme(QString::fromLatin1(i.icon)).pixmap(22, 22).isNull()) << i.icon;
    QIcon::setThemeName(theme);
}

TEST_F(FenetrePrincipale, SmallWindows)
{
    frmApropos apropos(main.get());
    EXPECT_EQ(apropos.windowTitle(), QStringLiteral("A propos de Brivalin"));
    EXPECT_EQ(apropos.lbl_Version->text(), QStringLiteral("Version 1.8.8"));
    EXPECT_EQ(apropos.lbl_ServicePack->text(), QString());

    frmAccueil accueil(main.get());
    EXPECT_EQ(accueil.windowTitle(), QStringLiteral("Brivalin"));
    EXPECT_EQ(accueil.lbl_Version->text(), QStringLiteral("Version 1.8.8"));
    EXPECT_EQ(accueil.lbl_Texte->text(),
              QStringLiteral("Les écrans suivants vous permettront de configurer Brivalin...\r\n"
                             "Vous pourrez par la suite changer ce paramètrage par le menu Outils>Options"));

    // g_Retour_Cle is set to a non-empty value first, so that clearing it on Quitter can be seen.
    g_Retour_Cle = QStringLiteral("x");
    frmCarnet* c = frmCarnet::afficher(QStringLiteral("Facture"), QStringLiteral("Titre"), QStringLiteral("ligne 1\r\nligne 2"), true);
    ASSERT_NE(c, nullptr) << "without a display a modal notebook does not wait";
    EXPECT_EQ(c->windowTitle(), QStringLiteral("Facture"));
    EXPECT_EQ(c->lbl_Titre->text(), QStringLiteral("Titre"));
    EXPECT_TRUE(c->Carnet->isReadOnly());
    EXPECT_EQ(c->btn_Quitter->text(), QStringLiteral("Fermer"));
    c->btn_Quitter->click();
    EXPECT_EQ(g_Retour_Cle, QString());
    EXPECT_FALSE(c->isVisible());
}

TEST(Programme, OpensAFileAndWritesAPictureOfItsMainWindow)
{
    const QString program = QCoreApplication::applicationDirPath() + "/../brivalin";
    // The test is skipped, not failed, when the program has not been built next to the test
    // binary.
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "program not built";
    QTemporaryDir home;
    const QString modele = home.filePath("Facture.dbn");
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRIVALIN_FIXTURES) + "/Facture.dbn", modele));
    const QString png = home.filePath("capture.png");
    // The environment points the program at the temporary home. The settings file read below lives
    // under that home.
    QProcessEnvironment env = testsupport::programEnvironment(home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("BRIVALIN_OUVRIR", modele);
    env.insert("BRIVALIN_CAPTURE", png);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {});
    // If the program does not finish within kGarde, the test fails instead of hanging.
    ASSERT_TRUE(p.waitForFinished(testsupport::kGarde));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 100);
    EXPECT_GT(image.height(), 100);
    // The file went through the menus' way of opening: it heads the recent files.
    QSettings s(home.path() + "/config/Korvan Software/Brivalin.ini", QSettings::IniFormat);
    EXPECT_EQ(s.value("DocRecents/rep 1").toString(), modele);
    EXPECT_EQ(s.value("DocRecents/doc 1").toString(), QStringLiteral("Facture"));
}

namespace {
// Collects every Qt message passed to noterMessage while it is the installed handler.
QStringList g_messagesQt;
void noterMessage(QtMsgType, const QMessageLogContext&, const QString& m)
{
    g_messagesQt << m;
}
} // namespace

// Closing document windows, one by itself and the others by quitting,
// leaves Qt nothing to complain about: no window is taken out of the area
// twice.
TEST_F(FenetrePrincipale, ClosingWindowsAndQuittingWarnOfNothing)
{
    frmDoc* a = nouveau();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(nouveau(), nullptr);
    ASSERT_NE(nouveau(), nullptr);
    // The list is cleared just before the handler is installed, so only messages from the closing
    // below are counted.
    g_messagesQt.clear();
    const QtMessageHandler avant = qInstallMessageHandler(noterMessage);
    // One window is closed through its QMdiSubWindow, like a user closing it, and not through the
    // document.
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(a->parentWidget())->close());
    // Deferred deletes are run at once, so the closed window is really gone before the windows are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 2);
    EXPECT_TRUE(main->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // main is destroyed while noterMessage is still installed, so warnings raised during teardown
    // are caught as well.
    main.reset();
    // The previous handler is restored before the check, so a failed expectation reports through
    // the usual handler.
    qInstallMessageHandler(avant);
    EXPECT_EQ(g_messagesQt, QStringList());
}
