// The condition editors driven offscreen: the checks of OK with their
// messages, the next-condition lists, the loop test, each editor's actions
// written into the right set, and a chain edited the way the conditions grid
// does it, then evaluated.

#include "conditions/frmCondCadre.h"
#include "platform/MSHFlexGrid.h"
#include "services/ModComHFlexGrid.h"
#include "conditions/frmCondChamp.h"
#include "conditions/frmCondExemp.h"
#include "conditions/frmCondImage.h"
#include "conditions/frmListeVar.h"
#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "platform/CommonDialog.h"
#include "platform/richtext/TXTextControl.h"
#include "platform/MsgBox.h"
#include "platform/AppError.h"
#include "rules/ClaCat.h"
#include "rules/ClaCond.h"
#include "rules/ColConds.h"
#include "services/global.h"
#include "tests/common/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// CLIENT (A), MONTANT (N), PAYE (B), COPIE (copy, A); LIGNES (group) > ARTICLE.
std::unique_ptr<ClaCat> catalogue()
{
    // VENTES is a plain node and LIGNES a group node; COPIE is the only variable marked with
    // setIsExemp, which the copies editor test uses.
    auto cat = std::make_unique<ClaCat>();
    ColVariables& v = cat->Variables();
    // var returns the new entry so a caller can chain a further setter, as COPIE does.
    auto var = [&](const char* parent, const char* key, const char* title, const char* type) {
        ClaVariable* e = v.Add(QString::fromLatin1(parent), QString::fromLatin1(key), true, false);
        e->setTitle(QString::fromUtf8(title));
        e->setDataType(QString::fromLatin1(type));
        return e;
    };
    v.Add(QString(), QStringLiteral("VENTES"), false, false)->setTitle(QStringLiteral("Ventes"));
    var("VENTES", "CLIENT", "Client", "A");
    var("VENTES", "MONTANT", "Montant", "N");
    var("VENTES", "PAYE", "Payé", "B");
    var("VENTES", "COPIE", "Copie", "A")->setIsExemp(true);
    v.Add(QString(), QStringLiteral("LIGNES"), false, true)->setTitle(QStringLiteral("Lignes"));
    var("LIGNES", "ARTICLE", "Article", "A");
    return cat;
}

// Each test gets its own catalogue, document, field and grid, and the editors reach them only
// through the globals set in SetUp.
class CondEditeurs : public ::testing::Test
{
protected:
    // The globals point at members of this fixture, so they are valid only between SetUp and
    // TearDown.
    void SetUp() override
    {
        cat = catalogue();
        g_Cat = cat.get();
        g_Doc = &doc;
        // The grid starts with no conditions; the tests refill it with remplirGrille whenever the
        // working list changes, because the editors read the conditions shown there.
        grille = std::make_unique<MSHFlexGrid>();
        fc_Grille_Initialiser(*grille, 2, 0);
        g_Grille_Conds = grille.get();
        g_Champ_Courant = &champ;
        champ.setLabel(QStringLiteral("Client"));
        // 0 means no editor has accepted; an accepted OK sets -1, so resetting here keeps one
        // test's result from showing in the next.
        g_Retour_OK = 0;
    }
    void TearDown() override
    {
        // A pilot left installed could capture locals of a finished test, so it is cleared before
        // the chooser is unloaded.
        frmListeVar::setPilote({});
        frmListeVar::decharger();
        g_Cat = nullptr;
        g_Doc = nullptr;
        g_Grille_Conds = nullptr;
        g_Champ_Courant = nullptr;
        // Several tests point g_Cond_Courante at local conditions, so it is nulled here along with
        // the other globals.
        g_Cond_Courante = nullptr;
    }
    // The grid lists the working conditions: key in column 0, title in column 2.
    void remplirGrille(const ColConds& conds)
    {
        fc_Grille_Initialiser(*grille, 2, int16_t(conds.Count()));   // an empty grid keeps one empty row
        // Rows are written from 1 on, the key in column 0 and the title in column 2, one row per
        // condition in list order.
        int16_t r = 1;
        for (const auto& c : conds) {
            fc_Grille_Ecrire_cle(*grille, r, c->Key());
            fc_Grille_Ecrire_texte(*grille, r, 2, c->Title());
            ++r;
        }
    }
    // The chooser answers with this key (or nothing for "").
    static void choisirVariable(frmCondCommun& e, int i, const QString& key)
    {
        // The key is captured by value because the lambda runs during btn_Catalogue_Click, after
        // the caller's argument may be gone; an empty key answers with a cancel.
        frmListeVar::setPilote([key](frmListeVar& w) {
            if (key.isEmpty())
                return w.fm_Annuler();
            w.tvw_Arbo->setCurrentItem(w.noeud(key));
            w.fm_Choisir();
        });
        // i is the operand slot: 1 for the first variable and 2 for the second. The pilot is
        // cleared right after, so a later click without a pilot is not answered by this one.
        e.btn_Catalogue_Click(i);
        frmListeVar::setPilote({});
    }
    // Collects the combo's texts in order so a whole next-condition list can be compared at once.
    static QStringList items(QComboBox* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->itemText(i);
        return out;
    }

    std::unique_ptr<ClaCat> cat;
    ClaDoc doc;
    ClaChamp champ;
    std::unique_ptr<MSHFlexGrid> grille;
};

