// Document properties (paper, margins, body, presentation, catalogue), sheet
// properties with the copies grid and their order, copy properties, the
// sheet list, paragraph borders and table insertion.

#include "dialogs/GrilleConditions.h"
#include "dialogs/frmExemp.h"
#include "dialogs/frmFtDoc.h"
#include "dialogs/frmFtPage.h"
#include "dialogs/frmFtPara.h"
#include "dialogs/frmListePage.h"
#include "dialogs/ModDialogues.h"
#include "document/ClaExemp.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "platform/MSHFlexGrid.h"
#include "rules/ClaCond.h"
#include "tests/captures/CaptureSupport.h"
#include "tests/dialogs/DialogSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QTableWidget>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextTable>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::regional;


// Each case opens the document dialog on a fresh model, so a failed case leaves nothing behind for
// the next. A refused case must show exactly the message given, and an accepted one has an empty
// message. Acceptance is read from g_Retour_OK being -1.
TEST(DocumentDialog, PaperAndMarginChecks)
{
    // format is the paper combo's index. w and h are the paper width and height, typed only for
    // the custom format; l, t, r and b are the left, top, right and bottom margins.
    struct Cas { int format; QString w, h, l, t, r, b; QString message; };
    // A4 portrait 11906 x 16837: left + right 7937 twips is too close, 7936 passes.
    const Cas cas[] = {
        {6, "3.5", "20", "0", "0", "0", "0", "Largeur papier hors limites"},
        {6, "57.8", "20", "0", "0", "0", "0", "Largeur papier hors limites"},
        {6, "1", "1", "0", "0", "0", "0", "Largeur papier hors limites"},
        {6, "20", "3.5", "0", "0", "0", "0", "Hauteur papier hors limites"},
        {6, "3.6", "57.7", "0", "0", "0", "0", ""},
        {1, "", "", "-1", "0", "0", "0", "Marge gauche hors limites"},
        {1, "", "", "0", "0", "21", "0", "Marge droite hors limites"},
        {1, "", "", "11", "0", "10", "0", "les marges droite et gauche se chevauchent"},
        {1, "", "", "7", "0", "7", "0", "les marges gauche et droite sont trop proches"},
        {1, "", "", "0", "29.7", "0", "0", "Marge haut hors limites"},
        {1, "", "", "0", "0", "0", "-2", "Marge bas hors limites"},
        {1, "", "", "0", "15", "0", "15", "les marges haut et bas se chevauchent"},
        {1, "", "", "0", "10", "0", "10", "les marges haut et bas sont trop proches"},
        {1, "", "", "1", "1", "1", "1", ""},
    };
    for (const Cas& c : cas) {
        Modele m;
        testsupport::MsgBoxRecorder rec;
        frmFtDoc d;
        // Index 6 is the custom format, the only one whose width and height are typed. With 6, the
        // width rows show the bounds: 3.5 and 57.8 are refused while 3.6 and 57.7 pass.
        d.cbo_PaperSize->setCurrentIndex(c.format);
        // With "1" x "1", both sizes are out, yet only the width message is expected, so the width
        // is checked before the height.
        if (c.format == 6) {
            d.txt_PaperWidth->setText(c.w);
            d.txt_PaperHeight->setText(c.h);
        }
        d.txt_LeftMargin->setText(c.l);
        d.txt_TopMargin->setText(c.t);
        d.txt_RightMargin->setText(c.r);
        d.txt_BottomMargin->setText(c.b);
        // OK runs the checks and shows at most one "Saisie non valide" box per refusal.
        // derniereSaisieNonValide keeps only the text after its fixed prefix.
        d.Btn_OK_Click();
        EXPECT_EQ(derniereSaisieNonValide(rec), c.message) << c.w.toStdString() << c.l.toStdString();
        // A refusal must leave g_Retour_OK other than -1, and an accepted case must set it to -1.
        EXPECT_EQ(g_Retour_OK == -1, c.message.isEmpty());
    }
}

TEST(DocumentDialog, ExactTwipBoundsOfTheCustomPaperAndMargins)
{
    // In inches 1440 twips to the unit: 2000 twips cannot be typed, so the
    // bounds are tried through the margins on A4 in twips-exact values.
    Modele m;
    // Units 1 switches the dialog to inches, as the "pouce" label checked next shows.
    m.doc.setUnits(1);
    testsupport::MsgBoxRecorder rec;
    frmFtDoc d;
    EXPECT_EQ(d.lblMeasurement[0]->text(), QStringLiteral("pouce"));
    EXPECT_EQ(d.txt_PaperWidth->text(), regional("8.3"));   // A4 in converted twips
    d.cbo_PaperSize->setCurrentIndex(6);
    d.txt_PaperWidth->setText(QStringLiteral("22.7"));   // 32688 twips
    d.txt_PaperHeight->setText(QStringLiteral("1.4"));   // 2016 twips
    d.txt_TopMargin->setText(QStringLiteral("0"));
    d.txt_BottomMargin->setText(QStringLiteral("0"));
    d.Btn_OK_Click();
    EXPECT_EQ(derniereSaisieNonValide(rec), QString());
    // Typed dimensions force the format name to "Perso", whatever the model held before.
    EXPECT_EQ(m.doc.PageFormat(), QStringLiteral("Perso"));
    EXPECT_EQ(m.doc.Width(), 32688);
    EXPECT_EQ(m.doc.VirtHeight(), 2016);
}

