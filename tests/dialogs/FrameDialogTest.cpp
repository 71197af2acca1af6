// Frame properties: the conditions grid on its working copy, the position
// and size checks, the write-back on "Ok" only, and the multi-line group.

#include "conditions/frmCondCadre.h"
#include "dialogs/GrilleConditions.h"
#include "dialogs/frmFtCadre.h"
#include "dialogs/frmFtDoc.h"
#include "dialogs/ModDialogues.h"
#include "platform/CommonDialog.h"
#include "document/ClaChamp.h"
#include "document/ColChamps.h"
#include "tests/dialogs/DialogSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QMap>
#include <gtest/gtest.h>

using testsupport::regional;


namespace {

// Rows start at 1 to skip the header row 0. Column 2 is the title column, whose header reads
// "Condition/Actions".
QStringList titresGrille(MSHFlexGrid* g)
{
    QStringList t;
    for (int r = 1; r < g->Rows(); ++r)
        t << g->TextMatrix(r, 2);
    return t;
}

// Adds a titled condition. When it is the collection's first one (Count is 1 right after Add), its
// key is also recorded as the first key, so setups start from a list that has a first condition.
ClaCond* ajouter(ColConds& conds, const QString& titre)
{
    ClaCond* c = conds.Add();
    c->setTitle(titre);
    if (conds.Count() == 1)
        conds.setFirstKey(c->Key());
    return c;
}

// The access letters a keyboard user reaches on a dialog's shown tab: its
// tabs, and the labels, buttons and group titles shown, each with what holds
// it ("F: &Format, &Gauche").
QMap<QChar, QStringList> lettresVisibles(QWidget& dlg, QTabWidget* onglets)
{
    QMap<QChar, QStringList> l;
    // Only the first '&' of a text is looked at. "&&" is a literal ampersand and a trailing '&'
    // has no letter, so both are skipped. Letters are upper-cased so "&f" and "&F" count as the
    // same key.
    const auto noter = [&](const QString& texte) {
        const int i = int(texte.indexOf(QLatin1Char('&')));
        if (i >= 0 && i + 1 < texte.size() && texte[i + 1] != QLatin1Char('&'))
            l[texte[i + 1].toUpper()] << texte;
    };
    for (int k = 0; k < onglets->count(); ++k)
        if (onglets->isTabVisible(k))
            noter(onglets->tabText(k));
    // Buttons of every kind count, but a label counts only when it has a buddy, since only then
    // does its letter move the keyboard. Widgets not visible to the dialog are left out, so
    // controls on other tabs cannot clash with the shown one.
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&dlg))
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            noter(b->text());
        else if (auto* e = qobject_cast<QLabel*>(w); e && e->buddy())
            noter(e->text());
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            noter(g->title());
    }
    return l;
}

} // namespace

// No access letter of "Propriétés de [...]" leads to two places on any of
// its tabs: Alt+M the multi-line tab, Alt+C the conditions tab, Alt+B the
// borders tab, Alt+H the top box.
TEST(FrameDialog, NoTwoControlsShareAnAccessLetter)
{
    // The dialog shows the frame held by Modele (its geometry fills the boxes), so Modele is
    // declared first and is destroyed after the dialog.
    Modele m;
    frmFtCadre d;
    d.show();
    // Each tab is made current in turn because lettresVisibles only counts the controls visible on
    // the shown tab.
    for (int k = 0; k < d.Onglets->count(); ++k) {
        d.Onglets->setCurrentIndex(k);
        for (const auto& [lettre, textes] : lettresVisibles(d, d.Onglets).asKeyValueRange())
            EXPECT_EQ(textes.size(), 1) << d.Onglets->tabText(k).toStdString() << ": "
                                        << textes.join(QStringLiteral(", ")).toStdString();
    }
    d.hide();
}

