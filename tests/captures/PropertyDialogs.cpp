// Pictures of every property dialog and tab, and of the condition editors
// opened from them, written into the folder BRIVALIN_CAPTURES names.

#include "conditions/frmCondChamp.h"
#include "dialogs/GrilleConditions.h"
#include "dialogs/frmExemp.h"
#include "dialogs/frmFtCadre.h"
#include "dialogs/frmFtChamp.h"
#include "dialogs/frmFtDoc.h"
#include "dialogs/frmFtImage.h"
#include "dialogs/frmFtPage.h"
#include "dialogs/frmFtPara.h"
#include "dialogs/frmListePage.h"
#include "document/ClaChamp.h"
#include "document/ClaExemp.h"
#include "document/ColChamps.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "rules/ClaExpr.h"
#include "rules/ColExprs.h"
#include "tests/captures/CaptureSupport.h"
#include "tests/dialogs/DialogSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// One picture per visible tab: <nom>_<tab number>.png.
void photographier(QDialog& d, QTabWidget* onglets, const QString& nom)
{
    // Shown before the loop, so each tab switch and each grab happens on a visible dialog.
    d.show();
    // With no tab widget the loop runs once, giving a single <nom>_0 picture.
    const int n = onglets ? onglets->count() : 1;
    for (int i = 0; i < n; ++i) {
        if (onglets) {
            // Hidden tabs are skipped, but i still counts them. The numbers in the file names
            // follow the tab index and can have gaps: if tabs 0, 1 and 3 are shown, the files end
            // in _0, _1 and _3.
            if (!onglets->isTabVisible(i))
                continue;
            onglets->setCurrentIndex(i);
        }
        const QString fichier = QStringLiteral("%1_%2").arg(nom).arg(i);
        EXPECT_TRUE(capture::photo(d, fichier)) << fichier.toStdString();
    }
    d.hide();
}
} // namespace