TEST_F(CondEditeurs, ChecksOfOkAndTheirMessages)
{
    // ope is an index into cbo_Ope; an empty message means OK must accept.
    struct Case {
        const char* name;
        const char* exp1;       // chosen first variable ("" none)
        bool variable2;         // "Variable" for the second operand
        const char* exp2;       // chosen second variable or constant
        int ope;
        QString message;        // "" accepted
    };
    const QList<Case> cases = {
        {"no first variable", "", false, "", 0, QStringLiteral("La première variable est obligatoire")},
        {"second variable missing", "CLIENT", true, "", 0, QStringLiteral("La seconde variable est absente")},
        {"boolean with <", "PAYE", false, "1", 2, QStringLiteral("L'opérateur ne peut être que '=' ou '<>'")},
        {"boolean constant 2", "PAYE", false, "2", 0, QStringLiteral("La valeur à droite de l'opérateur doit être de type booleen (0/1)")},
        {"boolean constant oui", "PAYE", false, " oui ", 1, {}},
        {"empty constant of A", "CLIENT", false, "", 0, {}},
        {"two numbers", "MONTANT", true, "MONTANT", 4, {}},
    };
    // A fresh list, condition and editor for each case keep one case's writes out of the next.
    for (const Case& c : cases) {
        ColConds conds;
        remplirGrille(conds);
        ClaCond cond;
        g_Cond_Courante = &cond;
        g_Retour_OK = 0;
        frmCondChamp e;
        e.x_Conds = &conds;
        e.fm_Activer();
        // *c.exp1 is false for "", so the "no first variable" case never opens the chooser.
        if (*c.exp1)
            choisirVariable(e, 1, QString::fromLatin1(c.exp1));
        // opt_Exp2_Click(1) selects a variable as the second operand and 0 selects a free constant
        // typed in txt_Exp2Libre.
        e.opt_Exp2_Click(c.variable2 ? 1 : 0);
        if (c.variable2 && *c.exp2)
            choisirVariable(e, 2, QString::fromLatin1(c.exp2));
        else if (!c.variable2)
            e.txt_Exp2Libre->setText(QString::fromLatin1(c.exp2));
        e.cbo_Ope->setCurrentIndex(c.ope);
        // The recorder collects message boxes instead of showing them, so each check can read the
        // prompt, title and style.
        testsupport::MsgBoxRecorder rec;
        e.btn_OK_Click();
        // With an empty grid OK fills the title as "Condition 1" even when the check refuses; the
        // loop test below gets "Condition 4" with three conditions.
        EXPECT_EQ(e.txt_Title->text(), QStringLiteral("Condition 1")) << c.name;
        // Accepted cases include " oui " with operator 1 for the boolean PAYE and an empty
        // constant for the text CLIENT.
        if (c.message.isEmpty()) {
            EXPECT_EQ(g_Retour_OK, -1) << c.name;
            EXPECT_TRUE(rec.boxes.isEmpty()) << c.name;
            EXPECT_EQ(cond.Exp1(), QString::fromLatin1(c.exp1)) << c.name;
            EXPECT_EQ(cond.Title(), QStringLiteral("Condition 1"));
            EXPECT_EQ(cond.TypeExp2(), c.variable2 ? 1 : 0);
            EXPECT_EQ(cond.Ope(), c.ope);
        } else {
            EXPECT_EQ(g_Retour_OK, 0) << c.name;
            ASSERT_EQ(rec.boxes.size(), 1) << c.name;
            EXPECT_EQ(rec.boxes[0].prompt, c.message) << c.name;
            EXPECT_EQ(rec.boxes[0].title, QStringLiteral("Condition"));
            EXPECT_EQ(rec.boxes[0].style, msgbox::OKOnly | msgbox::Critical);
            EXPECT_EQ(cond.Title(), QString()) << "nothing written: " << c.name;
            EXPECT_EQ(cond.Exp1(), QString()) << c.name;
        }
    }
}

TEST_F(CondEditeurs, OperandsTheirTypesAndTheSecondKind)
{
    ColConds conds;
    remplirGrille(conds);
    ClaCond cond;
    g_Cond_Courante = &cond;
    frmCondChamp e;
    e.x_Conds = &conds;
    e.fm_Activer();
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Condition du champ [Client]"));
    // Seven operators are offered; index 6 is "ressemble à".
    EXPECT_EQ(e.cbo_Ope->count(), 7);
    EXPECT_EQ(e.cbo_Ope->itemText(6), QStringLiteral("ressemble à"));
    testsupport::MsgBoxRecorder rec;
    // The second before the first.
    e.opt_Exp2_Click(1);
    // Asking for the second variable first only shows a warning; no chooser is opened.
    e.btn_Catalogue_Click(2);
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(rec.boxes[0].prompt, QStringLiteral("La première variable doit etre choisie avant la seconde"));
    EXPECT_EQ(rec.boxes[0].title, QStringLiteral("Choix d'une variable"));
    // The chooser: mode "VC", the field's frame group, "?" then the first's type.
    ClaCadre cadre;
    cadre.setRowGroup(QStringLiteral("LIGNES"));
    ClaChamp dansLigne;
    dansLigne.SetCadreParent(&cadre);
    dansLigne.setLabel(QStringLiteral("Article"));
    g_Champ_Courant = &dansLigne;
    QString vu;
    frmListeVar::setPilote([&](frmListeVar& w) {
        vu = w.x_Select + QLatin1Char('/') + w.x_RowGroup + QLatin1Char('/') + w.x_DataType;
        w.tvw_Arbo->setCurrentItem(w.noeud(QStringLiteral("MONTANT")));
        w.fm_Choisir();
    });
    e.btn_Catalogue_Click(1);
    EXPECT_EQ(vu, QStringLiteral("VC/LIGNES/?"));
    EXPECT_EQ(e.Txt_Exp[1]->text(), QStringLiteral("Montant"));
    // The tooltip holds the chosen variable's parent title followed by "/".
    EXPECT_EQ(e.Txt_Exp[1]->toolTip(), QStringLiteral("Ventes/"));
    EXPECT_FALSE(e.chk_OptionOpe->isVisibleTo(&e));
    // The second chooser now receives "N", the data type of the first variable MONTANT.
    frmListeVar::setPilote([&](frmListeVar& w) {
        vu = w.x_DataType;
        w.tvw_Arbo->setCurrentItem(w.noeud(QStringLiteral("MONTANT")));
        w.fm_Choisir();
    });
    e.btn_Catalogue_Click(2);
    EXPECT_EQ(vu, QStringLiteral("N"));
    EXPECT_EQ(e.Exp()[1], QStringLiteral("MONTANT"));
    // A new first variable of the same type keeps the second; another type clears it.
    rec.boxes.clear();
    choisirVariable(e, 1, QStringLiteral("MONTANT"));
    EXPECT_TRUE(rec.boxes.isEmpty());
    EXPECT_EQ(e.Exp()[1], QStringLiteral("MONTANT"));
    // Switching the first variable from the numeric MONTANT to the text CLIENT warns, clears the
    // second variable, and makes chk_OptionOpe visible where it was hidden.
    choisirVariable(e, 1, QStringLiteral("CLIENT"));
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(rec.boxes[0].prompt, QStringLiteral("La 2ème variable (Montant)\r\nn'est plus du même type de donnée que la première.\r\nFaites un nouveau choix..."));
    EXPECT_EQ(rec.boxes[0].style, msgbox::OKOnly | msgbox::Exclamation);
    EXPECT_EQ(e.Exp()[1], QString());
    EXPECT_EQ(e.Txt_Exp[2]->text(), QString());
    EXPECT_TRUE(e.chk_OptionOpe->isVisibleTo(&e));
    // Nothing chosen changes nothing.
    choisirVariable(e, 1, QString());
    EXPECT_EQ(e.Exp()[0], QStringLiteral("CLIENT"));
    // Free text forgets the second variable; back to "Variable" empties the constant.
    choisirVariable(e, 2, QStringLiteral("CLIENT"));
    e.opt_Exp2_Click(0);
    EXPECT_EQ(e.Exp()[1], QString());
    EXPECT_FALSE(e.Txt_Exp[2]->isVisibleTo(&e));
    e.txt_Exp2Libre->setText(QStringLiteral("Dupont"));
    e.opt_Exp2_Click(1);
    EXPECT_EQ(e.txt_Exp2Libre->text(), QString());
    // Cancel writes nothing.
    e.btn_Annuler_Click();
    EXPECT_EQ(g_Retour_OK, 0);
    EXPECT_EQ(cond.Exp1(), QString());
}