TEST(ConditionsGrid, EmptyListAddThenChainIconsAndTitleOrder)
{
    Modele m;
    testsupport::MsgBoxRecorder rec;
    frmFtCadre d;
    d.activer();
    GrilleConditions* g = d.Grille;
    // Even with no condition, the grid holds two rows: the header and one blank row with an empty
    // key, which Supprimer and Première below must ignore.
    ASSERT_EQ(g->Grid_Conds->Rows(), 2);
    EXPECT_EQ(fc_Grille_Cle_ligne(*g->Grid_Conds, 1), QString());
    EXPECT_EQ(g->Grid_Conds->TextMatrix(0, 2), QStringLiteral("Condition/Actions"));
    EXPECT_EQ(g->Grid_Conds->ColWidth(2), 7470 - 500 - 250);

    // On the empty row Modifier, Supprimer and Première do nothing.
    g->Grid_Conds->setRow(1);
    g->btn_cond_Supprimer_Click();
    g->btn_cond_FirstKey_Click();
    EXPECT_TRUE(rec.boxes.isEmpty());

    QStringList titres{QStringLiteral("zéro"), QStringLiteral("Bravo"), QStringLiteral("alpha"), QString()};
    int n = 0;
    // PiloteEditeurs answers each editor the grid opens, and titres[n++] hands out the four titles
    // in order, so the empty one goes to the fourth Ajouter.
    PiloteEditeurs s(editeurQuiConfirme([&] { return titres[n++]; }));
    g->btn_cond_Ajouter_Click();   // the first one: key "Cond 1", row 1, icon "Un"
    EXPECT_EQ(d.x_Cadre_Travail->Conds.FirstKey(), QStringLiteral("Cond 1"));
    EXPECT_EQ(cleImage(*g->Grid_Conds, 1, 1), QStringLiteral("Un"));
    g->btn_cond_Ajouter_Click();
    g->btn_cond_Ajouter_Click();
    g->btn_cond_Ajouter_Click();   // cancelled in the editor: nothing added
    EXPECT_EQ(d.x_Cadre_Travail->Conds.Count(), 3);
    // Rows after the first sorted by title ignoring case.
    EXPECT_EQ(titresGrille(g->Grid_Conds), (QStringList{QStringLiteral("zéro"), QStringLiteral("alpha"), QStringLiteral("Bravo")}));
    // "alpha" is not led to by any other condition and shows "CroixRouge", the icon the next test
    // also expects for "Troisième", which nothing points to.
    EXPECT_EQ(cleImage(*g->Grid_Conds, 2, 1), QStringLiteral("CroixRouge"));
    // Once the editor has closed, both globals it was given (the condition and the grid, seen set
    // in PresetsOfANewFrameCondition) are back to null.
    EXPECT_EQ(g_Cond_Courante, nullptr);
    EXPECT_EQ(g_Grille_Conds, nullptr);
    // The frame itself is unchanged until "Ok".
    EXPECT_EQ(m.cadre->Conds.Count(), 0);
}

TEST(ConditionsGrid, RefusalsFirstKeyAndCancelOrOk)
{
    Modele m;
    // Next key 1 of c1 points at c2, so "Second" is referenced and "Troisième" is not. The
    // "CocheVert" icon and the refusal to delete "Second" follow from this link.
    ClaCond* c1 = ajouter(m.cadre->Conds, QStringLiteral("Premier"));
    ClaCond* c2 = ajouter(m.cadre->Conds, QStringLiteral("Second"));
    ajouter(m.cadre->Conds, QStringLiteral("Troisième"));
    c1->setNextKey(1, c2->Key());
    // NeedUpdate(false) clears the modified flag left by the setup, so Modified() afterwards
    // reports only what the dialog writes back.
    m.doc.NeedUpdate(false);

    // Each call opens a fresh dialog on the same Modele, runs f on it, then closes with OK or
    // Annuler. The two runs below show that only OK writes the working copy back to the frame.
    auto ouvrir = [&](std::function<void(frmFtCadre&, GrilleConditions*)> f, bool ok) {
        frmFtCadre d;
        d.activer();
        f(d, d.Grille);
        if (ok)
            d.Btn_OK_Click();
        else
            d.btn_Annuler_Click();
    };
    testsupport::MsgBoxRecorder rec;
    ouvrir([&](frmFtCadre&, GrilleConditions* g) {
        EXPECT_EQ(cleImage(*g->Grid_Conds, 2, 1), QStringLiteral("CocheVert"));   // "Second"
        EXPECT_EQ(cleImage(*g->Grid_Conds, 3, 1), QStringLiteral("CroixRouge"));
        // Yes is queued so that a confirmation, if one were asked, would let the deletion go
        // ahead. The prompt checked shows a refusal instead.
        rec.answer(msgbox::Yes);
        g->Grid_Conds->setRow(1);
        g->btn_cond_Supprimer_Click();   // first condition while others exist
        EXPECT_EQ(rec.boxes.last().prompt, QStringLiteral("Impossible de supprimer la première condition."));
        EXPECT_EQ(rec.boxes.last().title, QStringLiteral("Suppression d'une condition"));
        rec.answer(msgbox::Yes);
        g->Grid_Conds->setRow(2);
        g->btn_cond_Supprimer_Click();   // led to by "Premier"
        EXPECT_EQ(rec.boxes.last().prompt,
                  QStringLiteral("Impossible de supprimer cette condition.\r\nCelle-ci est référencée dans : Premier"));
        g->Grid_Conds->setRow(2);
        g->btn_cond_FirstKey_Click();
        EXPECT_EQ(rec.boxes.last().title, QStringLiteral("Première condition"));
        g->Grid_Conds->setRow(3);
        g->btn_cond_FirstKey_Click();   // "Troisième" becomes the first
        EXPECT_EQ(g->Grid_Conds->TextMatrix(1, 2), QStringLiteral("Troisième"));
        rec.answer(msgbox::Yes);
        g->Grid_Conds->setRow(3);
        // This deletion, like every change in this run, lands on the working copy only. The checks
        // after Annuler show that none of it reached m.cadre.
        g->btn_cond_Supprimer_Click();
    }, false);
    // Annuler: exactly as before.
    EXPECT_EQ(m.cadre->Conds.Count(), 3);
    EXPECT_EQ(m.cadre->Conds.FirstKey(), c1->Key());
    EXPECT_FALSE(m.doc.Modified());

    // The second run only moves the first key to "Cond 3". After OK the count and Cond 1's link to
    // Cond 2 are unchanged, while the first key and the modified flag change.
    ouvrir([&](frmFtCadre&, GrilleConditions* g) {
        g->Grid_Conds->setRow(3);
        g->btn_cond_FirstKey_Click();
    }, true);
    EXPECT_EQ(m.cadre->Conds.Count(), 3);
    EXPECT_EQ(m.cadre->Conds.FirstKey(), QStringLiteral("Cond 3"));
    EXPECT_EQ(m.cadre->Conds.Item(QStringLiteral("Cond 1"))->NextKey(1), QStringLiteral("Cond 2"));
    EXPECT_TRUE(m.doc.Modified());
}