TEST(Captures, EveryPropertyDialog)
{
    ASSERT_FALSE(capture::dossier().isEmpty()) << "BRIVALIN_CAPTURES names no folder";
    // The dialogs below are given no model as an argument. What they show comes from the state
    // Modele sets up, so each dialog is built only after the data it should display.
    Modele m;
    // Three frame conditions. c1 is made first through setFirstKey and chained to c2 through its
    // next key in set 1, while the third is not chained.
    ClaCond* c1 = m.cadre->Conds.Add();
    c1->setTitle(QStringLiteral("Client = \"Durand\" : fond jaune"));
    m.cadre->Conds.setFirstKey(c1->Key());
    ClaCond* c2 = m.cadre->Conds.Add();
    c2->setTitle(QStringLiteral("Montant > 1000 : contour rouge"));
    c1->setNextKey(1, c2->Key());
    m.cadre->Conds.Add()->setTitle(QStringLiteral("Quantité = 0 : masqué"));
    // Outline, outline colour, back colour and vertical line are set so the frame dialog's tabs
    // show values other than their defaults.
    m.cadre->setOutLine(1);
    m.cadre->setOutLineColor(0x0000C0);
    m.cadre->setBackColor(0xE0FFFF);
    m.cadre->setVertLine(1);
    { frmFtCadre d; photographier(d, d.Onglets, QStringLiteral("frmFtCadre")); }

    // A computed field of type "C". Its expression is stored under the field's key, and its %1 and
    // %2 are bound to the entries Qte and Client.
    ClaChamp* f = m.cadre->Champs.Add(int16_t(1), QStringLiteral("Calcul"));
    f->setDataType(QStringLiteral("C"));
    f->setLabel(QStringLiteral("Total"));
    f->setFormatStr(QStringLiteral("# ##0.00"));
    ClaExpr* e = m.cadre->Exprs.Add(f->Key());
    e->setParamExpr(QStringLiteral("%1*%2"));
    e->Champs().Add(QStringLiteral("%1"), QStringLiteral("Qte"));
    e->Champs().Add(QStringLiteral("%2"), QStringLiteral("Client"));
    // This global picks the field that frmFtChamp opens on. It is pointed at t before the second
    // field dialog.
    g_Champ_Courant = f;
    { frmFtChamp d; photographier(d, d.Onglets, QStringLiteral("frmFtChamp_calcul")); }
    // A text field of length 30 with two conditions, the first one made first through setFirstKey,
    // so the field dialog's condition grid has rows.
    ClaChamp* t = m.cadre->Champs.Add(int16_t(2), QStringLiteral("Client"));
    t->setLabel(QStringLiteral("Client"));
    t->setLength(30);
    ClaCond* tc = t->Conds.Add();
    tc->setTitle(QStringLiteral("Client vide : texte gris"));
    t->Conds.setFirstKey(tc->Key());
    t->Conds.Add()->setTitle(QStringLiteral("Client export : gras"));
    g_Champ_Courant = t;
    { frmFtChamp d; photographier(d, d.Onglets, QStringLiteral("frmFtChamp_texte")); }

    // A 120 by 60 PNG filled with one colour, saved in the test's temp folder. It is inserted as a
    // fixed 100 by 100 object at 0,0 into text "x" and made current, so frmFtImage has an image to
    // show.
    const QString png = QDir(testsupport::tempRoot()).filePath(QStringLiteral("logo.png"));
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(QColor(40, 90, 180));
    img.save(png);
    m.tx->setText(QStringLiteral("x"));
    m.tx->setObjectCurrent(m.tx->ObjectInsertFixed(png, 0, 0, 100, 100));
    m.tx->setObjectDistance(1, 113);
    { frmFtImage d; photographier(d, nullptr, QStringLiteral("frmFtImage")); }

    { frmFtDoc d; d.activer(); photographier(d, d.Onglets, QStringLiteral("frmFtDoc")); }

    // Two copies on the page, in order 1 and 2. The second has select-copy, a condition and a font
    // action, so frmExemp, opened on x2 through g_Exemp_Courant, shows filled tabs.
    ClaExemp* x1 = m.page->Exemps().Add(QStringLiteral("Exemp 1"));
    x1->setOrder(1);
    x1->setTitle(QStringLiteral("Client"));
    x1->setNbCopy(2);
    ClaExemp* x2 = m.page->Exemps().Add(QStringLiteral("Exemp 2"));
    x2->setOrder(2);
    x2->setTitle(QStringLiteral("Archive"));
    x2->setSelectCopy(true);
    x2->setNbCopy(1);
    x2->Conds().Add()->setTitle(QStringLiteral("Pays <> France"));
    x2->setActFont(true);
    x2->setFontName(QStringLiteral("Arial"));
    x2->setFontSize(10);
    x2->setFontBold(1);
    m.page->setTitle(QStringLiteral("Facture"));
    { frmFtPage d; photographier(d, d.Onglets, QStringLiteral("frmFtPage")); }
    g_Exemp_Courant = x2;
    { frmExemp d; photographier(d, d.Onglets, QStringLiteral("frmExemp")); }
    // Two more pages, one titled and one marked following. setCurrentPageIdx(1) chooses which page
    // frmListePage shows as current.
    m.doc.NewPage(false)->setTitle(QStringLiteral("Conditions générales"));
    m.doc.NewPage(false)->setIsFollowing(true);
    m.doc.setCurrentPageIdx(1);
    { frmListePage d; photographier(d, nullptr, QStringLiteral("frmListePage")); }
    // A sheet that continues the invoice: its copies are the invoice's, shown
    // on the grid's own background in black.
    {
        // A new page is marked following, as is Item(2), and g_Page_Courante is pointed at it. The
        // Chk_Following check confirms the dialog read this page, and only tab 1 is photographed.
        // g_Page_Courante is then put back on m.page.
        ClaPage* suite = m.doc.NewPage(false);
        suite->setTitle(QStringLiteral("Facture (suite)"));
        m.doc.Pages().Item(2)->setIsFollowing(true);
        suite->setIsFollowing(true);
        g_Page_Courante = suite;
        frmFtPage d;
        EXPECT_TRUE(d.Chk_Following->isChecked());
        d.show();
        d.Onglets->setCurrentIndex(1);
        EXPECT_TRUE(capture::photo(d, QStringLiteral("frmFtPage_suite")));
        d.hide();
        g_Page_Courante = m.page;
    }
    // Frame style, line width and distance are set on a one-paragraph text, so frmFtPara opens on
    // values other than its defaults.
    m.tx->setText(QStringLiteral("Un paragraphe"));
    m.tx->setFrameStyle(0x05);
    m.tx->setFrameLineWidth(20);
    m.tx->setFrameDistance(40);
    { frmFtPara d; photographier(d, nullptr, QStringLiteral("frmFtPara")); }
    { frmTableau d; photographier(d, nullptr, QStringLiteral("frmTableau")); }
}