// A's set 1 leads to B and B's set 0 leads to C; A is the first condition in the list.
TEST_F(CondEditeurs, NextConditionListsAndTheLoopTest)
{
    ColConds conds;
    ClaCond* a = conds.Add();
    a->setTitle(QStringLiteral("A"));
    a->setExp1(QStringLiteral("CLIENT"));
    ClaCond* b = conds.Add();
    b->setTitle(QStringLiteral("B"));
    b->setExp1(QStringLiteral("CLIENT"));
    ClaCond* c = conds.Add();
    c->setTitle(QStringLiteral("C"));
    c->setExp1(QStringLiteral("CLIENT"));
    a->setNextKey(1, b->Key());
    b->setNextKey(0, c->Key());
    remplirGrille(conds);
    const QString sans = QStringLiteral("(sans condition suivante)");
    auto ouvrir = [&](ClaCond* cond) {
        g_Cond_Courante = cond;
        auto e = std::make_unique<frmCondChamp>();
        e->x_Conds = &conds;
        e->fm_Activer();
        return e;
    };
    {
        auto e = ouvrir(a);
        // The first condition and the edited one never appear in the lists: A's lists hold B and
        // C, B's hold only C, and a new condition's hold B and C.
        EXPECT_EQ(items(e->cbo_NextKey[0]), (QStringList{sans, "B", "C"}));
        EXPECT_EQ(e->cbo_NextKey[1]->currentText(), QStringLiteral("B"));
        EXPECT_EQ(e->cbo_NextKey[0]->currentText(), sans);
    }
    {
        auto e = ouvrir(b);
        EXPECT_EQ(items(e->cbo_NextKey[1]), (QStringList{sans, "C"}));
        EXPECT_EQ(e->cbo_NextKey[0]->currentText(), QStringLiteral("C"));
    }
    {
        ClaCond nouvelle;
        auto e = ouvrir(&nouvelle);
        EXPECT_EQ(items(e->cbo_NextKey[1]), (QStringList{sans, "B", "C"})) << "only the first is left out";
        testsupport::MsgBoxRecorder rec;
        e->btn_OK_Click();
        // With three conditions in the grid, a new one is titled "Condition 4" on OK, even though
        // the missing first variable refuses it.
        EXPECT_EQ(e->txt_Title->text(), QStringLiteral("Condition 4"));
        ASSERT_EQ(rec.boxes.size(), 1);
        EXPECT_EQ(rec.boxes[0].prompt, QStringLiteral("La première variable est obligatoire"));
    }
    // C leading back to B closes a loop: refused, C untouched.
    {
        auto e = ouvrir(c);
        // Pointing C's set 1 at B closes the loop A, B, C, B, which is reached from the first
        // condition, so OK refuses and nothing is written to C.
        e->cbo_NextKey[1]->setCurrentIndex(e->cbo_NextKey[1]->findText(QStringLiteral("B")));
        e->txt_Title->setText(QStringLiteral("C modifiée"));
        testsupport::MsgBoxRecorder rec;
        e->btn_OK_Click();
        ASSERT_EQ(rec.boxes.size(), 1);
        EXPECT_EQ(rec.boxes[0].prompt, QStringLiteral("L'enchainement des conditions peut provoquer une boucle infinie"));
        EXPECT_EQ(c->NextKey(1), QString());
        EXPECT_EQ(c->Title(), QStringLiteral("C"));
        EXPECT_EQ(g_Retour_OK, 0);
        EXPECT_EQ(e->cbo_NextKey[1]->currentText(), QStringLiteral("B")) << "the list keeps the choice";
        e->btn_Annuler_Click();
        EXPECT_EQ(c->NextKey(1), QString());
    }
    // Two conditions leading to each other, out of the chain's reach: accepted.
    {
        // With B's link removed, the chain from A stops at B. The loop C to D to C is not
        // reachable from A, so OK accepts it.
        b->setNextKey(0, QString());
        ClaCond* d = conds.Add();
        d->setTitle(QStringLiteral("D"));
        d->setExp1(QStringLiteral("CLIENT"));
        d->setNextKey(0, c->Key());
        // D must be in the grid before the editor opens, because the next-condition lists come
        // from the grid.
        remplirGrille(conds);
        auto e = ouvrir(c);
        e->cbo_NextKey[0]->setCurrentIndex(e->cbo_NextKey[0]->findText(QStringLiteral("D")));
        e->btn_OK_Click();
        EXPECT_EQ(g_Retour_OK, -1);
        EXPECT_EQ(c->NextKey(0), d->Key());
    }
}