// The first loop checks the body positions against the margins. The tail checks how the top,
// bottom and height boxes follow one another, and what the static option clears on OK.
TEST(DocumentDialog, BodyChecksAndCoupling)
{
    // paysage picks the landscape option before typing. haut and bas are the body's top and bottom
    // in centimetres.
    struct Cas { bool paysage; QString haut, bas; QString message; };
    const Cas cas[] = {
        {false, "0", "0", ""},
        {false, "2.5", "10", ""},
        {false, "0.5", "10", "Haut du corps hors marges"},
        {false, "2", "29", "Bas du corps hors marges"},
        {false, "5", "5", "Les positions du corps du modèle de document sont identiques"},
        {false, "6", "5", "Les positions du corps du modèle de document sont inversées"},
        // Landscape: between the left margin and the width less the right margin.
        {true, "1", "19.9", ""},
        {true, "1", "20", "Bas du corps hors marges"},
    };
    for (const Cas& c : cas) {
        Modele m;
        // The margins are 567 twips (1 cm) left and right and 1134 twips (2 cm) top and bottom. In
        // portrait, a top of 0.5 is inside the 2 cm top margin and is refused. A bottom of 29 lies
        // past 29.7 less 2 and is refused too.
        m.doc.setLeftMargin(567);
        m.doc.setRightMargin(567);
        m.doc.setTopMargin(1134);
        m.doc.setBottomMargin(1134);
        testsupport::MsgBoxRecorder rec;
        frmFtDoc d;
        // The body boxes are checked only with the dynamic option chosen. A "0"/"0" pair passes.
        d.opt_Dynamique->setChecked(true);
        // In landscape the body runs across the width. The limit is 21 cm less the 1 cm right
        // margin, so 19.9 passes and 20 is already refused.
        if (c.paysage)
            d.opt_Paysage->setChecked(true);
        d.txt_TopBody->setText(c.haut);
        d.txt_BottomBody->setText(c.bas);
        d.Btn_OK_Click();
        EXPECT_EQ(derniereSaisieNonValide(rec), c.message) << c.haut.toStdString() << " " << c.bas.toStdString();
    }
    Modele m;
    // A nonzero RowBuild opens the dialog with the dynamic body, whose boxes the coupling below
    // needs.
    m.doc.setRowBuild(1);
    frmFtDoc d;
    d.txt_TopBody->setText(QStringLiteral("2.5"));
    d.txt_BottomBody->setText(QStringLiteral("10.0"));
    // The height is derived as bottom less top: 10.0 - 2.5 = 7.5.
    EXPECT_EQ(d.txt_HeightBody->text(), regional("7.5"));
    // Typing a height moves the bottom and keeps the top: 2.5 + 5 = 7.5.
    d.txt_HeightBody->setText(QStringLiteral("5"));
    EXPECT_EQ(d.txt_BottomBody->text(), regional("7.5"));
    EXPECT_EQ(d.txt_TopBody->text(), QStringLiteral("2.5"));
    // The static option disables the body boxes. OK then writes a zero top, bottom and RowBuild,
    // whatever the boxes held.
    d.opt_Statique->setChecked(true);
    EXPECT_FALSE(d.txt_TopBody->isEnabled());
    d.Btn_OK_Click();
    EXPECT_EQ(m.doc.TopBody(), 0);
    EXPECT_EQ(m.doc.BottomBody(), 0);
    EXPECT_EQ(m.doc.RowBuild(), 0);
}

// OK writes back the values as displayed, rounded. A format differing only in case is treated as
// custom. The orientation chosen here reaches the pages, but only when it changes.
TEST(DocumentDialog, OkRewritesRoundedValuesAndOrientationReachesEverySheet)
{
    Modele m;
    ClaPage* p2 = m.doc.NewPage(false);
    p2->setOrientation(1);
    m.doc.setLeftMargin(500);
    // With "a4" the combo falls on index 6 (custom), as checked below, and its width is shown as
    // 21.0 cm.
    m.doc.setPageFormat(QStringLiteral("a4"));   // differs in case: custom
    m.doc.setWidth(11906);
    m.doc.setHeight(16837);
    {
        frmFtDoc d;
        EXPECT_EQ(d.cbo_PaperSize->currentIndex(), 6);
        EXPECT_EQ(d.txt_PaperWidth->text(), regional("21.0"));
        d.Btn_OK_Click();
    }
    // 500 twips shows as 0.9 cm with one decimal and comes back as 510, about 0.9 x 567.
    EXPECT_EQ(m.doc.LeftMargin(), 510);
    EXPECT_EQ(m.doc.PageFormat(), QStringLiteral("Perso"));
    EXPECT_EQ(m.doc.Width(), 11906);
    EXPECT_EQ(m.doc.Height(), 16837);
    EXPECT_EQ(p2->Orientation(), 1);   // orientation unchanged: sheets keep their own
    {
        frmFtDoc d;
        // Index 2 is the A5 entry, as the format name checked after OK shows. Choosing landscape
        // as well then sets both the document's orientation and the first sheet's.
        d.cbo_PaperSize->setCurrentIndex(2);
        d.opt_Paysage->setChecked(true);
        d.Btn_OK_Click();
    }
    EXPECT_EQ(m.doc.PageFormat(), QStringLiteral("A5"));
    EXPECT_EQ(m.doc.Width(), 8418);
    EXPECT_EQ(m.doc.Orientation(), 1);
    EXPECT_EQ(m.page->Orientation(), 1);
    EXPECT_TRUE(m.doc.Modified());
}

// The chooser is scripted to pick "Achats\Fournisseurs" from the temporary catalogue folder. The
// dialog shows the new name on a light cyan label, with no message box. The model keeps its
// catalogue until OK.
TEST(DocumentDialog, CatalogueChosenThroughTheChooser)
{
    Modele m;
    DossierCatalogues cats;
    testsupport::MsgBoxRecorder rec;
    frmFtDoc d;
    EXPECT_EQ(d.btn_Cat->text(), QStringLiteral("Changer de catalogue"));
    // The Script handler gets the chooser as soon as it is shown. choisirCatalogue selects the
    // node of that key and presses its select button.
    Script s([](QDialog& dlg) { choisirCatalogue(dlg, QStringLiteral("Achats\\Fournisseurs")); });
    d.btn_Cat_Click();
    EXPECT_EQ(d.Lbl_CatName->text(), QStringLiteral("Achats\\Fournisseurs"));
    EXPECT_EQ(fd_Couleur_fond(d.Lbl_CatName), fd_Cyan_clair);
    EXPECT_TRUE(rec.boxes.isEmpty());
    EXPECT_EQ(m.doc.Catalogue(), QStringLiteral("Ventes"));   // nothing changes before "OK"
}