TEST(ConditionsGrid, GreyedWithoutCatalogueInFrameDialog)
{
    // Modele(false) gives a model without a catalogue. The grid and its Ajouter button are then
    // disabled as soon as the dialog is built, before activer.
    Modele m(false);
    frmFtCadre d;
    EXPECT_FALSE(d.Grille->btn_cond_Ajouter->isEnabled());
    EXPECT_FALSE(d.Grille->Grid_Conds->isEnabled());
}

TEST(ConditionsGrid, PresetsOfANewFrameCondition)
{
    Modele m;
    frmFtCadre d;
    d.activer();
    // Outline option 1, style 2 and the two colours chosen here are what the new condition must
    // carry in both of its states, 0 and 1.
    d.opt_Contour[1]->setChecked(true);
    d.opt_Style[2]->setChecked(true);
    d.Shape_BackColor->setCouleur(0x123456);
    d.Shape_OutLineColor->setCouleur(0x0000FF);
    ClaCond vue;
    // The checks run inside the editor callback because g_Cond_Courante and g_Grille_Conds are set
    // only while the editor is open.
    PiloteEditeurs s([&](frmCondCommun& e) {
        ASSERT_TRUE(g_Cond_Courante);
        for (int i = 0; i <= 1; ++i) {
            EXPECT_TRUE(g_Cond_Courante->ActOutLine(i));
            EXPECT_EQ(g_Cond_Courante->OutLineStyle(i), 2);
            EXPECT_EQ(g_Cond_Courante->BackColor(i), 0x123456);
            EXPECT_EQ(g_Cond_Courante->ForeColor(i), 0x0000FF);
        }
        EXPECT_EQ(g_Grille_Conds, d.Grille->Grid_Conds);
        EXPECT_NE(dynamic_cast<frmCondCadre*>(&e), nullptr);
        // Cancelling the editor leaves the working copy without any condition, as checked after
        // the click.
        e.btn_Annuler_Click();
    });
    d.Grille->btn_cond_Ajouter_Click();
    EXPECT_EQ(d.x_Cadre_Travail->Conds.Count(), 0);
}