TEST_F(CondEditeurs, FieldActionsGoIntoTheirSet)
{
    ColConds conds;
    remplirGrille(conds);
    ClaCond cond;
    cond.setExp1(QStringLiteral("CLIENT"));
    cond.setTextBefore(1, QStringLiteral("Stocké"));
    cond.setActBefore(1, true);
    cond.setFontName(1, QStringLiteral("Arial"));
    cond.setFontSize(1, 10);
    cond.setFontBold(1, -1);
    cond.setFontUnderLine(1, -1);
    // Set 0's stored ForeColor 0x40000000 is checked below: the font dialog opens with colour 0.
    cond.setForeColor(0, 0x40000000);
    cond.setBackColor(0, 0x123456);
    g_Cond_Courante = &cond;
    frmCondChamp e;
    e.x_Conds = &conds;
    e.fm_Activer();
    EXPECT_EQ(e.txt_TextBefore[1]->text(), QStringLiteral("Stocké"));
    // Set 0's text box is disabled because set 0 has no before-text action ticked.
    EXPECT_FALSE(e.txt_TextBefore[0]->isEnabled());
    // Unticking and ticking again brings back the stored text.
    e.txt_TextBefore[1]->setText(QStringLiteral("Tapé"));
    e.chk_ActBefore[1]->setChecked(false);
    e.chk_ActBefore_Click(1);
    EXPECT_EQ(e.txt_TextBefore[1]->text(), QString());
    e.chk_ActBefore[1]->setChecked(true);
    e.chk_ActBefore_Click(1);
    EXPECT_EQ(e.txt_TextBefore[1]->text(), QStringLiteral("Stocké"));
    // Font of set 1: the stored one shown; the dialog's 10.5 becomes 10.
    e.chk_ActFont[1]->setChecked(true);
    e.chk_ActFont_Click(1);
    EXPECT_EQ(e.lbl_Font[1]->text(), QStringLiteral("Arial (10) gras souligné"));
    // setHandler returns the previous handler, which is restored afterwards so the stub does not
    // outlive this test.
    auto old = commondialog::setHandler([](const commondialog::Request& r) {
        EXPECT_EQ(r.kind, commondialog::Kind::Font);
        commondialog::Reply p;
        p.accepted = true;
        p.font = r.font;
        p.font.name = QStringLiteral("Courier New");
        p.font.size = 10.5;
        p.font.bold = false;
        p.font.italic = true;
        p.font.color = 0x0000FF;
        return p;
    });
    // The dialog answers 10.5 and the label shows 10; set 0 below turns 11.5 into 12. Both results
    // fit rounding halves to the even integer.
    e.btn_FontMod_Click(1);
    EXPECT_EQ(e.lbl_Font[1]->text(), QStringLiteral("Courier New (10) italique souligné"));
    // Set 0: a swatch of &H40000000 opens the dialog on black.
    int32_t depart = -2;
    commondialog::setHandler([&](const commondialog::Request& r) {
        depart = r.font.color;
        commondialog::Reply p;
        p.accepted = true;
        p.font = r.font;
        p.font.size = 11.5;
        return p;
    });
    e.chk_ActFont[0]->setChecked(true);
    e.chk_ActFont_Click(0);
    e.btn_FontMod_Click(0);
    EXPECT_EQ(depart, 0);
    // x_Police holds the editor's working font per set; 11.5 became 12 here.
    EXPECT_EQ(e.x_Police[0].taille, 12);
    commondialog::setHandler(std::move(old));
    // Fill colour of set 1 through the colour dialog; set 0 unticked keeps its colour.
    auto oldColour = commondialog::setHandler([](const commondialog::Request&) {
        commondialog::Reply r;
        r.accepted = true;
        r.color = 0x00FF00;
        return r;
    });
    // Set 0's fill colour is unticked, so this click opens nothing; BackColor(0) stays 0x123456
    // after OK.
    e.btn_ColorMod_Click(0);   // unticked: nothing
    e.chk_ActColor[1]->setChecked(true);
    e.chk_ActColor_Click(1);
    e.btn_ColorMod_Click(1);
    commondialog::setHandler(std::move(oldColour));
    e.chk_ActHide[0]->setChecked(true);
    e.chk_ActAfter[0]->setChecked(true);
    e.chk_ActAfter_Click(0);
    e.txt_TextAfter[0]->setText(QStringLiteral(" €"));
    // OK writes both sets. Set 1 keeps the stored "Stocké", the dialog's font (not bold, italic,
    // colour 0x0000FF) and green fill; set 0 is hidden with " €" after.
    e.btn_OK_Click();
    ASSERT_EQ(g_Retour_OK, -1);
    EXPECT_TRUE(cond.ActBefore(1));
    EXPECT_EQ(cond.TextBefore(1), QStringLiteral("Stocké"));
    EXPECT_TRUE(cond.ActFont(1));
    EXPECT_EQ(cond.FontName(1), QStringLiteral("Courier New"));
    EXPECT_EQ(cond.FontSize(1), 10);
    EXPECT_EQ(cond.FontBold(1), 0);
    EXPECT_NE(cond.FontItalic(1), 0);
    EXPECT_EQ(cond.ForeColor(1), 0x0000FF);
    EXPECT_TRUE(cond.ActColor(1));
    EXPECT_EQ(cond.BackColor(1), 0x00FF00);
    EXPECT_TRUE(cond.ActHide(0));
    EXPECT_TRUE(cond.ActAfter(0));
    EXPECT_EQ(cond.TextAfter(0), QStringLiteral(" €"));
    EXPECT_FALSE(cond.ActColor(0));
    EXPECT_EQ(cond.BackColor(0), 0x123456) << "an unticked fill colour stays as stored";
    EXPECT_EQ(cond.FontSize(0), 12);
    EXPECT_FALSE(cond.ActHide(1));
}

