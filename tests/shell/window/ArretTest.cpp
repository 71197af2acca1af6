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
#include "tests/captures/CaptureSupport.h"
#include "tests/common/ModalScript.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <memory>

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
    // Each goes once nothing of it runs, from the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

// Quit, "Oui" to save a new model, then Annuler in its name dialog: nothing
// was saved, so nothing closes; the program and the model stay as they were.
// The same answers to the window's own close keep the window.
TEST_F(Arret, ACancelledSaveCancelsTheQuitAndTheClose)
{
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    w->x_Doc->NeedUpdate(true);
    testsupport::MsgBoxRecorder boxes;
    DialogScript noms;   // every name dialog cancelled
    boxes.answer(msgbox::Yes);
    w->mnu_Quitter->trigger();
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frmDoc::fenetres().value(0), w);
    EXPECT_TRUE(w->x_Doc->Modified());
    EXPECT_FALSE(w->x_Doc->Locked());
    EXPECT_EQ(noms.requests.size(), 1u);
    EXPECT_EQ(lire("Main_State"), "<absent>") << "the shut-down did not run";

    boxes.answer(msgbox::Yes);
    w->mnu_Fermer->trigger();
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(noms.requests.size(), 2u);

    // A save that goes through closes the window.
    boxes.answer(msgbox::Yes);
    noms.choose(g_Racine_Documents + "/Nouveau.dbn");
    w->mnu_Fermer->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(QFile::exists(g_Racine_Documents + "/Nouveau.dbn"));
}