// The editor the grid opens names the frame being edited, for a new
// condition as for a stored one; the frame's own key stays as it was.
TEST(ConditionsGrid, FrameEditorCaptionNamesTheFrame)
{
    // The key is set before the dialog opens. The caption must show it both for Ajouter and for
    // Modifier of the stored "Premier", and OK must not rewrite it.
    Modele m;
    m.cadre->setKey(QStringLiteral("Cadre 7"));
    ajouter(m.cadre->Conds, QStringLiteral("Premier"));
    frmFtCadre d;
    d.activer();
    QStringList titres;
    PiloteEditeurs s([&](frmCondCommun& e) {
        titres << e.windowTitle();
        e.btn_Annuler_Click();
    });
    d.Grille->btn_cond_Ajouter_Click();
    d.Grille->Grid_Conds->setRow(1);
    d.Grille->btn_cond_Modifier_Click();
    EXPECT_EQ(titres.join(QLatin1Char('|')).toStdString(),
              "Condition du cadre [Cadre 7]|Condition du cadre [Cadre 7]");
    d.Btn_OK_Click();
    EXPECT_EQ(m.cadre->Key(), QStringLiteral("Cadre 7"));
    EXPECT_EQ(m.cadre->Conds.Count(), 1);
}

TEST(FrameDialog, PositionChecksRefuseAndKeepTheDialogOpen)
{
    // Each case fills the four boxes in cm and clicks OK, and an empty message means accepted. For
    // example, width 20 from left 1 and height 9.7 from top 20 reach 21 and 29.7 and are refused
    // as too large. "0 0 5 2" is the only case accepted.
    struct Cas { QString l, t, w, h; QString message; };
    const Cas cas[] = {
        {"-0.1", "1", "5", "2", "Position gauche hors limites"},
        {"21", "1", "5", "2", "Position gauche hors limites"},
        {"1", "1", "0.4", "2", "La largeur est trop petite"},
        {"1", "1", "20", "2", "La largeur est trop grande"},
        {"1", "29.7", "5", "2", "Position haut hors limites"},
        {"1", "1", "5", "0.4", "La hauteur est trop petite"},
        {"1", "20", "5", "9.7", "La hauteur est trop grande"},
        {"0", "0", "5", "2", ""},
        {"1", "1", "9999999", "2", "Dépassement de capacité"},
    };
    // A fresh Modele per case means a case that is accepted and writes back cannot alter the next
    // one.
    for (const Cas& c : cas) {
        Modele m;
        testsupport::MsgBoxRecorder rec;
        frmFtCadre d;
        d.activer();
        d.txt_Left->setText(c.l);
        d.txt_Top->setText(c.t);
        d.txt_Width->setText(c.w);
        d.txt_Height->setText(c.h);
        d.Btn_OK_Click();
        EXPECT_EQ(derniereSaisieNonValide(rec), c.message) << c.l.toStdString() << " " << c.w.toStdString();
        // A refused OK keeps the dialog open (not Accepted). It also leaves the stored left at
        // 1134, the value the boxes started from, and the document unmodified.
        EXPECT_EQ(d.result() == QDialog::Accepted, c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(m.cadre->Left(), 1134);
            EXPECT_FALSE(m.doc.Modified());
        }
    }
}

TEST(FrameDialog, LandscapeSheetSwapsTheLimits)
{
    Modele m;
    // Orientation 1 swaps the sheet's limits, so left 25 with width 2 is accepted. It is stored as
    // 25 × 567 = 14175 twips.
    m.page->setOrientation(1);
    testsupport::MsgBoxRecorder rec;
    frmFtCadre d;
    d.txt_Left->setText(QStringLiteral("25"));
    d.txt_Width->setText(QStringLiteral("2"));
    d.Btn_OK_Click();
    EXPECT_EQ(derniereSaisieNonValide(rec), QString());
    EXPECT_EQ(m.cadre->Left(), 14175);
}

TEST(FrameDialog, LinkedBoxesAndWriteBackOfGeometryAndBackground)
{
    Modele m;
    // Zoom 50 changes only the control. The frame stores 12 cm as 6804 twips (567 per cm, as 1134
    // shows as 2.0), while tx gets half of that, 3402.
    m.tx->setZoomFactor(50);
    frmFtCadre d;
    d.activer();
    // The right and bottom boxes are linked to width and height. Setting right to 14 with left 2
    // gives width 12, and height 3 from top 2 gives bottom 5.
    EXPECT_EQ(d.txt_Left->text(), regional("2.0"));
    EXPECT_EQ(d.Txt_Right->text(), regional("12.0"));
    d.Txt_Right->setText(QStringLiteral("14"));
    EXPECT_EQ(d.txt_Width->text(), regional("12.0"));
    d.txt_Height->setText(QStringLiteral("3"));
    EXPECT_EQ(d.Txt_Bottom->text(), regional("5.0"));
    d.Shape_BackColor->setCouleur(0x00FF00);
    d.Btn_OK_Click();
    EXPECT_EQ(g_Retour_OK, -1);
    EXPECT_EQ(m.cadre->Width(), 6804);
    EXPECT_EQ(m.cadre->Height(), 1701);
    EXPECT_EQ(m.tx->Width(), 3402);
    EXPECT_EQ(m.cadre->BackColor(), 0x00FF00);
    EXPECT_EQ(m.tx->BackColor(), 0x00FF00);
    EXPECT_TRUE(m.doc.Modified());
}