TEST_F(CondEditeurs, ImageActions)
{
    // Premier is first in the list, so the next-condition lists offer only Suite.
    ColConds conds;
    ClaCond* premier = conds.Add();
    premier->setTitle(QStringLiteral("Premier"));
    ClaCond* suite = conds.Add();
    suite->setTitle(QStringLiteral("Suite"));
    remplirGrille(conds);
    ClaCond cond;
    cond.setExp1(QStringLiteral("CLIENT"));
    cond.setNextKey(1, suite->Key());
    cond.setActAfter(1, true);
    cond.setTextAfter(1, QStringLiteral("/images/a.png"));
    // Set 0 stored as not printed but with a path change.
    cond.setActHide(0, true);
    cond.setActAfter(0, true);
    cond.setTextAfter(0, QStringLiteral("/images/b.png"));
    g_Cond_Courante = &cond;
    frmCondImage e;
    e.x_Conds = &conds;
    e.fm_Activer();
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Condition de l'image [Client]"));
    EXPECT_TRUE(e.Opt_Print[1]->isChecked());
    EXPECT_EQ(e.cbo_NextKey[1]->currentText(), QStringLiteral("Suite"));
    EXPECT_EQ(e.Txt_Path[1]->text(), QStringLiteral("/images/a.png"));
    EXPECT_TRUE(e.Opt_NoPrint[0]->isChecked());
    EXPECT_TRUE(e.chk_ActPath[0]->isChecked());
    EXPECT_EQ(e.Txt_Path[0]->text(), QStringLiteral("/images/b.png"));
    // Set 0 is stored as not printed, so its next-condition list is disabled while its path change
    // stays ticked and shown.
    EXPECT_FALSE(e.cbo_NextKey[0]->isEnabled());
    // Not printing set 1 drops the path shown and the next condition.
    e.Opt_NoPrint[1]->setChecked(true);
    e.fm_Activer_actions(1);
    EXPECT_FALSE(e.chk_ActPath[1]->isChecked());
    EXPECT_TRUE(e.chk_ActPath[1]->isEnabled());
    EXPECT_EQ(e.Txt_Path[1]->text(), QString());
    EXPECT_EQ(e.cbo_NextKey[1]->currentText(), QStringLiteral("(sans condition suivante)"));
    EXPECT_FALSE(e.Fra_nextkey[1]->isEnabled());
    // Re-ticking the path shows the path loaded before.
    e.chk_ActPath[1]->setChecked(true);
    e.chk_ActPath_Click(1);
    EXPECT_EQ(e.Txt_Path[1]->text(), QStringLiteral("/images/a.png"));
    e.chk_ActPath[1]->setChecked(false);
    e.chk_ActPath_Click(1);
    // A cancelled file dialog changes nothing and says nothing.
    {
        testsupport::MsgBoxRecorder rec;
        auto old = commondialog::setHandler([](const commondialog::Request& r) {
            EXPECT_EQ(r.title, QStringLiteral("Définir le chemin de l'image"));
            // A default Reply is not accepted, which the editor treats as a cancel.
            return commondialog::Reply{};
        });
        e.Btn_Path_Click(0);
        commondialog::setHandler(std::move(old));
        EXPECT_TRUE(rec.boxes.isEmpty());
        EXPECT_EQ(e.Txt_Path[0]->text(), QStringLiteral("/images/b.png"));
    }
    // Set 1, now not printed, is saved hidden with its path and next condition cleared; set 0 is
    // saved as it was loaded.
    e.btn_OK_Click();
    ASSERT_EQ(g_Retour_OK, -1);
    EXPECT_TRUE(cond.ActHide(1));
    EXPECT_FALSE(cond.ActAfter(1));
    EXPECT_EQ(cond.TextAfter(1), QString());
    EXPECT_EQ(cond.NextKey(1), QString());
    EXPECT_TRUE(cond.ActHide(0));
    EXPECT_TRUE(cond.ActAfter(0));
    EXPECT_EQ(cond.TextAfter(0), QStringLiteral("/images/b.png"));
}