// Leaving the chooser by "Annuler" and choosing "Sans catalogue" are both expected to show the
// label and button text of a model without a catalogue. Dropping the catalogue is refused on OK
// while a frame still holds a condition; once the conditions are gone, OK drops it and a new empty
// catalogue becomes g_Cat.
TEST(DocumentDialog, CatalogueLeftWithoutChoiceDissociatesOrIsRefused)
{
    Modele m;
    DossierCatalogues cats;
    testsupport::MsgBoxRecorder rec;
    // The chooser closed by "Annuler", then "Sans catalogue" chosen: both
    // leave the model without catalogue.
    for (const bool annuler : {true, false}) {
        // The first pass cancels the chooser; the second picks the "Sans catalogue" entry through
        // choisirCatalogue with an empty key.
        Script s([annuler](QDialog& dlg) {
            if (auto* l = qobject_cast<frmListeCat*>(&dlg); l && annuler)
                l->Btn_Annuler_Click();
            else
                choisirCatalogue(dlg, QString());
        });
        frmFtDoc d;
        d.btn_Cat_Click();
        EXPECT_EQ(d.Lbl_CatName->text(), QStringLiteral("Modèle de document associé à aucun catalogue"));
        EXPECT_EQ(d.btn_Cat->text(), QStringLiteral("Associer à un catalogue"));
        EXPECT_TRUE(rec.boxes.isEmpty());
    }
    // From here on, every chooser shown picks "Sans catalogue".
    Script s([](QDialog& dlg) { choisirCatalogue(dlg, QString()); });
    {
        frmFtDoc d;
        d.btn_Cat_Click();
        // A condition on the frame is enough for OK to refuse the dissociation.
        m.cadre->Conds.Add()->setTitle(QStringLiteral("C"));
        d.Btn_OK_Click();
        // The refusal shows a box with this title and must leave the dialog not accepted.
        EXPECT_EQ(rec.boxes.last().title, QStringLiteral("Annulation de l'association à un catalogue"));
        EXPECT_NE(d.result(), QDialog::Accepted);
    }
    // After the refusal, the model is still tied to "Ventes".
    EXPECT_EQ(m.doc.Catalogue(), QStringLiteral("Ventes"));
    m.cadre->Conds.RemoveAll();
    // With the conditions removed, the same choice is accepted on OK. The catalogue name is
    // emptied and fd_Cat_Nouveau holds the catalogue now published as g_Cat.
    frmFtDoc d;
    d.btn_Cat_Click();
    d.Btn_OK_Click();
    EXPECT_EQ(m.doc.Catalogue(), QString());
    ASSERT_TRUE(fd_Cat_Nouveau());
    EXPECT_EQ(g_Cat, fd_Cat_Nouveau().get());
}

// Setting x_Onglet to "ML" before activer shows only the multi-line tab, index 2. The paper tab
// and the one before it are hidden.
TEST(DocumentDialog, MultiLineTabAlone)
{
    Modele m;
    frmFtDoc d;
    d.x_Onglet = QStringLiteral("ML");
    d.activer();
    EXPECT_EQ(d.Onglets->currentIndex(), 2);
    EXPECT_FALSE(d.Onglets->isTabVisible(0));
    EXPECT_FALSE(d.Onglets->isTabVisible(1));
}

// Every length box stands near its label (the paper tab's grids leave at most
// about 70 pixels between them), and a label that follows a unit on the same
// line keeps a gap from it, on the paper tab as on the multi-line tab.
TEST(DocumentDialog, LengthBoxesSitBesideTheirLabels)
{
    // The dialog is shown, so the layout has run and positions mapped to the dialog are real.
    Modele m;
    frmFtDoc d;
    d.activer();
    d.show();
    auto gauche = [&](QWidget* w) { return w->mapTo(&d, QPoint(0, 0)).x(); };
    // finTexte is where a label's text ends, its mnemonic "&" left out because it is not drawn.
    auto finTexte = [&](QLabel* l) {
        return gauche(l) + l->contentsMargins().left() + l->fontMetrics().horizontalAdvance(l->text().remove(QLatin1Char('&')));
    };
    // ligne is a widget's vertical centre. Two labels whose centres differ by under 6 pixels count
    // as the same line.
    auto ligne = [&](QWidget* w) { return w->mapTo(&d, w->rect().center()).y(); };
    for (int onglet : {1, 2}) {
        d.Onglets->setCurrentIndex(onglet);
        QApplication::processEvents();
        // Tabs 1 and 2 are the paper tab and the multi-line tab. Each is made current and the
        // events are processed, so its children have their geometry.
        const QList<QLabel*> etiquettes = d.Onglets->widget(onglet)->findChildren<QLabel*>();
        for (QLabel* l : etiquettes) {
            const std::string nom = l->text().toStdString();
            // A label with a line-edit buddy must end at most 80 pixels before the box starts.
            if (auto* boite = qobject_cast<QLineEdit*>(l->buddy())) {
                EXPECT_LE(gauche(boite) - finTexte(l), 80) << "tab " << onglet << ": " << nom << " far from its box";
            }
            // Only a "cm" unit label is checked for what follows it on its line: any label to its
            // right must start at least 12 pixels after the unit's text.
            if (l->text() != QStringLiteral("cm"))
                continue;
            for (QLabel* suivante : etiquettes)
                if (suivante != l && std::abs(ligne(suivante) - ligne(l)) < 6 && gauche(suivante) > gauche(l)) {
                    EXPECT_GE(gauche(suivante) - finTexte(l), 12)
                        << "tab " << onglet << ": " << suivante->text().toStdString() << " touches the unit before it";
                }
        }
    }
}

namespace {
// Adds a copy under the given key to the sheet, with its order and title, and returns it for
// further settings.
ClaExemp* exemplaire(ClaPage* p, const QString& cle, int16_t ordre, const QString& titre)
{
    ClaExemp* e = p->Exemps().Add(cle);
    e->setOrder(ordre);
    e->setTitle(titre);
    return e;
}
// Texts of one grid column from row 1 down; row 0 is the header.
QStringList colonne(MSHFlexGrid* g, int c)
{
    QStringList t;
    for (int r = 1; r < g->Rows(); ++r)
        t << g->TextMatrix(r, c);
    return t;
}
} // namespace

