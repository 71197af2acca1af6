// The shut-down: carriers and trace window unloaded, display options and
// window state saved (position and size only in the normal state), nothing
// when a document window cancels; the closing of the windows a host edition
// does not need; the options command.

#include "WindowSupport.h"

#include "platform/SettingsStore.h"
#include "services/ModComOutils2.h"
#include "shell/ModDemarrage.h"
#include "shell/frmCarnet.h"
#include "shell/frmComTrace.h"
#include "shell/frmConfig.h"
#include "tests/common/ModalScript.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>

using namespace wintest;

namespace {

class Arret : public WindowTest
{
protected:
    void SetUp() override
    {
        QSettings user(QSettings::IniFormat, QSettings::UserScope, "Korvan Software", "Brivalin");
        user.clear();
        user.sync();
        WindowTest::SetUp();
    }
    static QString lire(const char* key)
    {
        return settingsstore::userRead(kAppli, kSectionConfiguration, QString::fromLatin1(key), "<absent>");
    }
    static void ecrire(const char* key, const char* value)
    {
        SaveSetting(kAppli, kSectionConfiguration, QString::fromLatin1(key), QString::fromLatin1(value));
    }
};

} // namespace

TEST_F(Arret, ClosingSavesStateAndNormalGeometry)
{
    struct Case { const char* nom; bool maximise; };
    for (const Case& c : {Case{"normal", false}, Case{"maximised", true}}) {
        ecrire("Main_Left", "1500");
        ecrire("Main_Width", "9000");
        g_Affichage = {12, 0, 1, 1, 0, 1, 1};
        main->setGeometry(40, 30, 700, 500);
        if (c.maximise)
            main->showMaximized();
        else
            main->showNormal();
        EXPECT_TRUE(main->close()) << c.nom;
        EXPECT_EQ(lire("Affichage"), "9011011") << c.nom;
        EXPECT_EQ(g_Affichage[0], 9) << "clamped in the array itself";
        EXPECT_EQ(lire("Main_State"), c.maximise ? "2" : "0") << c.nom;
        EXPECT_EQ(lire("Main_Left"), c.maximise ? "1500" : "600") << c.nom;
        EXPECT_EQ(lire("Main_Width"), c.maximise ? "9000" : "10500") << c.nom;
        if (!c.maximise) {
            EXPECT_EQ(lire("Main_Top"), "450");
            EXPECT_EQ(lire("Main_Height"), "7500");
        }
        main = std::make_unique<frmMain>();
    }
}

TEST_F(Arret, PlacingReadsTheSavedGeometryAndState)
{
    ecrire("Main_Left", "1500");
    ecrire("Main_Top", "750");
    ecrire("Main_Width", "9000");
    ecrire("Main_Height", "6000");
    ecrire("Main_State", "2");
    main = std::make_unique<frmMain>();
    main->fa_Main_Placer();
    EXPECT_EQ(main->geometry(), QRect(100, 50, 600, 400));
    EXPECT_EQ(main->windowTitle(), "Brivalin");
    main->fa_Main_Demarrer();
    EXPECT_TRUE(main->isMaximized());
    // Back in the normal state the window has its saved place.
    main->showNormal();
    EXPECT_TRUE(main->close());
    EXPECT_EQ(lire("Main_Left"), "1500");
    EXPECT_EQ(lire("Main_Height"), "6000");
}

TEST_F(Arret, CarriersAndTraceWindowAreUnloadedFirst)
{
    QPointer<QObject> dde = new QObject;
    QPointer<QObject> tcp = new QObject;
    QPointer<QWidget> apercu = new QWidget;
    QStringList ordre;
    QObject::connect(dde.data(), &QObject::destroyed, [&] { ordre << "dde"; });
    QObject::connect(tcp.data(), &QObject::destroyed, [&] { ordre << "tcp"; });
    main->fa_Main_Ajouter_porteur(dde);
    main->fa_Main_Ajouter_porteur(tcp);
    main->fa_Main_Ajouter_porteur(apercu, false);
    g_Trace_console = -1;
    ASSERT_NE(frmComTrace::instance(true), nullptr);
    EXPECT_TRUE(main->close());
    EXPECT_EQ(ordre, QStringList({"dde", "tcp"}));
    EXPECT_NE(apercu, nullptr) << "the preview window is not unloaded";
    EXPECT_EQ(frmComTrace::instance(false), nullptr);
    g_Trace_console = 0;
    delete apercu.data();
}

TEST_F(Arret, ACancelledCloseQuestionSavesNothing)
{
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    w->x_Doc->NeedUpdate(true);
    QPointer<QObject> dde = new QObject;
    main->fa_Main_Ajouter_porteur(dde);
    testsupport::MsgBoxRecorder boxes;
    boxes.answer(msgbox::Cancel);
    EXPECT_FALSE(main->close());
    EXPECT_EQ(lire("Main_State"), "<absent>");
    EXPECT_EQ(lire("Affichage"), "<absent>");
    EXPECT_NE(dde, nullptr);
    delete dde.data();
}

TEST_F(Arret, ClosingWindowsAnEditionDoesNotNeed)
{
    QPointer<frmCarnet> carnet = frmCarnet::afficher("Facture", "Titre", "texte", false);
    ASSERT_NE(carnet, nullptr);
    carnet->show();
    QPointer<QWidget> porteur = new QWidget;
    porteur->show();
    main->fa_Main_Ajouter_porteur(porteur, false);
    frmComTrace* trace = frmComTrace::instance(true);
    trace->show();
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    fa_App_Fermer_formulaires();
    QCoreApplication::processEvents();
    EXPECT_TRUE(carnet.isNull() || !carnet->isVisible());
    EXPECT_TRUE(porteur->isVisible());
    EXPECT_TRUE(trace->isVisible());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    frmComTrace::unload();
    delete porteur.data();
}

TEST_F(Arret, OptionsCommandShowsTheDialogAndTheLogPanel)
{
    testsupport::ModalScript script;
    g_Journal = -1;
    main->setPanneau("Msg", "");
    main->mnu_Options->trigger();
    EXPECT_EQ(script.classes, QStringList({"frmConfig"}));
    EXPECT_EQ(script.titles, QStringList({"Options"}));
    EXPECT_EQ(main->panneau("Msg"), "Traçage avec sortie fichier activé.");
    g_Journal = 0;
    main->setPanneau("Msg", "x");
    main->mnu_Options->trigger();
    EXPECT_EQ(main->panneau("Msg"), "x");
}
