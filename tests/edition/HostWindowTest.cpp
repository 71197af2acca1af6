// An edition opened the way the host's STARTPRINT opens it, through the main
// window: minimised while it is built, shown maximised at its end on screen.

#include "tests/shell/window/WindowSupport.h"

#include "edition/frmApercu.h"
#include "rules/ClaScript.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPixmap>

using namespace wintest;

namespace {

class HostWindow : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        g_Script = &script;
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        g_Script = nullptr;
    }
    ClaScript script;
};

TEST_F(HostWindow, AnOnScreenEditionIsBuiltMinimisedAndShownMaximisedAtItsEnd)
{
    const QString modele = g_Racine_Documents + "/Hote.dbn";
    creerModele(modele, 2);
    frmDoc* w = ouvrir(modele, 1);
    ASSERT_NE(w, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMinimized());
    EXPECT_EQ(w->x_Doc->Pages().Count(), 0);
    w->fa_Doc_Activer();   // no sheet yet: nothing to show, nothing fails

    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("Z1"), 0);
    w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Client"), 0, QStringLiteral("Dupont"));
    w->fa_Doc_Lancer_impression_auto();
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(w->x_Doc->Pages().Count(), 2);
    EXPECT_EQ(w->x_Doc->CurrentPageIdx(), 1);
    EXPECT_EQ(w->TX_Cadre[1]->Text(), QStringLiteral("Feuille 1Dupont"));
    EXPECT_EQ(w->caption(), QStringLiteral("Prévisualisation Hote_Z1"));
    if (const QString out = qEnvironmentVariable("BRIVALIN_CAPTURE_EDITION_MAIN"); !out.isEmpty()) {
        QCoreApplication::processEvents();
        main->grab().save(out);
    }

    // A printed edition of the same model arms the job of its window.
    frmDoc* p = ouvrir(modele, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(frmApercu::instance()->x_FormAppel.data(), p);
    fermer(p);
    EXPECT_EQ(frmApercu::instance()->x_Page1, -1) << "closing the window returns the job to idle";
}