// Closing the program with two modified documents, answered "Non" for the
// first and "Annuler" for the second: both stay open, and the first is not
// left locked. Answered "Non" twice, both close.
TEST_F(Arret, ACancelKeepsEveryDocumentOpen)
{
    frmDoc* a = nouveau();
    frmDoc* b = nouveau();
    ASSERT_TRUE(a && b);
    a->x_Doc->NeedUpdate(true);
    b->x_Doc->NeedUpdate(true);
    testsupport::MsgBoxRecorder boxes;
    boxes.answer(msgbox::No);
    boxes.answer(msgbox::Cancel);
    EXPECT_FALSE(main->close());
    EXPECT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(frmDoc::fenetres().size(), 2);
    EXPECT_FALSE(a->x_Doc->Locked());
    EXPECT_TRUE(a->x_Doc->Modified());

    boxes.answer(msgbox::No);
    boxes.answer(msgbox::No);
    EXPECT_TRUE(main->close());
    EXPECT_EQ(boxes.boxes.size(), 4);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

// Quitting with three documents, two of them modified and the unmodified
// one in front: each question is asked with the window it names in front
// (a minimised one shown again), so the user sees what the answer is about.
TEST_F(Arret, EachClosingQuestionShowsItsWindowInFront)
{
    frmDoc* a = nouveau();
    frmDoc* b = nouveau();
    frmDoc* c = nouveau();
    ASSERT_TRUE(a && b && c);
    a->x_Doc->NeedUpdate(true);
    c->x_Doc->NeedUpdate(true);
    a->x_Doc->FileName = QStringLiteral("Premier");
    c->x_Doc->FileName = QStringLiteral("Troisieme");
    auto sous = [](frmDoc* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
    int k = 0;
    for (frmDoc* w : {a, b, c}) {   // overlapping windows, as a user arranges them
        sous(w)->showNormal();
        sous(w)->setGeometry(30 + 60 * k, 20 + 50 * k, 560, 420);
        ++k;
    }
    sous(c)->showMinimized();
    main->mdiArea()->setActiveSubWindow(sous(b));
    ASSERT_EQ(main->docActif(), b);
    QStringList devant;
    const msgbox::Handler avant = msgbox::setHandler([&](const msgbox::Request& r) {
        frmDoc* actif = main->docActif();
        devant << (actif ? actif->x_Doc->FileName : QString()) + QStringLiteral(" : ") + r.prompt;
        if (actif && !capture::dossier().isEmpty()) {
            // The picture: the box as the user meets it, over the window in front.
            const std::unique_ptr<QMessageBox> boite = msgbox::makeBox(r);
            boite->setParent(main.get(), boite->windowFlags());
            boite->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(boite.get(), testsupport::kGarde));
            EXPECT_TRUE(capture::ecran(QStringLiteral("quitter_question_") + actif->x_Doc->FileName));
        }
        msgbox::Reply reponse;
        reponse.answer = msgbox::Cancel;
        return reponse;
    });
    EXPECT_FALSE(main->close());
    ASSERT_EQ(devant.size(), 1);
    EXPECT_EQ(devant[0], QStringLiteral("Premier : Sauvegarder les modications apportées à : Premier ?"));
    a->x_Doc->setLocked(true);   // the first answered: the next question is the third's
    EXPECT_FALSE(main->close());
    ASSERT_EQ(devant.size(), 2);
    EXPECT_EQ(devant[1], QStringLiteral("Troisieme : Sauvegarder les modications apportées à : Troisieme ?"));
    EXPECT_FALSE(sous(c)->isMinimized());
    msgbox::setHandler(avant);
}

namespace {
// A window that notes its closing.
class Fenetre : public QWidget
{
public:
    Fenetre(QString nom, QStringList& ordre) : m_nom(std::move(nom)), m_ordre(ordre) {}

protected:
    void closeEvent(QCloseEvent* e) override
    {
        m_ordre << m_nom;
        QWidget::closeEvent(e);
    }

private:
    QString m_nom;
    QStringList& m_ordre;
};
} // namespace

// The windows a host edition does not need close the most recently loaded
// first, hidden ones included.
TEST_F(Arret, WindowsAnEditionDoesNotNeedCloseMostRecentFirst)
{
    QStringList ordre;
    std::vector<std::unique_ptr<Fenetre>> fenetres;
    QStringList attendu;
    for (int i = 1; i <= 8; ++i) {
        const QString nom = QStringLiteral("f%1").arg(i);
        fenetres.push_back(std::make_unique<Fenetre>(nom, ordre));
        if (i != 3)
            fenetres.back()->show();
        attendu.prepend(nom);
    }
    // Shown again in another order: the loading order counts.
    fenetres[1]->hide();
    fenetres[1]->show();
    fa_App_Fermer_formulaires();
    EXPECT_EQ(ordre, attendu);
}

// A widget that becomes a window after its creation (given no parent, or a
// window's flags) is closed too, after those loaded as windows; a menu bar
// on its own (a document window's menus) is not a window to close.
TEST_F(Arret, WindowsThatBecomeWindowsLaterAreClosedToo)
{
    QStringList ordre;
    QWidget parent;
    auto* orpheline = new Fenetre(QStringLiteral("orpheline"), ordre);
    orpheline->setParent(&parent);
    auto* drapeaux = new Fenetre(QStringLiteral("drapeaux"), ordre);
    drapeaux->setParent(&parent);
    Fenetre chargee(QStringLiteral("chargee"), ordre);
    chargee.show();
    orpheline->setParent(nullptr);
    orpheline->show();
    drapeaux->setWindowFlags(Qt::Window);
    std::unique_ptr<QWidget> gardee(orpheline);
    // (shown, so that it is one of the windows loaded)
    struct Barre : QMenuBar {
        bool fermee = false;
        void closeEvent(QCloseEvent* e) override
        {
            fermee = true;
            QMenuBar::closeEvent(e);
        }
    } menus;
    QPointer<QMenu> menu = menus.addMenu(QStringLiteral("&Fichier"));
    menus.show();
    ordre.clear();
    fa_App_Fermer_formulaires();
    ASSERT_EQ(ordre.size(), 3) << ordre.join(u' ').toStdString();
    EXPECT_EQ(ordre.first(), QStringLiteral("chargee"));
    EXPECT_TRUE(ordre.contains(QStringLiteral("orpheline")));
    EXPECT_TRUE(ordre.contains(QStringLiteral("drapeaux")));
    EXPECT_FALSE(orpheline->isVisible());
    EXPECT_TRUE(menu);
    EXPECT_FALSE(menus.fermee);
}