// The other image's file dialog: the frame control's image filters, the
// document's folder; a cancel reported as error 32755 says nothing, any other
// error shows its description.
TEST_F(CondEditeurs, ImagePathDialogFiltersAndErrors)
{
    // The dialog's filter is read from the active text control, so tx must stay alive while
    // g_TX_Actif points to it.
    TXTextControl tx(1);
    g_TX_Actif = &tx;
    // The dialog's folder is expected to equal this full file path as it stands.
    doc.FilePath = QStringLiteral("/modeles/Facture.dbn");
    ColConds conds;
    remplirGrille(conds);
    ClaCond cond;
    cond.setActAfter(1, true);
    g_Cond_Courante = &cond;
    frmCondImage e;
    e.x_Conds = &conds;
    e.fm_Activer();
    struct Cas { int erreur; QString boite; };
    // Success comes first, so the path it sets must survive the cancel and the error; the final
    // check reads it.
    const Cas cas[] = {
        {0, QString()},
        {apperr::DialogCancelled, QString()},
        {apperr::FileNotFound, QStringLiteral("Impossible de définir le chemin \r\nError Fichier introuvable")},
    };
    for (const Cas& c : cas) {
        testsupport::MsgBoxRecorder rec;
        commondialog::Request vue;
        auto old = commondialog::setHandler([&](const commondialog::Request& r) {
            vue = r;
            if (c.erreur == apperr::DialogCancelled)
                throw AppError(c.erreur, QStringLiteral("Annulé"));
            if (c.erreur != 0)
                throw AppError(c.erreur, QStringLiteral("Fichier introuvable"));
            commondialog::Reply p;
            p.accepted = true;
            p.path = QStringLiteral("/images/logo.png");
            return p;
        });
        e.Btn_Path_Click(1);
        commondialog::setHandler(std::move(old));
        EXPECT_EQ(vue.kind, commondialog::Kind::Open);
        EXPECT_EQ(vue.filter.toStdString(), tx.ImageFilters().toStdString());
        EXPECT_EQ(vue.filterIndex, 1);
        EXPECT_EQ(vue.folder, doc.FilePath);
        EXPECT_EQ(vue.fileName, QString());
        if (c.boite.isEmpty()) {
            EXPECT_TRUE(rec.boxes.isEmpty()) << c.erreur;
        } else {
            ASSERT_EQ(rec.boxes.size(), 1);
            // The prompt joins "Impossible de définir le chemin ", a CR-LF line break, "Error "
            // and the error's description.
            EXPECT_EQ(rec.boxes[0].prompt.toStdString(), c.boite.toStdString());
            EXPECT_EQ(rec.boxes[0].style, msgbox::OKOnly);
        }
    }
    EXPECT_EQ(e.Txt_Path[1]->text(), QStringLiteral("/images/logo.png"));
    // tx is local, so the global is cleared before it is destroyed.
    g_TX_Actif = nullptr;
}

TEST_F(CondEditeurs, FrameActionsPlainAndRowFrames)
{
    ClaCadre cadre;
    cadre.setKey(QStringLiteral("Cadre 3"));
    // A frame editor reads its conditions from the frame's own Conds through x_Cadre, not through
    // x_Conds.
    ClaCond* suite = cadre.Conds.Add();
    suite->setTitle(QStringLiteral("Suite"));
    remplirGrille(cadre.Conds);
    doc.setUnits(0);
    ClaCond cond;
    cond.setExp1(QStringLiteral("MONTANT"));
    cond.setDataType(QStringLiteral("N"));
    cond.setActOutLine(1, true);
    cond.setOutLineStyle(1, 1);
    cond.setBackColor(1, 0xFFFFFF);
    cond.setForeColor(1, 0x000080);
    // With units 0, the stored 1000 shows as "1.8" (or "1,8" with a comma locale); saving converts
    // the shown 1.8 back, giving 1021 rather than 1000.
    cond.setPositionX(1, 1000);
    cond.setPositionY(1, 0);
    cond.setActHide(0, true);
    cond.setNextKey(0, suite->Key());
    cond.setActColor(0, true);
    g_Cond_Courante = &cond;
    {
        frmCondCadre e;
        e.x_Cadre = &cadre;
        e.fm_Activer();
        EXPECT_EQ(e.windowTitle(), QStringLiteral("Condition du cadre [Cadre 3]"));
        EXPECT_FALSE(e.chk_OptionOpe->isVisibleTo(&e));
        EXPECT_TRUE(e.chk_ActOutLine[1]->isChecked());
        EXPECT_FALSE(e.chk_ActStyle[1]->isChecked());
        EXPECT_TRUE(e.opt_Style[1][1]->isChecked());
        // The outline is ticked but its style is not, so the stored style 1 is shown selected with
        // its radios disabled.
        EXPECT_FALSE(e.opt_Style[1][1]->isEnabled());
        const QString x = e.txt_PositionX[1]->text();
        EXPECT_TRUE(x == QStringLiteral("1.8") || x == QStringLiteral("1,8")) << qPrintable(x);
        // Set 0 not printed: its next condition is not shown, its boxes are disabled.
        EXPECT_EQ(e.cbo_NextKey[0]->currentText(), QStringLiteral("(sans condition suivante)"));
        EXPECT_FALSE(e.chk_ActColor[0]->isEnabled());
        EXPECT_TRUE(e.chk_ActColor[0]->isChecked());
        // Unticking the outline unticks the style.
        e.chk_ActStyle[1]->setChecked(true);
        e.chk_ActStyle_Click(1);
        EXPECT_TRUE(e.opt_Style[1][1]->isEnabled());
        // Unticking the outline unticks the style, and re-ticking the outline does not bring the
        // style back, so ActStyle(1) is saved false.
        e.chk_ActOutLine[1]->setChecked(false);
        e.chk_ActOutLine_Click(1);
        EXPECT_FALSE(e.chk_ActStyle[1]->isChecked());
        e.chk_ActOutLine[1]->setChecked(true);
        e.chk_ActOutLine_Click(1);
        e.btn_OK_Click();
        ASSERT_EQ(g_Retour_OK, -1);
        // After OK the editor no longer holds the frame.
        EXPECT_EQ(e.x_Cadre, nullptr);
    }
    EXPECT_TRUE(cond.ActOutLine(1));
    EXPECT_FALSE(cond.ActStyle(1));
    EXPECT_EQ(cond.OutLineStyle(1), 1);
    EXPECT_EQ(cond.PositionX(1), 1021) << "the shown value, even with the position unticked";
    EXPECT_FALSE(cond.ActPosition(1));
    EXPECT_TRUE(cond.ActHide(0));
    EXPECT_FALSE(cond.ActColor(0));
    EXPECT_EQ(cond.NextKey(0), QString());

    // A row frame: always printed with its outline; fill colour and position only.
    g_Retour_OK = 0;
    ClaCond ligne;
    ligne.setExp1(QStringLiteral("MONTANT"));
    ligne.setDataType(QStringLiteral("N"));
    ligne.setActHide(1, true);
    ligne.setOutLineStyle(1, 2);
    ligne.setActStyle(1, true);
    ligne.setBackColor(1, 0x00FFFF);
    ligne.setForeColor(1, 0x808080);
    g_Cond_Courante = &ligne;
    frmCondCadre e;
    e.x_Cadre = &cadre;
    e.x_RowNum = 1;
    e.x_RowGroup = QStringLiteral("LIGNES");
    e.fm_Activer();
    for (int i : {0, 1}) {
        EXPECT_TRUE(e.Opt_Print[size_t(i)]->isChecked()) << i;
        EXPECT_FALSE(e.Opt_NoPrint[size_t(i)]->isEnabled()) << i;
        EXPECT_TRUE(e.chk_ActOutLine[size_t(i)]->isChecked()) << i;
        EXPECT_FALSE(e.chk_ActOutLine[size_t(i)]->isEnabled()) << i;
        EXPECT_FALSE(e.chk_ActStyle[size_t(i)]->isEnabled()) << i;
        for (QRadioButton* o : e.opt_Style[size_t(i)])
            EXPECT_FALSE(o->isChecked()) << i;
    }
    e.chk_ActColor[1]->setChecked(true);
    e.chk_ActColor_Click(1);
    EXPECT_TRUE(e.btn_BackColor[1]->isEnabled());
    EXPECT_FALSE(e.btn_OutLineColor[1]->isEnabled());
    QString vu;
    frmListeVar::setPilote([&](frmListeVar& w) {
        vu = w.x_Select + QLatin1Char('/') + w.x_RowGroup;
        w.fm_Annuler();
    });
    // For a row frame, the chooser gets mode "VD" and the frame's row group.
    e.btn_Catalogue_Click(1);
    EXPECT_EQ(vu, QStringLiteral("VD/LIGNES"));
    e.btn_OK_Click();
    ASSERT_EQ(g_Retour_OK, -1);
    EXPECT_FALSE(ligne.ActHide(1));
    EXPECT_TRUE(ligne.ActOutLine(1));
    EXPECT_FALSE(ligne.ActStyle(1));
    EXPECT_EQ(ligne.OutLineStyle(1), 2);
    EXPECT_TRUE(ligne.ActColor(1));
    EXPECT_EQ(ligne.BackColor(1), 0x00FFFF);
    EXPECT_EQ(ligne.ForeColor(1), 0x808080);
}