// A document without any copy opens the sheet dialog with one empty grid row. Its sort is reset to
// 0 and the continuation and enclosure boxes are greyed. Copies spread over two sheets then show
// how each count and state is drawn.
TEST(SheetDialog, CountTextsAndGridOfADocumentWithoutCopies)
{
    Modele m;
    // Sort is set to 1 only to show that opening the dialog on a copy-less document brings it back
    // to 0.
    m.doc.setSort(1);
    {
        frmFtPage d;
        EXPECT_EQ(d.Grid_Exemps->Rows(), 2);
        EXPECT_EQ(m.doc.Sort(), 0);
        EXPECT_FALSE(d.Chk_Following->isEnabled());
        EXPECT_FALSE(d.chk_Enclosure->isEnabled());
        d.btn_Fermer_Click();
    }
    // Copies 1 to 4 go on the second sheet, which becomes current. Copy 5 goes on the first sheet
    // only.
    ClaPage* p2 = m.doc.NewPage(false);
    exemplaire(p2, QStringLiteral("Exemp 1"), 1, QStringLiteral("Client"))->setNbCopy(3);
    ClaExemp* e2 = exemplaire(p2, QStringLiteral("Exemp 2"), 2, QStringLiteral("Archive"));
    // Copies 2 to 4 are host-count copies, checked below in column 3 with counts 2, 0 and -2. Copy
    // 4 also gets a condition.
    e2->setSelectCopy(true);
    e2->setNbCopy(2);
    ClaExemp* e3 = exemplaire(p2, QStringLiteral("Exemp 3"), 3, QStringLiteral("Hôte"));
    e3->setSelectCopy(true);
    e3->setNbCopy(0);
    ClaExemp* e4 = exemplaire(p2, QStringLiteral("Exemp 4"), 4, QStringLiteral("Plus"));
    e4->setSelectCopy(true);
    e4->setNbCopy(-2);
    e4->Conds().Add();
    exemplaire(m.page, QStringLiteral("Exemp 5"), 5, QStringLiteral("Ailleurs"));
    g_Page_Courante = p2;
    frmFtPage d;
    // Column 3 reads "3" for a plain count. A host count n shows as "x" less n: 2 gives "x-2", 0
    // gives "x" and -2 gives "x+2". The copy held only by the other sheet shows "0".
    EXPECT_EQ(colonne(d.Grid_Exemps, 3), (QStringList{"3", "x-2", "x", "x+2", "0"}));
    // Row 1 holds a copy of this sheet and shows the "Coche" picture. Row 5 holds a copy of
    // another sheet and shows "Case", with its title in grey 0x808080. Row 4's copy has a
    // condition, so column 4 shows "CocheVert".
    EXPECT_EQ(cleImage(*d.Grid_Exemps, 1, 1), QStringLiteral("Coche"));
    EXPECT_EQ(cleImage(*d.Grid_Exemps, 5, 1), QStringLiteral("Case"));
    EXPECT_EQ(cleImage(*d.Grid_Exemps, 4, 4), QStringLiteral("CocheVert"));
    EXPECT_EQ(d.Grid_Exemps->CellForeColorAt(5, 2), 0x808080);
}

// Two sheets share "Exemp 1", and "Exemp 2" lies only on the second. The first sheet's dialog
// adds, takes and moves copies. Closing it must rewrite the order on every sheet, and removing a
// copy found on no other sheet must lower the orders after it.
TEST(SheetDialog, CopyOrderAfterAddingMovingAndRemoving)
{
    Modele m;
    ClaPage* p2 = m.doc.NewPage(false);
    exemplaire(m.page, QStringLiteral("Exemp 1"), 1, QStringLiteral("Client"));
    exemplaire(p2, QStringLiteral("Exemp 1"), 1, QStringLiteral("Client"));
    exemplaire(p2, QStringLiteral("Exemp 2"), 2, QStringLiteral("Archive"));
    testsupport::MsgBoxRecorder rec;
    frmFtPage d;
    // "Ajouter": a new copy through the copy dialog, with the host's count.
    {
        // The copy dialog shown by "Ajouter" gets a title and a host count of 1, then is
        // confirmed.
        Script s([](QDialog& dlg) {
            auto* e = dynamic_cast<frmExemp*>(&dlg);
            ASSERT_TRUE(e);
            e->txt_Title->setText(QStringLiteral("Comptable"));
            e->Opt_SelectCopy[1]->setChecked(true);
            e->txt_nbCopy[1]->setText(QStringLiteral("1"));
            e->Btn_OK_Click();
        });
        // The new copy gets the next free key "Exemp 3" and order 3, after the two copies already
        // listed.
        d.fm_Ajouter_Exemplaire(QString());
    }
    EXPECT_EQ(colonne(d.Grid_Exemps, 2), (QStringList{"Client", "Archive", "Comptable"}));
    // Rows: "Client" is on this sheet with 1, "Archive" is on the other sheet only ("0"), and the
    // new host count 1 reads "x-1".
    EXPECT_EQ(colonne(d.Grid_Exemps, 3), (QStringList{"1", "0", "x-1"}));
    EXPECT_EQ(m.page->Exemps().Item(QStringLiteral("Exemp 3"))->Order(), 3);
    // A copy of another sheet added by a click in "Sél": its row as order.
    d.Grid_Exemps->cliquer(2, 1);
    EXPECT_EQ(m.page->Exemps().Item(QStringLiteral("Exemp 2"))->Order(), 2);
    EXPECT_EQ(m.page->Exemps().Item(QStringLiteral("Exemp 2"))->Title(), QStringLiteral("Archive"));
    // Move "Comptable" up twice, then close: every sheet takes the new order.
    d.Grid_Exemps->setRow(3);
    d.UpDown_exemp(-1);
    d.UpDown_exemp(-1);
    d.UpDown_exemp(-1);   // at the first row: nothing
    // "Fermer" applies the grid's order to every sheet, so the second sheet's copies move to 2 and
    // 3.
    d.btn_Fermer_Click();
    EXPECT_EQ(m.page->Exemps().Item(QStringLiteral("Exemp 3"))->Order(), 1);
    EXPECT_EQ(p2->Exemps().Item(QStringLiteral("Exemp 1"))->Order(), 2);
    EXPECT_EQ(p2->Exemps().Item(QStringLiteral("Exemp 2"))->Order(), 3);
    // Removing a copy that no other sheet holds lowers the later orders.
    frmFtPage d2;
    d2.Grid_Exemps->setRow(1);
    // The next message box is answered Yes, so the click in "Sél" on row 1 goes through with
    // removing "Comptable" from this sheet.
    rec.answer(msgbox::Yes);
    d2.Grid_Exemps->cliquer(1, 1);
    EXPECT_EQ(rec.boxes.last().prompt, QStringLiteral("Supprimer l'exemplaire [Comptable] sur cette feuille ?"));
    // "Exemp 3" existed on no other sheet, so it is gone, and the orders after it drop from 2 and
    // 3 to 1 and 2.
    EXPECT_FALSE(m.page->Exemps().ExistKey(QStringLiteral("Exemp 3")));
    EXPECT_EQ(p2->Exemps().Item(QStringLiteral("Exemp 1"))->Order(), 1);
    EXPECT_EQ(p2->Exemps().Item(QStringLiteral("Exemp 2"))->Order(), 2);
}