// The designer's windows as a host edition finds them: three models, one
// maximised, active, with unsaved typing and its zoom "Feuille entière".
// A host edition in preview mode builds its window among them and closes it
// at its end: every window is then as the user left it.
TEST_F(HostWindow, AHostEditionLeavesTheDesignersWindowsAsTheyWere)
{
    const QString modele = g_Racine_Documents + "/Hote.dbn";
    creerModele(modele, 1);
    QList<frmDoc*> docs;
    for (const char* nom : {"Un", "Deux", "Trois"}) {
        const QString chemin = g_Racine_Documents + QLatin1Char('/') + QString::fromLatin1(nom) + ".dbn";
        creerModele(chemin, 2);
        docs << ouvrir(chemin);
        ASSERT_NE(docs.last(), nullptr);
    }
    QMdiArea* mdi = main->mdiArea();
    auto sousFenetre = [](frmDoc* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
    frmDoc* actif = docs[1];
    mdi->setActiveSubWindow(sousFenetre(actif));
    sousFenetre(actif)->showMaximized();
    actif->fa_Doc_Zoomer_document(QStringLiteral("P"));
    TXTextControl* tx = actif->TX_Cadre[1];
    tx->setSelStart(tx->TextLength());
    tx->setSelText(QStringLiteral(" tapé"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(actif->x_Doc->Modified());

    struct Etat {
        Qt::WindowStates etat;
        QRect cadre;
        bool operator==(const Etat&) const = default;
    };
    // A maximised window leaves the bottom of the area to the bars of the
    // minimised windows beside it: its place is counted with that row.
    auto etats = [&] {
        QList<Etat> e;
        for (frmDoc* w : docs) {
            QRect cadre = sousFenetre(w)->geometry();
            if (sousFenetre(w)->isMaximized())
                for (const QMdiSubWindow* s : mdi->subWindowList())
                    if (s->isVisible() && s->isMinimized())
                        cadre = cadre.united(s->geometry());
            e << Etat{sousFenetre(w)->windowState(), cadre};
        }
        return e;
    };
    const QList<Etat> avant = etats();
    const int32_t zoom = actif->x_Zoom;
    const QString texte = tx->Text();
    ASSERT_TRUE(avant[1].etat & Qt::WindowMaximized);

    const QString page = main->panneau("Page"), zoomAffiche = main->panneau("Zoom");
    int activations = 0;
    // The count goes with this body: the area activates windows again when
    // the fixture deletes the main window, after this frame is gone.
    QObject compteur;
    QObject::connect(mdi, &QMdiArea::subWindowActivated, &compteur, [&] { ++activations; });
    frmDoc* edition = ouvrir(modele, 2);
    ASSERT_NE(edition, nullptr);
    EXPECT_EQ(mdi->activeSubWindow(), sousFenetre(actif)) << "building the edition takes no window from the user";
    EXPECT_EQ(activations, 0) << "nor activates one for a while";
    edition->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("Z1"), 0);
    edition->fa_Doc_Valoriser_champ_edition(QStringLiteral("Client"), 0, QStringLiteral("Dupont"));
    edition->fa_Doc_Lancer_impression_auto();
    QCoreApplication::processEvents();
    EXPECT_EQ(etats(), avant) << "while the preview shows";
    delete sousFenetre(edition);   // the end of a preview edition closes its window
    QCoreApplication::processEvents();

    const QList<Etat> apres = etats();
    for (int i = 0; i < int(docs.size()); ++i) {
        EXPECT_EQ(apres[i].etat, avant[i].etat) << i;
        EXPECT_EQ(apres[i].cadre, avant[i].cadre) << i;
    }
    EXPECT_EQ(mdi->activeSubWindow(), sousFenetre(actif));
    EXPECT_EQ(main->docActif(), actif);
    EXPECT_EQ(actif->x_ZoomCode, QStringLiteral("P"));
    EXPECT_EQ(actif->x_Zoom, zoom);
    EXPECT_EQ(tx->Text(), texte);
    EXPECT_EQ(main->panneau("Page"), page);
    EXPECT_EQ(main->panneau("Zoom"), zoomAffiche);
    EXPECT_TRUE(actif->x_Doc->Modified());
    if (const QString out = qEnvironmentVariable("BRIVALIN_CAPTURE_HOST_WINDOWS"); !out.isEmpty())
        main->grab().save(out);
}

// An edition on screen is built beside the user's windows the same way, and
// comes forward, maximised and active, at its end.
TEST_F(HostWindow, AnOnScreenEditionComesForwardAtItsEnd)
{
    const QString modele = g_Racine_Documents + "/Hote.dbn";
    creerModele(modele, 1);
    const QString autre = g_Racine_Documents + "/Un.dbn";
    creerModele(autre, 1);
    frmDoc* utilisateur = ouvrir(autre);
    ASSERT_NE(utilisateur, nullptr);
    QMdiArea* mdi = main->mdiArea();
    frmDoc* w = ouvrir(modele, 1);
    ASSERT_NE(w, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    EXPECT_EQ(main->docActif(), utilisateur);
    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("Z1"), 0);
    w->fa_Doc_Lancer_impression_auto();
    EXPECT_EQ(mdi->activeSubWindow(), sub);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(main->docActif(), w);
}

// The user's two documents cascaded: the on-screen edition comes forward at
// its end in the cascade, active, neither maximised nor a bar, at a size to
// work in; the user's windows keep their state and their place.
TEST_F(HostWindow, AnOnScreenEditionComesForwardInTheUsersCascade)
{
    const QString modele = g_Racine_Documents + "/Hote.dbn";
    creerModele(modele, 1);
    QList<QMdiSubWindow*> utilisateur;
    for (const char* nom : {"Un", "Deux"}) {
        const QString chemin = g_Racine_Documents + QLatin1Char('/') + QString::fromLatin1(nom) + ".dbn";
        creerModele(chemin, 1);
        frmDoc* d = ouvrir(chemin);
        ASSERT_NE(d, nullptr);
        utilisateur << qobject_cast<QMdiSubWindow*>(d->parentWidget());
    }
    main->fa_Main_Arranger(frmMain::Cascade);
    QCoreApplication::processEvents();
    const auto etat = [](const QMdiSubWindow* s) { return s->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized); };
    QList<QRect> avant;
    for (const QMdiSubWindow* s : std::as_const(utilisateur)) {
        ASSERT_EQ(etat(s), Qt::WindowNoState);
        avant.append(s->geometry());
    }
    QMdiArea* mdi = main->mdiArea();
    frmDoc* w = ouvrir(modele, 1);
    ASSERT_NE(w, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("Z1"), 0);
    w->fa_Doc_Lancer_impression_auto();
    QCoreApplication::processEvents();
    EXPECT_EQ(mdi->activeSubWindow(), sub);
    EXPECT_EQ(main->docActif(), w);
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_FALSE(sub->isMinimized());
    const QSize zone = mdi->viewport()->size();
    EXPECT_GE(sub->width(), zone.width() / 2);
    EXPECT_GE(sub->height(), zone.height() / 2);
    for (int i = 0; i < int(utilisateur.size()); ++i) {
        EXPECT_EQ(etat(utilisateur[i]), Qt::WindowNoState) << i;
        EXPECT_EQ(utilisateur[i]->geometry(), avant[i]) << i;
    }
}

} // namespace