TEST_F(CondEditeurs, CopyExtraCopies)
{
    ClaExemp ex;
    ex.setTitle(QStringLiteral("Client"));
    g_Exemp_Courant = &ex;
    ColConds conds;
    remplirGrille(conds);
    // Typed counts are truncated and kept from 1 to 100: "2.7" and "2,7" give 2, "250" gives 100,
    // and "0", "-4", "abc" or "" give 1.
    const QList<QPair<QString, double>> cases = {{"3", 3}, {"2.7", 2}, {"2,7", 2}, {"0", 1}, {"-4", 1},
                                                 {"250", 100}, {"abc", 1}, {"", 1}};
    for (const auto& c : cases) {
        ClaCond cond;
        cond.setExp1(QStringLiteral("COPIE"));
        g_Cond_Courante = &cond;
        g_Retour_OK = 0;
        frmCondExemp e;
        e.x_Conds = &conds;
        e.fm_Activer();
        EXPECT_EQ(e.windowTitle(), QStringLiteral("Condition de l'exemplaire [Client]"));
        EXPECT_TRUE(e.Opt_Print[1]->isChecked());
        // The quantity box is disabled until its tick is set, and ticking it shows "0".
        EXPECT_FALSE(e.txt_Quantity[1]->isEnabled());
        e.chk_ActQty[1]->setChecked(true);
        e.chk_ActQty_Click(1);
        EXPECT_EQ(e.txt_Quantity[1]->text(), QStringLiteral("0"));
        e.txt_Quantity[1]->setText(c.first);
        e.btn_OK_Click();
        ASSERT_EQ(g_Retour_OK, -1);
        EXPECT_TRUE(cond.ActQty(1));
        EXPECT_EQ(cond.Quantity(1), c.second) << qPrintable(c.first);
        EXPECT_EQ(cond.Quantity(0), 1) << "an empty box stores 1";
    }
    // A stored set of 5 copies with a next condition comes back after "not printed".
    ClaCond* suite = conds.Add();
    suite->setTitle(QStringLiteral("Suite"));
    conds.Add()->setTitle(QStringLiteral("Autre"));
    remplirGrille(conds);
    ClaCond cond;
    cond.setExp1(QStringLiteral("COPIE"));
    cond.setActQty(1, true);
    cond.setQuantity(1, 5);
    // Item(2) is the second condition added, "Autre", as the later check of the list's current
    // text shows.
    cond.setNextKey(1, conds.Item(2)->Key());
    g_Cond_Courante = &cond;
    frmCondExemp e;
    e.x_Conds = &conds;
    e.fm_Activer();
    // Not printed disables the count and the next condition; printing again brings back the ticked
    // count of 5.
    e.Opt_NoPrint[1]->setChecked(true);
    e.fm_Activer_actions(1);
    EXPECT_FALSE(e.chk_ActQty[1]->isEnabled());
    EXPECT_FALSE(e.cbo_NextKey[1]->isEnabled());
    e.Opt_Print[1]->setChecked(true);
    e.fm_Activer_actions(1);
    EXPECT_TRUE(e.chk_ActQty[1]->isChecked());
    EXPECT_EQ(e.txt_Quantity[1]->text(), QStringLiteral("5"));
    {
        // A count that a file holds with a fraction shows with the regional mark.
        ClaCond fraction;
        fraction.setActQty(1, true);
        fraction.setQuantity(1, 2.5);
        g_Cond_Courante = &fraction;
        frmCondExemp f;
        f.x_Conds = &conds;
        f.fm_Activer();
        // A stored 2.5 is shown whole, with the locale's decimal mark, while a typed 2.7 is
        // truncated on save.
        EXPECT_EQ(f.txt_Quantity[1]->text(), testsupport::regional("2.5"));
        // Set back so the global again names the condition e was opened on, before e's OK below.
        g_Cond_Courante = &cond;
    }
    EXPECT_EQ(e.cbo_NextKey[1]->currentText(), QStringLiteral("Autre"));
    e.Opt_NoPrint[1]->setChecked(true);
    e.fm_Activer_actions(1);
    // Not printed saves set 1 hidden, with no count action, no next condition and a quantity of 1.
    e.btn_OK_Click();
    EXPECT_TRUE(cond.ActHide(1));
    EXPECT_FALSE(cond.ActQty(1));
    EXPECT_EQ(cond.NextKey(1), QString());
    EXPECT_EQ(cond.Quantity(1), 1);
    // TearDown does not reset this global and ex is local, so it is cleared here.
    g_Exemp_Courant = nullptr;
}