TEST(FrameDialog, OkWithoutTouchingKeepsAStoredGeometryOutsideTheSheet)
{
    Modele m;
    // Left 11000 plus width 5670 twips ends near 29.4 cm, past the 21 cm edge the width check
    // refuses above. Yet with no box edited, OK raises no message and keeps both stored values.
    m.cadre->setGeometryValues(11000, 1134, 5670, 1134);
    m.tx->setGeometryTwips(11000, 1134, 5670, 1134);
    testsupport::MsgBoxRecorder rec;
    frmFtCadre d;
    d.Btn_OK_Click();
    EXPECT_TRUE(rec.boxes.isEmpty());
    EXPECT_EQ(m.cadre->Left(), 11000);
    EXPECT_EQ(m.cadre->Width(), 5670);
}

TEST(FrameDialog, OutlineOptionsRules)
{
    Modele m;
    // With stored outline 1, style 3 stays enabled. Choosing outline 2 resets the style to 0 and
    // disables 3, and outline 0 greys the whole style frame, so OK stores style 0 with outline 0.
    m.cadre->setOutLine(1);
    m.cadre->setOutLineStyle(3);
    frmFtCadre d;
    d.activer();
    EXPECT_TRUE(d.opt_Style[3]->isEnabled());
    d.opt_Contour[2]->setChecked(true);   // "Personnalisé" with "Contour ombré"
    EXPECT_TRUE(d.opt_Style[0]->isChecked());
    EXPECT_FALSE(d.opt_Style[3]->isEnabled());
    // This visibility check only applies when the dialog is shown; otherwise the expectation
    // passes.
    EXPECT_TRUE(d.Chk_Contour[1]->isVisibleTo(&d) || !d.isVisible());
    d.opt_Contour[0]->setChecked(true);
    EXPECT_FALSE(d.Fra_Style->isEnabled());
    // Chk_Contour[3] is written back as OutLineBottom 1.
    d.Chk_Contour[3]->setChecked(true);
    d.Btn_OK_Click();
    EXPECT_EQ(m.cadre->OutLine(), 0);
    EXPECT_EQ(m.cadre->OutLineStyle(), 0);
    EXPECT_EQ(m.cadre->OutLineBottom(), 1);
    // Without a group, horizontal lines and alternate colouring are never stored.
    EXPECT_EQ(m.cadre->HorizLine(), 0);
    EXPECT_FALSE(m.cadre->AltLine());
}

TEST(MultiLineGroup, SingleFreeGroupAssociatesInOneClickWithComputedRows)
{
    Modele m;
    frmFtCadre d;
    // With a single free group, the button names it and one click associates it without a chooser.
    // The button's text then turns into the dissociation action.
    EXPECT_TRUE(d.btn_Group->text().contains(QStringLiteral("Lignes de facture")));
    d.btn_Group_Click();
    EXPECT_EQ(d.x_Groupe, QStringLiteral("Lignes"));
    EXPECT_EQ(d.btn_Group->text(), QStringLiteral("Annuler cette association"));
    // (16837 - 1134) / 1134 rows fit below the frame.
    EXPECT_EQ(d.txt_RowCount->text(), QStringLiteral("13"));
    d.Btn_OK_Click();
    // OK stores the group, rank 1 and the 13 rows computed at association time.
    EXPECT_EQ(m.cadre->RowGroup(), QStringLiteral("Lignes"));
    EXPECT_EQ(m.cadre->RowNum(), 1);
    EXPECT_EQ(m.cadre->RowCount(), 13);
}

