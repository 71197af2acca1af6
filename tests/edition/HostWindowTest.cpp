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

} // namespace