// Two conditions added the way the conditions grid adds them (a new
// condition edited, then cloned into the working conditions), chained, then
// filled and walked as an edition does.
TEST_F(CondEditeurs, AChainEditedThroughTheGridIsWalkedByTheRules)
{
    ColConds conds;
    // Each call refills the grid, edits a new condition to acceptance, then clones it into conds;
    // the clone's pointer is returned and becomes the list's condition.
    auto ajouter = [&](const QString& titre, const QString& exp1, int ope, const QString& constante,
                       const std::function<void(frmCondChamp&)>& actions) {
        remplirGrille(conds);
        ClaCond nouvelle;
        g_Cond_Courante = &nouvelle;
        g_Retour_OK = 0;
        frmCondChamp e;
        e.x_Conds = &conds;
        e.fm_Activer();
        e.txt_Title->setText(titre);
        choisirVariable(e, 1, exp1);
        e.cbo_Ope->setCurrentIndex(ope);
        e.opt_Exp2_Click(0);
        e.txt_Exp2Libre->setText(constante);
        actions(e);
        e.btn_OK_Click();
        EXPECT_EQ(g_Retour_OK, -1);
        return conds.Clone(&nouvelle, QString());
    };
    ClaCond* c1 = ajouter(QStringLiteral("Gros montant"), QStringLiteral("MONTANT"), 4, QStringLiteral("1000"),
                          [](frmCondChamp& e) {
                              e.chk_ActBefore[1]->setChecked(true);
                              e.chk_ActBefore_Click(1);
                              e.txt_TextBefore[1]->setText(QStringLiteral("!"));
                          });
    ClaCond* c2 = ajouter(QStringLiteral("Client Dupont"), QStringLiteral("CLIENT"), 0, QStringLiteral("Dupont"),
                          [](frmCondChamp& e) { e.chk_ActHide[1]->setChecked(true); });
    ASSERT_TRUE(c1 && c2);
    // The first condition added becomes the chain's entry point.
    ASSERT_EQ(conds.FirstKey(), c1->Key());
    // Chain: when the amount is not big, go on with the client test.
    remplirGrille(conds);
    // The listed clone c1 is edited directly, so its set 0 now leads to c2.
    g_Cond_Courante = c1;
    {
        frmCondChamp e;
        e.x_Conds = &conds;
        e.fm_Activer();
        e.cbo_NextKey[0]->setCurrentIndex(e.cbo_NextKey[0]->findText(QStringLiteral("Client Dupont")));
        e.btn_OK_Click();
        ASSERT_EQ(g_Retour_OK, -1);
    }
    struct Case { const char* montant; const char* client; QStringList applied; };
    // Operator index 4 against 1000 picks set 1 for 1500 and set 0 for 200, so only 200 reaches
    // the client test.
    const QList<Case> cases = {
        {"1500", "Martin", {"Gros montant:1"}},
        {"200", "Martin", {"Gros montant:0", "Client Dupont:0"}},
        {"200", "Dupont", {"Gros montant:0", "Client Dupont:1"}},
    };
    for (const Case& c : cases) {
        // Each case clears the previous values, fills each variable by key, evaluates, then walks
        // from the first condition, calling back with each condition reached and its chosen set.
        conds.Clear();
        conds.Fill(QStringLiteral("MONTANT"), QString::fromLatin1(c.montant));
        conds.Fill(QStringLiteral("CLIENT"), QString::fromLatin1(c.client));
        conds.Evaluate();
        QStringList applied;
        bool cache = false;
        QString avant;
        conds.Walk([&](ClaCond& k, int set) {
            applied << k.Title() + QLatin1Char(':') + QString::number(set);
            if (k.ActHide(set))
                cache = true;
            if (k.ActBefore(set))
                avant = k.TextBefore(set);
        });
        EXPECT_EQ(applied, c.applied) << c.montant << " " << c.client;
        // The hide action is in c2's set 1, which is reached only when the amount leads on to c2
        // and the client is Dupont.
        EXPECT_EQ(cache, QString::fromLatin1(c.client) == QLatin1String("Dupont") && QString::fromLatin1(c.montant) == QLatin1String("200"));
        // The "!" before-text is in c1's set 1, which only 1500 selects.
        EXPECT_EQ(avant, QString::fromLatin1(c.montant) == QLatin1String("1500") ? QStringLiteral("!") : QString());
    }
}

} // namespace