// A property dialog opening its condition editors, and the font dialog the
// field editor opens.
TEST(Captures, PropertyDialogsOpenTheConditionEditors)
{
    ASSERT_FALSE(capture::dossier().isEmpty()) << "BRIVALIN_CAPTURES names no folder";
    Modele m;
    // A filled condition (operand, type "A", value "Durand", back colour in set 1), made first,
    // plus a second bare one. Row 1 of the grid is therefore the filled one.
    ClaCond* c = m.cadre->Conds.Add();
    c->setTitle(QStringLiteral("Client Durand : fond jaune"));
    c->setExp1(QStringLiteral("Client"));
    c->setDataType(QStringLiteral("A"));
    c->setExp2(QStringLiteral("Durand"));
    c->setTypeExp2(0);
    c->setActColor(1, true);
    c->setBackColor(1, 0x80FFFF);
    m.cadre->Conds.setFirstKey(c->Key());
    m.cadre->Conds.Add()->setTitle(QStringLiteral("Autre client"));
    {
        // Brings forward the last tab, then any tab that holds Grid_Conds. This puts the grid on
        // screen before the editor is opened from it, and processEvents lets the switch paint.
        frmFtCadre d;
        d.show();
        d.Onglets->setCurrentIndex(d.Onglets->count() - 1);
        for (int i = 0; i < d.Onglets->count(); ++i)
            if (d.Onglets->widget(i)->isAncestorOf(d.Grille->Grid_Conds))
                d.Onglets->setCurrentIndex(i);
        QApplication::processEvents();
        // p holds the callback for the editor that btn_cond_Modifier_Click opens below. The
        // callback photographs the editor alone and then the whole screen, with the property
        // dialog under it, and cancels so the click returns.
        PiloteEditeurs p([&](frmCondCommun& e) {
            e.raise();
            EXPECT_EQ(e.windowTitle(), QStringLiteral("Condition du cadre [Cadre 1]"));
            EXPECT_TRUE(capture::photo(e, QStringLiteral("frmCondCadre_depuis_frmFtCadre")));
            EXPECT_TRUE(capture::ecran(QStringLiteral("ecran_frmFtCadre_frmCondCadre")));
            e.btn_Annuler_Click();
        });
        // Row 1 is selected so Modify opens the filled first condition.
        d.Grille->Grid_Conds->setRow(1);
        d.Grille->btn_cond_Modifier_Click();
        d.hide();
    }

    // The field's only condition has its font action in set 1 filled, so the editor's font button
    // has a font to show.
    ClaChamp* t = m.cadre->Champs.Add(int16_t(1), QStringLiteral("Client"));
    t->setLabel(QStringLiteral("Client"));
    ClaCond* tc = t->Conds.Add();
    tc->setTitle(QStringLiteral("Client vide : gras"));
    tc->setExp1(QStringLiteral("Client"));
    tc->setDataType(QStringLiteral("A"));
    tc->setActFont(1, true);
    tc->setFontName(1, QStringLiteral("Liberation Sans"));
    tc->setFontSize(1, 12);
    tc->setFontBold(1, 1);
    tc->setForeColor(1, 0x0000C0);
    t->Conds.setFirstKey(tc->Key());
    g_Champ_Courant = t;
    {
        frmFtChamp d;
        d.show();
        for (int i = 0; i < d.Onglets->count(); ++i)
            if (d.Onglets->widget(i)->isAncestorOf(d.Grille->Grid_Conds))
                d.Onglets->setCurrentIndex(i);
        QApplication::processEvents();
        PiloteEditeurs p([&](frmCondCommun& e) {
            // The dynamic_cast throws std::bad_cast, failing the test, if the editor is not a
            // frmCondChamp. It is needed to reach btn_FontMod_Click.
            auto& champ = dynamic_cast<frmCondChamp&>(e);
            e.raise();
            EXPECT_EQ(e.windowTitle(), QStringLiteral("Condition du champ [Client]"));
            EXPECT_TRUE(capture::photo(e, QStringLiteral("frmCondChamp_depuis_frmFtChamp")));
            EXPECT_TRUE(capture::ecran(QStringLiteral("ecran_frmFtChamp_frmCondChamp")));
            // The font dialog, photographed and then cancelled.
            QTimer::singleShot(500, [] {
                if (QWidget* w = QApplication::activeModalWidget()) {
                    EXPECT_TRUE(capture::photo(*w, QStringLiteral("police")));
                    if (auto* dlg = qobject_cast<QDialog*>(w))
                        dlg->reject();
                }
            });
            // Set 1, the same set whose font the condition holds.
            champ.btn_FontMod_Click(1);
            e.btn_Annuler_Click();
        });
        d.Grille->Grid_Conds->setRow(1);
        d.Grille->btn_cond_Modifier_Click();
        d.hide();
    }
}