// Entrée on a copy's line of the sheet's properties opens that copy, as a
// double click does: the sheet's dialog stays open, its default button
// "Fermer" left alone.
TEST(SheetDialog, EnterOnACopysLineOpensTheCopy)
{
    // The Script handler is called twice and reentrantly. It runs first for the sheet dialog,
    // where it presses Return on row 2. It runs again for the copy dialog that this opens, while
    // the sheet dialog is still shown.
    Modele m;
    exemplaire(m.page, QStringLiteral("Exemp 1"), 1, QStringLiteral("Client"));
    exemplaire(m.page, QStringLiteral("Exemp 2"), 2, QStringLiteral("Archive"));
    frmFtPage d;
    QString ouvert;
    bool ouvertePendantCopie = false;
    // The copy dialog records its title and whether the sheet dialog is still visible, then
    // cancels itself.
    Script s([&](QDialog& dlg) {
        if (auto* e = dynamic_cast<frmExemp*>(&dlg)) {
            ouvert = e->txt_Title->text();
            ouvertePendantCopie = d.isVisible();
            e->btn_Annuler->click();
            return;
        }
        // Any dialog other than the copy dialog must be the sheet dialog itself.
        ASSERT_EQ(&dlg, &d);
        d.Grid_Exemps->setRow(2);
        d.Grid_Exemps->view()->setFocus();
        // Return goes to the grid's view, not to the dialog, so "Fermer", the default button, must
        // not close it.
        QTest::keyClick(d.Grid_Exemps->view(), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        d.btn_Fermer_Click();
    });
    d.afficherModal();
    EXPECT_EQ(ouvert, QStringLiteral("Archive"));
    EXPECT_TRUE(ouvertePendantCopie);
}

// A sheet that holds a copy cannot be made a continuation. A sheet without copies can, and then
// its grid shows the copies of the sheet it continues, in a read-only look.
TEST(SheetDialog, ContinuationAndSortRefusals)
{
    Modele m;
    ClaPage* p2 = m.doc.NewPage(false);
    exemplaire(p2, QStringLiteral("Exemp 1"), 1, QStringLiteral("Client"));
    g_Page_Courante = p2;
    testsupport::MsgBoxRecorder rec;
    {
        frmFtPage d;
        // The second sheet holds "Exemp 1": the tick is undone at once, a box explains why, and
        // the page is not marked as following.
        d.Chk_Following->setChecked(true);
        EXPECT_FALSE(d.Chk_Following->isChecked());
        EXPECT_EQ(rec.boxes.last().prompt,
                  QStringLiteral("Pour que cette feuille soit la suite de la page précédente,\r\nIl ne faut pas gérer d'exemplaire"));
        EXPECT_FALSE(p2->IsFollowing());
    }
    // The third sheet has no copy and starts with its enclosure set, which the dialog shows
    // ticked.
    ClaPage* p3 = m.doc.NewPage(false);
    p3->setEnclosure(1);
    g_Page_Courante = p3;
    frmFtPage d;
    EXPECT_TRUE(d.chk_Enclosure->isChecked());
    // The sort option is allowed because some sheet of the document has a copy.
    d.Opt_Sort[1]->setChecked(true);   // the document has a copy: allowed
    // The continuation is written to the page at once, before the dialog closes. Adding a copy is
    // then greyed, while the conditions button stays enabled.
    d.Chk_Following->setChecked(true);
    EXPECT_TRUE(p3->IsFollowing());
    EXPECT_FALSE(d.btn_exemp_Ajouter->isEnabled());
    EXPECT_TRUE(d.btn_exemp_Cond->isEnabled());
    // The header names the sheet that is continued, page 2, whose copies fill the grid.
    EXPECT_EQ(d.Grid_Exemps->TextMatrix(0, 2), QStringLiteral("Exemplaires (page 2)"));
    // The rows in black on the grid's own background (the disabled grid draws
    // them so: see the grid's tests).
    EXPECT_EQ(d.Grid_Exemps->CellBackColorAt(1, 2), d.Grid_Exemps->BackColorBkg());
    EXPECT_EQ(d.Grid_Exemps->CellForeColorAt(1, 2), 0);
    d.Grid_Exemps->setRow(1);
    // Row 1's copy belongs to page 2, not to this sheet, so modifying it is refused with a
    // message.
    d.fm_Modifier_Exemplaire(2);
    EXPECT_EQ(rec.boxes.last().prompt, QStringLiteral("L'exemplaire [Client] n'existe pas sur cette feuille"));
    d.txt_Title->setText(QStringLiteral("Suite"));
    d.btn_Fermer_Click();
    EXPECT_EQ(p3->Title(), QStringLiteral("Suite"));
    EXPECT_EQ(m.doc.Sort(), 1);
    // After "Fermer", the enclosure set at the start is expected to be 0.
    EXPECT_EQ(p3->Enclosure(), 0);
}

// Each case opens the copy dialog on a new copy, choosing the plain count (0) or the host count
// (1). A refused count must show its message; an accepted one is written with the default title
// and label "Exemplaire...".
TEST(CopyDialog, OkValuesAndRefusedCounts)
{
    // Counts read as a French user writes numbers: "1,5" is one and a half,
    // "1.000" and "2.5" are no numbers.
    testsupport::UserLocale francais("fr_FR.UTF-8");
    ASSERT_TRUE(francais.active());
    struct Cas { bool hote; QString saisie; int16_t attendu; QString message; };
    const Cas cas[] = {
        {false, "0", 1, ""}, {false, "-4", 1, ""}, {false, "250", 100, ""}, {true, "150", 100, ""},
        {true, "-5", -5, ""}, {false, "", 0, "Type incompatible"}, {false, "abc", 0, "Type incompatible"},
        {false, "40000", 0, "Dépassement de capacité"}, {false, "2,5", 2, ""}, {false, "3,5", 4, ""},
        {false, "1.000", 0, "Type incompatible"}, {false, "2.5", 0, "Type incompatible"},
        {true, "1.000", 0, "Type incompatible"},
    };
    for (const Cas& c : cas) {
        Modele m;
        ClaExemp e;
        g_Exemp_Courant = &e;
        testsupport::MsgBoxRecorder rec;
        frmExemp d;
        d.Opt_SelectCopy[c.hote ? 1 : 0]->setChecked(true);
        // The plain count box opens holding "1" and the host count box "0".
        EXPECT_EQ(d.txt_nbCopy[c.hote ? 1 : 0]->text(), c.hote ? QStringLiteral("0") : QStringLiteral("1"));
        d.txt_nbCopy[c.hote ? 1 : 0]->setText(c.saisie);
        d.Btn_OK_Click();
        EXPECT_EQ(derniereSaisieNonValide(rec), c.message) << c.saisie.toStdString();
        if (c.message.isEmpty()) {
            EXPECT_EQ(e.nbCopy(), c.attendu);
            EXPECT_EQ(e.SelectCopy(), c.hote);
            EXPECT_EQ(e.Title(), QStringLiteral("Exemplaire..."));
            EXPECT_EQ(e.Label(), QStringLiteral("Exemplaire..."));
        }
    }
}

// Conditions after the first of the chain are listed by title in the
// user's language, accents and case aside.
TEST(ConditionsGrid, TitlesSortInTheUsersLanguage)
{
    // The chain's first condition stays at the top. The other four are sorted ignoring accents and
    // case, so "Écart" falls between "abc" and "ecu".
    ClaExemp e;
    ColConds& conds = e.Conds();
    for (const char* titre : {"Premier", "zèbre", "Écart", "abc", "ecu"}) {
        ClaCond* c = conds.Add();
        ASSERT_NE(c, nullptr);
        c->setTitle(QString::fromUtf8(titre));
        if (conds.Count() == 1)
            conds.setFirstKey(c->Key());
    }
    // The grid is built alone, with no dialog around it. Filling it from x_Conds gives one row per
    // condition, with titles in column 2.
    GrilleConditions g(6000, 2000);
    g.x_Conds = &conds;
    g.fm_Remplir_Grille_Conditions();
    QStringList titres;
    for (int r = 1; r < g.Grid_Conds->Rows(); ++r)
        titres << g.Grid_Conds->TextMatrix(r, 2);
    EXPECT_EQ(titres, QStringList({"Premier", "abc", "Écart", "ecu", "zèbre"}));
}

// A scripted font chooser changes the copy's font. OK writes the font only while its box is
// ticked; unticked, OK clears ActFont and keeps the stored font.
TEST(CopyDialog, FontAndFillOnlyWhenChecked)
{
    Modele m;
    ClaExemp e;
    e.setFontName(QStringLiteral("Arial"));
    e.setFontSize(10);
    e.setFontBold(1);
    e.setActFont(true);
    e.setForeColor(0x0000FF);
    g_Exemp_Courant = &e;
    {
        frmExemp d;
        // The label reads the name, the whole size in brackets and the styles in French: "gras"
        // for bold, "souligné" for underline.
        EXPECT_EQ(d.lbl_Font->text(), QStringLiteral("Arial (10) gras"));
        // The handler answers every common-dialog request, accepting only font requests, and
        // returns the incoming font changed. setHandler gives back the previous handler, restored
        // right after the click so later tests get it.
        auto prec = commondialog::setHandler([](const commondialog::Request& r) {
            commondialog::Reply p;
            p.accepted = r.kind == commondialog::Kind::Font;
            p.font = r.font;
            p.font.name = QStringLiteral("Verdana");
            p.font.size = 12.5;
            p.font.bold = false;
            p.font.underline = true;
            p.font.color = 0x00FF00;
            return p;
        });
        d.btn_FontMod_Click();
        commondialog::setHandler(prec);
        // The size 12.5 is shown as 12, and 12 is also what is stored below.
        EXPECT_EQ(d.lbl_Font->text(), QStringLiteral("Verdana (12) souligné"));
        d.txt_Title->setText(QStringLiteral("Client"));
        d.Btn_OK_Click();
    }
    EXPECT_EQ(e.FontName(), QStringLiteral("Verdana"));
    EXPECT_EQ(e.FontSize(), 12);
    EXPECT_EQ(e.FontBold(), 0);
    EXPECT_EQ(e.ForeColor(), 0x00FF00);
    EXPECT_EQ(e.Label(), QStringLiteral("Client"));
    // A second dialog on the same copy shows ActFont unticked on OK and the font name kept.
    frmExemp d;
    d.chk_ActFont->setChecked(false);
    d.Btn_OK_Click();
    EXPECT_FALSE(e.ActFont());
    EXPECT_EQ(e.FontName(), QStringLiteral("Verdana"));
    // With a catalogue present, adding conditions is enabled, unlike in the test below.
    EXPECT_TRUE(d.Grille->btn_cond_Ajouter->isEnabled());
}

// Modele(false) leaves g_Cat null. The copy dialog then greys both the add button and the
// conditions grid.
TEST(CopyDialog, ConditionsGreyedWithoutCatalogue)
{
    Modele m(false);
    ClaExemp e;
    g_Exemp_Courant = &e;
    frmExemp d;
    EXPECT_FALSE(d.Grille->btn_cond_Ajouter->isEnabled());
    EXPECT_FALSE(d.Grille->Grid_Conds->isEnabled());
}

namespace {
// Sheets A..E; the given ones continue the sheet before them.
void feuilles(Modele& m, const QStringList& noms, const QStringList& suites)
{
    // The model's existing sheet takes the first name. Each further name gets a new page, marked
    // following when it is listed in suites.
    m.page->setTitle(noms[0]);
    for (int i = 1; i < noms.size(); ++i) {
        ClaPage* p = m.doc.NewPage(false);
        p->setTitle(noms[i]);
        if (suites.contains(noms[i]))
            p->setIsFollowing(true);
    }
    // Page 1 is made current, so the list's arrow starts on row 1.
    m.doc.setCurrentPageIdx(1);
}
// Sheet names in grid order, read from column 4.
QStringList ordre(frmListePage& d)
{
    QStringList t;
    for (int r = 1; r < d.Grid_Pages->Rows(); ++r)
        t << d.Grid_Pages->TextMatrix(r, 4);
    return t;
}
} // namespace

// A continuation block is a sheet with the sheets that follow it. A sheet moved past such a block
// jumps over all of it. Rows inside a block, and moves past either end, leave the order as it was.
TEST(SheetList, MovesJumpContinuationBlocks)
{
    struct Cas { QStringList noms, suites; int ligne, sens; QStringList attendu; };
    const QStringList abcde{"A", "B", "C", "D", "E"};
    // With C and D continuing B, the block is B, C, D. E moved up lands before B, and A moved down
    // lands after D.
    const Cas cas[] = {
        {abcde, {"C", "D"}, 5, -1, {"A", "E", "B", "C", "D"}},
        {abcde, {"C", "D"}, 1, +1, {"B", "C", "D", "A", "E"}},
        {abcde, {"C", "D"}, 2, +1, abcde},
        {abcde, {"C", "D"}, 3, -1, abcde},
        {abcde, {"C", "D"}, 4, +1, abcde},
        {abcde, {}, 1, -1, abcde},
        {abcde, {}, 5, +1, abcde},
        {{"A", "B", "C"}, {"C"}, 1, +1, {"B", "C", "A"}},
    };
    for (const Cas& c : cas) {
        Modele m;
        feuilles(m, c.noms, c.suites);
        frmListePage d;
        d.Grid_Pages->setRow(c.ligne);
        d.fm_Deplacer_Feuille(c.sens);
        EXPECT_EQ(ordre(d), c.attendu) << c.ligne << " " << c.sens;
    }
}

// A move shows only in the grid. Closing without OK keeps the page numbers, while OK renumbers the
// pages and marks the document modified. A click in column 2 changes the current sheet.
TEST(SheetList, OkRenumbersAndFermerDropsMoves)
{
    Modele m;
    feuilles(m, {"A", "B", "C"}, {});
    {
        frmListePage d;
        d.Grid_Pages->setRow(3);
        d.fm_Deplacer_Feuille(-1);
        EXPECT_EQ(d.Grid_Pages->TextMatrix(2, 2), QStringLiteral("3"));   // former numbers until applied
        d.reject();
    }
    // The move was rejected, so page 3 keeps number 3.
    EXPECT_EQ(m.doc.Pages().Item(3)->PageNum(), 3);
    frmListePage d;
    // The yellow arrow marks the current sheet's row. It moves with that sheet: after A goes down,
    // it is on row 2.
    EXPECT_EQ(cleImage(*d.Grid_Pages, 1, 1), QStringLiteral("FlecheJaune"));
    d.Grid_Pages->setRow(1);
    d.fm_Deplacer_Feuille(+1);
    EXPECT_EQ(d.ligneFleche(), 2);
    d.Grid_Pages->cliquer(3, 2);   // goes to "C"
    EXPECT_EQ(m.doc.CurrentPageIdx(), 3);
    EXPECT_EQ(cleImage(*d.Grid_Pages, 2, 1), QString());
    EXPECT_EQ(cleImage(*d.Grid_Pages, 3, 1), QStringLiteral("FlecheJaune"));
    EXPECT_EQ(d.Grid_Pages->RowSel(), 3);   // the clicked row stays selected
    d.Grid_Pages->cliquer(1, 4);   // "Nom feuille": no change
    EXPECT_EQ(m.doc.CurrentPageIdx(), 3);
    // OK numbers the pages by grid row: B, the second page created, becomes 1, and A becomes 2.
    d.Btn_OK_Click();
    EXPECT_EQ(m.doc.Pages().Item(2)->PageNum(), 1);
    EXPECT_EQ(m.doc.Pages().Item(1)->PageNum(), 2);
    EXPECT_TRUE(m.doc.Modified());
}

// "Ex": how many times a sheet is printed per header. A sheet without
// copies is printed its own number of times (once in a model), never 0; a
// continuation sheet goes with the sheet it continues.
TEST(SheetList, TheCopyColumnCountsWhatIsPrinted)
{
    // A gets 1, its own count. B holds two copies and gets 2. C continues B and repeats B's 2. D
    // has no copy and a count of 3.
    Modele m;
    feuilles(m, {"A", "B", "C", "D"}, {"C"});
    m.doc.Pages().Item(2)->Exemps().Add(QString())->setLabel(QStringLiteral("Original"));
    m.doc.Pages().Item(2)->Exemps().Add(QString())->setLabel(QStringLiteral("Copie"));
    m.doc.Pages().Item(4)->setNbCopy(3);
    frmListePage d;
    QStringList ex;
    for (int r = 1; r < d.Grid_Pages->Rows(); ++r)
        ex << d.Grid_Pages->TextMatrix(r, 5);
    EXPECT_EQ(ex, (QStringList{"1", "2", "2", "3"}));
    // The screenshot is taken only when a capture folder is set.
    if (!capture::dossier().isEmpty()) {
        d.show();
        EXPECT_TRUE(capture::photo(d, QStringLiteral("liste_feuilles_ex")));
    }
}

// Mouse moves over row 0 of each column from 1 to 5 must give a pointing hand on columns 1 and 2,
// the ones a click acts on, and an arrow elsewhere.
TEST(SheetList, HandOverTheColumnsAClickActsOn)
{
    Modele m;
    feuilles(m, {"A", "B"}, {});
    frmListePage d;
    d.show();
    QTableWidget* vue = d.Grid_Pages->view();
    for (int c = 1; c <= 5; ++c) {
        // Each point is 3 pixels inside the cell, so it falls in the intended column and not on a
        // border.
        const QPointF pos(vue->columnViewportPosition(c) + 3, vue->rowViewportPosition(0) + 3);
        QMouseEvent e(QEvent::MouseMove, pos, vue->viewport()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(vue->viewport(), &e);
        EXPECT_EQ(vue->viewport()->cursor().shape(), c <= 2 ? Qt::PointingHandCursor : Qt::ArrowCursor) << c;
    }
}

// Opening and confirming without clicking any border box must leave the sides as they were. The
// width and the distance are still bounded. Only the boxes clicked afterwards change their sides.
TEST(ParagraphBorders, OnlyClickedBoxesChangeAndPointsAreBounded)
{
    Modele m;
    m.tx->setText(QStringLiteral("Un paragraphe"));
    m.tx->setSelStart(0);
    // The frame style holds the top and bottom bits checked below, plus a third bit.
    m.tx->setFrameStyle(0x04 | 0x01 | 0x20);
    m.tx->setFrameLineWidth(40);
    // The condition is always true, so the distance is 60.
    m.tx->setFrameDistance(-1 == -1 ? 60 : 0);
    {
        frmFtPara d;
        EXPECT_TRUE(d.chk_Haut->isChecked());
        // A width of 40 shows as "2 pt", 20 to the point.
        EXPECT_EQ(d.cbo_eptrait->currentText(), QStringLiteral("2 pt"));
        EXPECT_EQ(d.x_Bordures_Cliquees, 0);
        d.cbo_eptrait->setEditText(QStringLiteral("30 pt"));
        d.cbo_TextDistance->setEditText(QStringLiteral("abc"));
        d.cmdOK_Click();
    }
    EXPECT_EQ(m.tx->FrameStyle() & 0x05, 0x05);   // nothing clicked: no side changed
    // "30 pt" is stored as 240, which is 12 pt: the width is capped there. The text "abc" for the
    // distance gives 0.
    EXPECT_EQ(m.tx->FrameLineWidth(), 240);
    EXPECT_EQ(m.tx->FrameDistance(), 0);
    frmFtPara d;
    d.chk_Haut->click();   // unticked: the top line goes
    d.chk_Bas->click();    // ticked: the bottom line comes
    d.chk_Doubletrait->click();
    // x_Bordures_Cliquees gathers one bit per box clicked, here the top, the bottom and the double
    // line.
    EXPECT_EQ(d.x_Bordures_Cliquees, 0x4C);
    d.cmdOK_Click();
    // Only the clicked sides change: the top is cleared, the bottom set, and the double-line bit
    // is on.
    EXPECT_EQ(m.tx->FrameStyle() & 0x0F, 0x09);
    EXPECT_TRUE(m.tx->FrameStyle() & 0x40);
}

// The dialog opens with 2 rows. Cancelling inserts no table. OK inserts a table at the input
// position with the spin box values.
TEST(TableDialog, InsertsTheChosenRowsAndColumns)
{
    Modele m;
    m.tx->setText(QStringLiteral("x"));
    {
        frmTableau d;
        EXPECT_EQ(d.Txt_lignes()->text(), QStringLiteral("2"));
        d.reject();
    }
    // TableAtInputPos is 0 when no table is at the input position.
    EXPECT_EQ(m.tx->TableAtInputPos(), 0);
    frmTableau d;
    d.UpD_lignes->setValue(3);
    d.UpD_colonnes->setValue(4);
    d.btnOK_Click();
    const int t = m.tx->TableAtInputPos();
    ASSERT_GT(t, 0);
    EXPECT_EQ(m.tx->TableRows(t), 3);
    EXPECT_EQ(m.tx->TableColumns(t), 4);
}

// The opener functions set the globals for their dialog and reset them when it closes. Through its
// unique_ptr, the properties opener hands back the catalogue the dialog created.
TEST(Openers, GlobalsResetAndCatalogueAdopted)
{
    Modele m;
    DossierCatalogues cats;
    ClaCat* avant = m.cat.get();
    {
        Script s([](QDialog& dlg) {
            auto* d = dynamic_cast<frmFtDoc*>(&dlg);
            if (!d) {
                choisirCatalogue(dlg, QString());
                return;
            }
            d->btn_Cat_Click();
            d->Btn_OK_Click();
        });
        // The script runs the document dialog through dropping its catalogue. m.cat is passed as
        // the owning pointer, so it is replaced by the new empty catalogue.
        fa_Dlg_Proprietes_document(&m.doc, m.cat);
    }
    EXPECT_EQ(m.doc.Catalogue(), QString());
    EXPECT_NE(m.cat.get(), avant);
    EXPECT_EQ(g_Doc, nullptr);
    EXPECT_EQ(g_Cat, nullptr);
    // The modified flag is cleared first, so the table opener alone must set it again.
    m.doc.NeedUpdate(false);
    {
        Script s([](QDialog& dlg) { dlg.reject(); });
        fa_Dlg_Inserer_tableau(&m.doc, m.tx.get());
    }
    EXPECT_TRUE(m.doc.Modified());   // marked after the table dialog, inserted or not
    EXPECT_EQ(g_TX_Actif, nullptr);
}