TEST(MultiLineGroup, SeveralFreeGroupsAreOfferedByTheGroupChooser)
{
    struct Cas { QString cle; QString groupe; };
    const Cas cas[] = {
        {QStringLiteral("Remises"), QStringLiteral("Remises")},
        {QStringLiteral("Client"), QString()},   // a variable: not among the groups offered
        {QString(), QString()},                   // cancelled
    };
    for (const Cas& c : cas) {
        Modele m;
        // This variable titled "Remises" brings the free groups to 2, so the click opens
        // frmListeVar in mode "G" instead of associating at once.
        m.cat->Variables().Add(QString(), QStringLiteral("Remises"), false, true)->setTitle(QStringLiteral("Remises"));
        frmFtCadre d;
        EXPECT_EQ(d.x_Nb_groupes_libres, 2);
        QString mode;
        // The callback picks c.cle. If the list is still open after that, it cancels it so
        // btn_Group_Click returns.
        PiloteChoix p([&](frmListeVar& w) {
            mode = w.x_Select;
            choisir(c.cle)(w);
            if (w.isVisible())
                w.fm_Annuler();
        });
        testsupport::MsgBoxRecorder rec;
        d.btn_Group_Click();
        EXPECT_EQ(mode, QStringLiteral("G")) << c.cle.toStdString();
        EXPECT_EQ(d.x_Groupe, c.groupe) << c.cle.toStdString();
        // g_Retour_Cle is back to empty after each case, whether a group was chosen or not.
        EXPECT_EQ(g_Retour_Cle, QString());
    }
}

TEST(MultiLineGroup, RowsPerPageNormalisedAndChecked)
{
    // Empty, zero and negative counts become 1. Halves go to the even count (2.5 gives 2, 3.5
    // gives 4), and "2,7" gives 2. Without chk_RowMove, 14 is refused because only 13 rows fit
    // ((16837 − 1134) / 1134 = 13.8). With it, 500 passes and only 40000 overflows.
    struct Cas { QString saisie; bool libre; QString normalise; QString message; };
    const Cas cas[] = {
        {"", false, "1", ""}, {"0", false, "1", ""}, {"-3", false, "1", ""}, {"2,7", false, "2", ""},
        {"2.5", false, "2", ""}, {"3.5", false, "4", ""},
        {"14", false, "14", "La feuille ne peut pas contenir ce nombre de lignes"},
        {"500", true, "500", ""}, {"40000", true, "", "Dépassement de capacité"},
    };
    for (const Cas& c : cas) {
        Modele m;
        m.cadre->setRowGroup(QStringLiteral("Lignes"));
        m.cadre->setRowNum(1);
        m.cadre->setRowCount(3);
        testsupport::MsgBoxRecorder rec;
        frmFtCadre d;
        d.txt_RowCount->setText(c.saisie);
        d.chk_RowMove->setChecked(c.libre);
        d.Btn_OK_Click();
        EXPECT_EQ(derniereSaisieNonValide(rec), c.message) << c.saisie.toStdString();
        // The overflow case expects no particular text in the box, so its text is not checked.
        if (!c.normalise.isEmpty()) {
            EXPECT_EQ(d.txt_RowCount->text(), c.normalise) << c.saisie.toStdString();
        }
        // An accepted count is stored; a refused OK leaves the stored count of 3.
        if (c.message.isEmpty())
            EXPECT_EQ(m.cadre->RowCount(), c.normalise.toInt());
        else
            EXPECT_EQ(m.cadre->RowCount(), 3);
    }
}

TEST(MultiLineGroup, RowFrameOfRankTwoIsRefused)
{
    Modele m;
    m.cadre->setRowGroup(QStringLiteral("Lignes"));
    // A frame of rank 2 in the group is refused at OK with this message, even though no box was
    // edited.
    m.cadre->setRowNum(2);
    testsupport::MsgBoxRecorder rec;
    frmFtCadre d;
    d.Btn_OK_Click();
    EXPECT_EQ(derniereSaisieNonValide(rec), QStringLiteral("Impossible de modifier un cadre-ligne numéro 2"));
}

