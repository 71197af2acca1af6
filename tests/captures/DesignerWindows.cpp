// Pictures of the designer as a user meets it: the sample invoice model in
// the main window at its first-run size with the field dialog open above it
// (its own window), the frame's own find and paragraph dialogs over it, the
// field's condition editor over the field dialog, the welcome screen with its logo, and the About box.

#include "tests/captures/CaptureSupport.h"
#include "tests/editor/EditorSupport.h"

#include "conditions/frmCondCommun.h"
#include "dialogs/GrilleConditions.h"
#include "dialogs/frmFtChamp.h"
#include "shell/ModDemarrage.h"
#include "shell/frmAccueil.h"
#include "shell/frmApropos.h"
#include "tests/common/ModalScript.h"

#include <QFile>

namespace {

class CapturesDesigner : public wintest::WindowTest {};

} // namespace

TEST_F(CapturesDesigner, FieldDialogAboveTheInvoiceModel)
{
    ASSERT_FALSE(capture::dossier().isEmpty()) << "BRIVALIN_CAPTURES names no folder";
    const QString copie = g_Racine_Documents + QStringLiteral("/Facture.dbn");
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRIVALIN_FIXTURES "/Facture.dbn"), copie));
    // Half of the screen, as on a first run.
    main->setGeometry(40, 40, 700, 500);
    frmDoc* w = ouvrir(copie);
    ASSERT_NE(w, nullptr);
    capture::laisserPeindre();
    TXTextControl* tx = w->TX_Cadre[1];
    tx->setFocus();
    emit tx->GotFocus(1);
    tx->setFieldCurrent(1);
    tx->setSelStart(tx->FieldStart());
    testsupport::ModalScript script;
    script.then([](QDialog& d) {
        d.raise();
        d.activateWindow();
        EXPECT_TRUE(capture::photo(d, QStringLiteral("designer_champ_dialogue")));
        EXPECT_TRUE(capture::ecran(QStringLiteral("designer_champ_ecran")));
        d.reject();
    });
    w->mnu_FtChamp_Click();
    EXPECT_EQ(script.classes, QStringList{"frmFtChamp"});
    EXPECT_TRUE(capture::photo(*main, QStringLiteral("designer_facture")));
}

TEST_F(CapturesDesigner, FrameDialogsAboveTheInvoiceModel)
{
    ASSERT_FALSE(capture::dossier().isEmpty()) << "BRIVALIN_CAPTURES names no folder";
    fa_App_Traduire_Qt();   // the buttons in French, as the program starts
    const QString copie = g_Racine_Documents + QStringLiteral("/Facture.dbn");
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRIVALIN_FIXTURES "/Facture.dbn"), copie));
    main->setGeometry(40, 40, 700, 500);
    frmDoc* w = ouvrir(copie);
    ASSERT_NE(w, nullptr);
    capture::laisserPeindre();
    TXTextControl* tx = w->TX_Cadre[1];
    tx->setFocus();
    emit tx->GotFocus(1);
    tx->setSelStart(0);
    testsupport::ModalScript script;
    auto ecran = [&](const char* nom) {
        script.then([this, nom](QDialog& d) {
            EXPECT_EQ(d.parentWidget(), main.get()) << nom;
            d.raise();
            d.activateWindow();
            EXPECT_TRUE(capture::ecran(QString::fromLatin1(nom)));
            d.reject();
        });
    };
    ecran("designer_rechercher_ecran");
    w->mnu_Chercher_Click();
    ecran("designer_paragraphe_ecran");
    w->mnu_FtParagraphe_Click();
    EXPECT_EQ(script.classes, (QStringList{"QDialog", "QDialog"}));

    // The condition editor of a field, over the field dialog.
    tx->setFieldCurrent(1);
    tx->setSelStart(tx->FieldStart());
    script.then([](QDialog& d) {
        const auto avant = frmCondCommun::setPilote([&](frmCondCommun& e) {
            EXPECT_EQ(e.parentWidget(), &d);
            e.raise();
            e.activateWindow();
            EXPECT_TRUE(capture::ecran(QStringLiteral("designer_condition_sur_champ_ecran")));
            e.btn_Annuler_Click();
        });
        static_cast<frmFtChamp&>(d).Grille->btn_cond_Ajouter_Click();
        frmCondCommun::setPilote(avant);
        d.reject();
    });
    w->mnu_FtChamp_Click();
}

TEST_F(CapturesDesigner, WelcomeScreenAndAbout)
{
    ASSERT_FALSE(capture::dossier().isEmpty()) << "BRIVALIN_CAPTURES names no folder";
    {
        frmAccueil accueil(main.get());
        accueil.show();
        EXPECT_TRUE(capture::photo(accueil, QStringLiteral("designer_accueil")));
    }
    {
        frmApropos apropos(main.get());
        apropos.show();
        EXPECT_TRUE(capture::photo(apropos, QStringLiteral("designer_apropos")));
    }
}