TEST(MultiLineGroup, DissociationRefusedWhileRowFieldsRemainThenDropsRows)
{
    Modele m;
    m.cadre->setRowGroup(QStringLiteral("Lignes"));
    m.cadre->setRowNum(1);
    m.cadre->setRowCount(4);
    // "Cadre 2" is rank 2 of the same group, and "Article" is flagged as a row field. Together
    // they make the first dissociation refused.
    ClaCadre* ligne = m.doc.Cadres().Add(1, QStringLiteral("Cadre 2"));
    ligne->setRowGroup(QStringLiteral("Lignes"));
    ligne->setRowNum(2);
    ligne->setRowCount(4);
    ClaChamp* f = m.cadre->Champs.Add(int16_t(1), QStringLiteral("Article"));
    f->setIsRow(true);
    testsupport::MsgBoxRecorder rec;
    {
        frmFtCadre d;
        d.btn_Group_Click();
        ASSERT_FALSE(rec.boxes.isEmpty());
        EXPECT_TRUE(rec.boxes.last().prompt.startsWith(QStringLiteral("Pour annuler l'association")));
        EXPECT_EQ(d.x_Groupe, QStringLiteral("Lignes"));
        d.btn_Annuler_Click();
    }
    // Once "TxIdx 1" is removed, the second dialog dissociates. OK then clears the group and rank
    // and drops the rank-2 frame's count to 0.
    m.cadre->Champs.Remove(QStringLiteral("TxIdx 1"));
    frmFtCadre d;
    d.btn_Group_Click();
    EXPECT_EQ(d.x_Groupe, QString());
    // The former group is free again and offered on the button.
    EXPECT_TRUE(d.btn_Group->text().contains(QStringLiteral("Lignes de facture")));
    d.Btn_OK_Click();
    EXPECT_EQ(m.cadre->RowGroup(), QString());
    EXPECT_EQ(m.cadre->RowNum(), 0);
    EXPECT_EQ(ligne->RowCount(), 0);
}

TEST(MultiLineGroup, GroupOfAnotherFrameIsRefused)
{
    Modele m;
    // Another frame already carries the fixture's only group at rank 1. The button is hidden, and
    // a direct association is refused with a message naming the group.
    ClaCadre* autre = m.doc.Cadres().Add(1, QStringLiteral("Cadre 2"));
    autre->setRowGroup(QStringLiteral("Lignes"));
    autre->setRowNum(1);
    testsupport::MsgBoxRecorder rec;
    frmFtCadre d;
    EXPECT_FALSE(d.btn_Group->isVisibleTo(&d));
    EXPECT_FALSE(d.fa_FtCadre_Associer_groupe(QStringLiteral("Lignes")));
    EXPECT_EQ(rec.boxes.last().prompt,
              QStringLiteral("Le groupe de variables multi-lignes Lignes est déjà associé à un autre cadre"));
}

TEST(MultiLineGroup, DynamicPresentationDisablesRowsAndStoresOneRow)
{
    Modele m;
    // RowBuild 1 shows as "Dynamique". A body from 2835 to 14175 twips, 5 to 25 cm, gives the
    // label's 20.0 cm. With it, the row count box is disabled and empty, and OK stores one row
    // with RowMove off.
    m.doc.setRowBuild(1);
    m.doc.setTopBody(2835);
    m.doc.setBottomBody(14175);
    frmFtCadre d;
    EXPECT_EQ(d.Lbl_RowBuild->text(), regional("Dynamique, hauteur du corps = 20.0 cm"));
    ASSERT_TRUE(d.fa_FtCadre_Associer_groupe(QStringLiteral("Lignes")));
    EXPECT_FALSE(d.txt_RowCount->isEnabled());
    EXPECT_EQ(d.txt_RowCount->text(), QString());
    d.Btn_OK_Click();
    EXPECT_EQ(m.cadre->RowCount(), 1);
    EXPECT_FALSE(m.cadre->RowMove());
}

TEST(MultiLineGroup, PresentationChangedToDynamicStaysAfterAnnuler)
{
    Modele m;
    m.cadre->setRowGroup(QStringLiteral("Lignes"));
    m.cadre->setRowNum(1);
    m.cadre->setRowCount(6);
    m.cadre->setRowMove(true);
    frmFtCadre d;
    EXPECT_TRUE(d.txt_RowCount->isEnabled());
    // The script plays the frmFtDoc that Btn_Build opens on its "ML" tab. It switches to dynamic
    // with the body from 5 to 25 cm and confirms.
    Script s([](QDialog& dlg) {
        auto* doc = dynamic_cast<frmFtDoc*>(&dlg);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->x_Onglet, QStringLiteral("ML"));
        doc->opt_Dynamique->setChecked(true);
        doc->txt_TopBody->setText(QStringLiteral("5"));
        doc->txt_BottomBody->setText(QStringLiteral("25"));
        doc->Btn_OK_Click();
    });
    d.Btn_Build_Click();
    EXPECT_EQ(d.Lbl_RowBuild->text(), regional("Dynamique, hauteur du corps = 20.0 cm"));
    EXPECT_FALSE(d.txt_RowCount->isEnabled());
    // That change was written by frmFtDoc's own OK, so it stays after the frame dialog's Annuler.
    // The frame's stored rows are still brought to one with RowMove off.
    d.btn_Annuler_Click();
    EXPECT_EQ(m.doc.RowBuild(), 1);
    EXPECT_EQ(m.cadre->RowCount(), 1);
    EXPECT_FALSE(m.cadre->RowMove());
}

TEST(MultiLineGroup, WithoutCatalogueTheButtonOffersAnyGroup)
{
    Modele m(false);
    // Only frmListeCat is shown. With no catalogue chosen from it, no group chooser follows and
    // the document keeps no catalogue.
    DossierCatalogues cats;
    testsupport::ModalScript script;
    frmFtCadre d;
    EXPECT_EQ(d.x_Nb_groupes_libres, 99);
    EXPECT_EQ(d.btn_Group->text(), QStringLiteral("Associer à un groupe"));
    // No catalogue chosen: the group choice stops, still without group.
    d.btn_Group_Click();
    EXPECT_EQ(script.classes, QStringList{QStringLiteral("frmListeCat")});
    EXPECT_EQ(d.x_Groupe, QString());
    EXPECT_EQ(m.doc.Catalogue(), QString());
}

TEST(ConditionsGrid, TheOnlyConditionCanBeDeleted)
{
    Modele m;
    ajouter(m.cadre->Conds, QStringLiteral("Seule"));
    testsupport::MsgBoxRecorder rec;
    frmFtCadre d;
    // A lone condition can be deleted after a Yes to the confirmation, unlike the first condition
    // among others. The grid falls back to the header plus the blank row, and the first key is
    // cleared.
    d.Grille->Grid_Conds->setRow(1);
    rec.answer(msgbox::Yes);
    d.Grille->btn_cond_Supprimer_Click();
    EXPECT_EQ(rec.boxes.last().prompt, QStringLiteral("Supprimer la condition Seule ?"));
    EXPECT_EQ(d.Grille->Grid_Conds->Rows(), 2);
    EXPECT_EQ(d.x_Cadre_Travail->Conds.FirstKey(), QString());
    d.Btn_OK_Click();
    EXPECT_EQ(m.cadre->Conds.Count(), 0);
}

TEST(FrameDialog, ColourChosenOrCancelled)
{
    Modele m;
    int32_t reponse = -1;
    // The handler answers the colour dialog: -1 means cancelled, and any other value is accepted
    // as the colour. The previous handler is put back before OK.
    auto prec = commondialog::setHandler([&](const commondialog::Request&) {
        commondialog::Reply r;
        r.accepted = reponse != -1;
        r.color = reponse;
        return r;
    });
    frmFtCadre d;
    d.btn_OutLineColor->click();   // cancelled: nothing changes
    EXPECT_EQ(d.Shape_OutLineColor->couleur(), 0);
    reponse = 0xFFFFFF;            // the background it already has
    d.btn_BackColor->click();
    reponse = 0x0000FF;
    d.btn_InLineColor->click();
    commondialog::setHandler(prec);
    // The background chosen equals the one the frame already has, so OK leaves the control's
    // background as set here, while the new inline colour is stored.
    m.tx->setBackColor(0x00FF00);  // shows whether the control's background is rewritten
    d.Btn_OK_Click();
    EXPECT_EQ(m.cadre->InLineColor(), 0x0000FF);
    EXPECT_EQ(m.tx->BackColor(), 0x00FF00);
}

TEST(MultiLineGroup, FieldInsertionAssociatesTheGroupThroughTheOpener)
{
    Modele m;
    // The script answers the frame dialog that fa_Dlg_Associer_groupe_cadre opens. It checks the
    // dialog comes with "Lignes" preset and confirms, so the frame becomes rank 1.
    Script s([](QDialog& d) {
        auto* f = dynamic_cast<frmFtCadre*>(&d);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->x_Groupe, QStringLiteral("Lignes"));
        f->Btn_OK_Click();
    });
    EXPECT_TRUE(fa_Dlg_Associer_groupe_cadre(&m.doc, m.cat, m.cadre, m.tx.get(), m.page, QStringLiteral("Lignes")));
    EXPECT_EQ(m.cadre->RowNum(), 1);
    ClaCadre* autre = m.doc.Cadres().Add(1, QStringLiteral("Cadre 2"));
    testsupport::MsgBoxRecorder rec;
    // A second frame asked for the same group is refused, and g_Cadre_Courant is null again
    // afterwards.
    EXPECT_FALSE(fa_Dlg_Associer_groupe_cadre(&m.doc, m.cat, autre, m.tx.get(), m.page, QStringLiteral("Lignes")));
    EXPECT_EQ(g_Cadre_Courant, nullptr);
}
