// Bringing a model in phase with its catalogue: removed variables, groups
// renamed or gone, fields that turn a frame into a row frame, conditions
// whose operands vanish, and the report written into the window.

#include "tests/shell/window/WindowSupport.h"

#include "document/ClaChamp.h"
#include "document/ClaExemp.h"
#include "document/ColExemps.h"
#include "editor/ModPressePapiers.h"
#include "platform/richtext/ProgramEditingGuard.h"
#include "rules/ClaCond.h"
#include "rules/ModCatalogue.h"

#include <QGraphicsView>
#include <QMenu>

using namespace wintest;

namespace {

// Every line of the phase report ends with CR LF, so each expected report below is built line by
// line with this constant.
const QString CRLF = QStringLiteral("\r\n");

// VENTES (folder) > CLIENT; LIGNES (group) > ARTICLE, QTE; AUTRES (group) > REF.
std::unique_ptr<ClaCat> catalogueVentes()
{
    auto cat = std::make_unique<ClaCat>();
    cat->setTitle(QStringLiteral("Ventes"));
    ColVariables& v = cat->Variables();
    // A code with an empty parent sits at the top. The third argument is true on each variable and
    // the fourth on each of the two row groups, which is why CLIENT, a variable, is refused as a
    // group name further down.
    v.Add(QString(), QStringLiteral("VENTES"), false, false)->setTitle(QStringLiteral("Ventes"));
    v.Add(QStringLiteral("VENTES"), QStringLiteral("CLIENT"), true, false)->setTitle(QStringLiteral("Client"));
    v.Add(QString(), QStringLiteral("LIGNES"), false, true)->setTitle(QStringLiteral("Lignes"));
    v.Add(QStringLiteral("LIGNES"), QStringLiteral("ARTICLE"), true, false)->setTitle(QStringLiteral("Article"));
    v.Add(QStringLiteral("LIGNES"), QStringLiteral("QTE"), true, false)->setTitle(QStringLiteral("Quantité"));
    v.Add(QString(), QStringLiteral("AUTRES"), false, true)->setTitle(QStringLiteral("Autres"));
    v.Add(QStringLiteral("AUTRES"), QStringLiteral("REF"), true, false)->setTitle(QStringLiteral("Référence"));
    return cat;
}

// Each test starts from a new window holding one page titled Facture, the catalogue name Ventes
// and the catalogue built above. It then adds frames, fields and conditions, runs phase() once,
// and reads the document and the report left in x_Rejets.
class Phase : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        w = nouveau();
        ASSERT_NE(w, nullptr);
        w->x_Doc->setCatalogue(QStringLiteral("Ventes"));
        // The page title is what the report prints as "[Facture]" before a frame key, in
        // field-removal lines and in sheet-condition lines.
        w->x_Doc->Pages().Item(1)->setTitle(QStringLiteral("Facture"));
        w->x_Cat = catalogueVentes();
    }
    // A frame with its control; returns its index.
    int cadre(const QString& groupe = QString(), int16_t rowNum = 0)
    {
        // Every frame goes on page 1 at the same place and size with the text "Texte ", so fields
        // appended later come after that text.
        const int idx = ajouterCadre(w, 1, 500, 500, 3000, 400, QStringLiteral("Texte "));
        ClaCadre* c = w->x_Doc->Cadres().Item(idx);
        // With a group the frame is a row frame: row 1 is given a row count of 3, and copies with
        // a higher row number a count of 0.
        if (!groupe.isEmpty()) {
            c->setRowGroup(groupe);
            c->setRowNum(rowNum);
            c->setRowCount(rowNum == 1 ? 3 : 0);
        }
        return idx;
    }
    // A field label in the frame's control bound to a variable.
    ClaChamp* champ(int idx, const QString& variable, bool isRow = false)
    {
        TXTextControl* tx = w->TX_Cadre[idx];
        // The label is appended after the existing text while program editing is on, then editing
        // is switched off again. FieldInsert's result is the field's number in the control.
        tx->setProgramEditing(true);
        tx->setSelStart(tx->TextLength());
        const int n = tx->FieldInsert(QStringLiteral("[") + variable + QStringLiteral("]"));
        tx->setProgramEditing(false);
        // The object field is keyed by that same number, which is how phase matches an object
        // field with its label in the control. The number-77 field in a later test has no label to
        // match.
        ClaChamp* f = w->x_Doc->Cadres().Item(idx)->Champs.Add(int16_t(n), variable);
        f->setLabel(variable);
        f->setIsRow(isRow);
        return f;
    }
    // exp1 is always read as a code. exp2 is read as a code when typeExp2 is 1 and taken as a
    // constant when it is 0, as the Constante condition below shows.
    static ClaCond* condition(ColConds& conds, const QString& titre, const QString& exp1,
                              const QString& exp2 = QString(), int16_t typeExp2 = 0)
    {
        ClaCond* c = conds.Add();
        c->setTitle(titre);
        c->setExp1(exp1);
        c->setExp2(exp2);
        c->setTypeExp2(typeExp2);
        return c;
    }
    ClaCadre* f(int idx) { return w->x_Doc->Cadres().Item(idx); }
    // The report accumulates in w->x_Rejets, and each test calls this once.
    void phase() { fa_Cat_Mettre_en_phase(*w); }

    frmDoc* w = nullptr;
};

// Nothing is reported when every code is known. "client" matches CLIENT though the case differs,
// Date and NumPage pass without being catalogue entries, and a LIGNES row frame with a LIGNES row
// field keeps its group.
TEST_F(Phase, ADocumentInPhaseReportsNothingAndStandardFieldsAlwaysStay)
{
    const int a = cadre();
    champ(a, QStringLiteral("Date"));
    champ(a, QStringLiteral("client"));   // codes ignore case
    const int l = cadre(QStringLiteral("LIGNES"), 1);
    champ(l, QStringLiteral("ARTICLE"), true);
    condition(f(a)->Conds, QStringLiteral("C1"), QStringLiteral("CLIENT"), QStringLiteral("NumPage"), 1);
    phase();
    EXPECT_EQ(w->x_Rejets, QString());
    EXPECT_EQ(f(a)->Champs.Count(), 2);
    EXPECT_EQ(f(a)->Conds.Count(), 1);
    EXPECT_EQ(f(l)->RowGroup(), QStringLiteral("LIGNES"));
}

TEST_F(Phase, AMissingVariableRemovesItsFieldsFromObjectAndText)
{
    const int a = cadre();
    champ(a, QStringLiteral("Date"));
    champ(a, QStringLiteral("ABSENT"));
    champ(a, QStringLiteral("ABSENT"));
    TXTextControl* tx = w->TX_Cadre[a];
    ASSERT_EQ(tx->FieldCount(), 3);
    phase();
    // There is one line per removed field: the page title, the frame key, the field label and
    // variable, then the reason.
    const QString ligne = QStringLiteral("Champ supprimé : [Facture][") + f(a)->Key()
        + QStringLiteral("] Champ [ABSENT] Variable : ABSENT. La variable n'existe pas dans le catalogue.") + CRLF;
    // Both fields name ABSENT and each gets its own line, so the report holds the same line twice.
    EXPECT_EQ(w->x_Rejets, ligne + ligne);
    ASSERT_EQ(f(a)->Champs.Count(), 1);
    EXPECT_EQ(f(a)->Champs.Item(1)->Variable(), QStringLiteral("Date"));
    EXPECT_EQ(tx->FieldCount(), 1);
    // Removal drops only the control field: FieldCount goes from 3 to 1 while the text "[ABSENT]"
    // is kept, and no field stays current.
    EXPECT_TRUE(tx->Text().contains(QStringLiteral("[ABSENT]"))) << "the label stays as plain text";
    EXPECT_EQ(tx->FieldCurrent(), 0);
}

TEST_F(Phase, AFieldWithoutLabelInItsControlIsRemovedAllTheSame)
{
    const int a = cadre();
    champ(a, QStringLiteral("Date"));
    // Number 77 was never inserted in the control, so this object field has no label there. It is
    // removed all the same, while the control keeps its Date field.
    f(a)->Champs.Add(int16_t(77), QStringLiteral("ABSENT"));
    phase();
    ASSERT_EQ(f(a)->Champs.Count(), 1);
    EXPECT_EQ(w->TX_Cadre[a]->FieldCount(), 1);
    EXPECT_TRUE(w->x_Rejets.contains(QStringLiteral("Variable : ABSENT.")));
}

// ARTICLE and QTE both belong to LIGNES, but only the first frame takes the group, with row number
// 1 and row count 1, and its field is flagged as a row field.
TEST_F(Phase, ARowFieldMakesAPlainFrameARowFrameOnceOnly)
{
    const int a = cadre();
    ClaChamp* art = champ(a, QStringLiteral("ARTICLE"));
    const int b = cadre();
    champ(b, QStringLiteral("QTE"));
    phase();
    EXPECT_EQ(f(a)->RowGroup(), QStringLiteral("LIGNES"));
    EXPECT_EQ(f(a)->RowNum(), 1);
    EXPECT_EQ(f(a)->RowCount(), 1);
    EXPECT_TRUE(art->IsRow());
    // The second frame cannot take a group already bound: its field goes.
    EXPECT_EQ(f(b)->RowNum(), 0);
    EXPECT_EQ(f(b)->Champs.Count(), 0);
    // The report gives the conversion of frame a before the removal in frame b.
    EXPECT_EQ(w->x_Rejets,
              QStringLiteral("[") + f(a)->Key() + QStringLiteral("] est maintenant associé au groupe multi-lignes : LIGNES.") + CRLF
                  + QStringLiteral("Champ supprimé : [Facture][") + f(b)->Key()
                  + QStringLiteral("] Champ [QTE] Variable : QTE. Le groupe multi-lignes associé au cadre n'est pas en phase avec le catalogue.")
                  + CRLF);
}

TEST_F(Phase, AFrameWithFieldsOfTwoGroupsKeepsTheFirstGroupOnly)
{
    const int a = cadre();
    champ(a, QStringLiteral("REF"));
    champ(a, QStringLiteral("ARTICLE"));
    phase();
    // From the last: ARTICLE is refused because REF belongs to another group,
    // then REF, alone, turns the frame into a row frame of AUTRES.
    EXPECT_EQ(f(a)->RowGroup(), QStringLiteral("AUTRES"));
    // Item counts from 1, so this is the only field left.
    ASSERT_EQ(f(a)->Champs.Count(), 1);
    EXPECT_EQ(f(a)->Champs.Item(1)->Variable(), QStringLiteral("REF"));
}

// ANCIEN is not in the catalogue, but the first row's row field ARTICLE belongs to LIGNES. So that
// frame and its copies 2 and 3 move to LIGNES, and the copies stay active. QTE, not flagged as a
// row field, is removed.
TEST_F(Phase, ARenamedGroupMovesTheRowFrameWithItsCopies)
{
    const int m = cadre(QStringLiteral("ANCIEN"), 1);
    const int c2 = cadre(QStringLiteral("ANCIEN"), 2);
    const int c3 = cadre(QStringLiteral("ANCIEN"), 3);
    ClaChamp* art = champ(m, QStringLiteral("ARTICLE"), true);
    champ(m, QStringLiteral("QTE"), false);   // not a row field: removed instead
    phase();
    for (int i : {m, c2, c3})
        EXPECT_EQ(f(i)->RowGroup(), QStringLiteral("LIGNES")) << i;
    EXPECT_TRUE(f(c2)->IsActive());
    EXPECT_TRUE(art->IsRow());
    ASSERT_EQ(f(m)->Champs.Count(), 1);
    // The removal line comes before the move line, and both name the old group ANCIEN.
    EXPECT_EQ(w->x_Rejets,
              QStringLiteral("Champ supprimé : [Facture][") + f(m)->Key()
                  + QStringLiteral("] Champ [QTE] Variable : QTE. / Groupe cadre : ANCIEN. Le groupe multi-lignes associé au cadre n'est pas en phase avec le catalogue.")
                  + CRLF + QStringLiteral("[") + f(m)->Key()
                  + QStringLiteral("] (Groupe ANCIEN) est maintenant associé au groupe multi-lignes : LIGNES.") + CRLF);
}

// A group missing from the catalogue turns the frame back into a plain frame: its group is
// emptied, its row number and row count are set to 0, and its copies are made inactive.
TEST_F(Phase, AGroupGoneFromTheCatalogueDropsTheRowCopies)
{
    const int m = cadre(QStringLiteral("DISPARU"), 1);
    const int c2 = cadre(QStringLiteral("DISPARU"), 2);
    const int inactif = cadre(QStringLiteral("PERDU"), 1);
    w->x_Doc->Cadres().Item(inactif)->setRowNum(1);
    w->x_Doc->Cadres().Delete(inactif);
    // The frame is still reached through f() after Delete. Its group and row number are set again
    // so that it is an inactive first row of PERDU when phase runs.
    f(inactif)->setRowGroup(QStringLiteral("PERDU"));
    f(inactif)->setRowNum(1);
    // A variable code is not a group either.
    const int v = cadre(QStringLiteral("CLIENT"), 1);
    phase();
    EXPECT_EQ(f(m)->RowGroup(), QString());
    EXPECT_EQ(f(m)->RowNum(), 0);
    EXPECT_EQ(f(m)->RowCount(), 0);
    EXPECT_FALSE(f(c2)->IsActive());
    EXPECT_EQ(f(inactif)->RowNum(), 0) << "inactive first rows are reset too";
    EXPECT_EQ(f(v)->RowNum(), 0);
    const QString suite = QStringLiteral(". Le cadre n'est pas un groupe multi-lignes dans le catalogue. Les cadres-lignes sont supprimés.") + CRLF;
    // There is one line for each frame reset, in the order m, inactif, v, each ending with the
    // same reason.
    EXPECT_EQ(w->x_Rejets, QStringLiteral("[") + f(m)->Key() + QStringLiteral("] Groupe : DISPARU") + suite
                               + QStringLiteral("[") + f(inactif)->Key() + QStringLiteral("] Groupe : PERDU") + suite
                               + QStringLiteral("[") + f(v)->Key() + QStringLiteral("] Groupe : CLIENT") + suite);
}

// One condition out of phase removes every condition of its set. The three conditions of field
// CLIENT all go, yet only Deuxième is named, and the count line says 3.
TEST_F(Phase, ConditionsWhoseOperandsVanishGoAllTogether)
{
    const int a = cadre();
    ClaChamp* ch = champ(a, QStringLiteral("CLIENT"));
    condition(ch->Conds, QStringLiteral("Premier"), QStringLiteral("ABSENT"));
    condition(ch->Conds, QStringLiteral("Deuxième"), QStringLiteral("CLIENT"), QStringLiteral("DISPARUE"), 1);
    condition(ch->Conds, QStringLiteral("Troisième"), QStringLiteral("Date"));
    // A constant that happens to be a missing code is not looked up.
    condition(f(a)->Conds, QStringLiteral("Constante"), QStringLiteral("CLIENT"), QStringLiteral("ABSENT"), 0);
    phase();
    EXPECT_EQ(ch->Conds.Count(), 0);
    // Once emptied, the set has no first key left.
    EXPECT_EQ(ch->Conds.FirstKey(), QString());
    // The frame's own condition Constante stays, since its exp2 is a constant.
    EXPECT_EQ(f(a)->Conds.Count(), 1);
    // Removing conditions marks the document modified.
    EXPECT_TRUE(w->x_Doc->Modified());
    EXPECT_EQ(w->x_Rejets, QStringLiteral("Conditions du Champ [CLIENT]. La condition Deuxième n'est pas en phase avec le catalogue.")
                               + CRLF + QStringLiteral("3 condition(s) supprimée(s).") + CRLF);
}

// In a LIGNES row frame, phase flags each operand that is a LIGNES variable as a row operand and
// clears the flag on one that is not.
TEST_F(Phase, RowFlagsOfConditionsAndCopyConditions)
{
    const int l = cadre(QStringLiteral("LIGNES"), 1);
    champ(l, QStringLiteral("ARTICLE"), true);
    // QTE and ARTICLE are both LIGNES variables, so both flags come out true.
    ClaCond* propre = condition(f(l)->Conds, QStringLiteral("Propre"), QStringLiteral("QTE"), QStringLiteral("ARTICLE"), 1);
    ClaCond* hors = condition(f(l)->Conds, QStringLiteral("Hors"), QStringLiteral("CLIENT"));
    // The flag is set by hand so that phase has one to clear, CLIENT not being a LIGNES variable.
    hors->setIsRow1(true);
    ClaExemp* ex = w->x_Doc->Pages().Item(1)->Exemps().Add(QString());
    ASSERT_NE(ex, nullptr);
    // A condition of the page's copy that names a row variable is out of phase even though ARTICLE
    // is in the catalogue. It is reported under the sheet, and its count line says 1.
    condition(ex->Conds(), QStringLiteral("Copie"), QStringLiteral("ARTICLE"));
    phase();
    EXPECT_TRUE(propre->IsRow1());
    EXPECT_TRUE(propre->IsRow2());
    EXPECT_FALSE(hors->IsRow1());
    EXPECT_EQ(f(l)->Conds.Count(), 2);
    EXPECT_EQ(ex->Conds().Count(), 0);
    EXPECT_EQ(w->x_Rejets, QStringLiteral("Conditions de la feuille [Facture]. La condition Copie n'est pas en phase avec le catalogue.")
                               + CRLF + QStringLiteral("1 condition(s) supprimée(s).") + CRLF);
}

// A computed field keeps its parameters in an expression keyed by the field's key. Phase drops the
// parameter whose variable is missing and keeps %1, whose QTE exists.
TEST_F(Phase, ParameterFieldsOfComputedFieldsAreRemovedFromTheExpression)
{
    const int a = cadre();
    ClaChamp* calc = champ(a, QStringLiteral("Calcul"));
    calc->setLabel(QStringLiteral("Total"));
    ClaExpr* e = f(a)->Exprs.Add(calc->Key());
    ASSERT_NE(e, nullptr);
    e->Champs().Add(QStringLiteral("%1"), QStringLiteral("QTE"));
    e->Champs().Add(QStringLiteral("%2"), QStringLiteral("ABSENT"));
    phase();
    ASSERT_EQ(e->Champs().Count(), 1);
    EXPECT_EQ(e->Champs().Item(1)->Key(), QStringLiteral("%1"));
    // This line has a space between "[Facture]" and the frame key, unlike a field-removal line,
    // and it names the parameter. Only the start of the report is checked.
    EXPECT_TRUE(w->x_Rejets.startsWith(QStringLiteral("Champ supprimé : [Facture] [") + f(a)->Key()
                                       + QStringLiteral("] Champ [Total] Variable paramètre image %2: ABSENT. La variable n'existe pas dans le catalogue.")
                                       + CRLF));
}

// The copied field of a frame whose control lacks its label (emptied by the
// program, or a block that could not be read) leaves the frame as the
// window's own removal takes a field: the clipboard keeps a copy of it and of
// its expression, so the Edit menu, a paste and closing the window read that
// copy, never the freed field.
TEST_F(Phase, AHeldFieldWithoutLabelLeavesItsCopyToTheClipboard)
{
    const int a = cadre();
    ClaChamp* tenu = champ(a, QStringLiteral("ABSENT"));
    tenu->setLabel(QStringLiteral("Nom"));
    tenu->setDataType(QStringLiteral("C"));
    ClaExpr* expr = f(a)->Exprs.Add(tenu->Key());
    ASSERT_NE(expr, nullptr);
    TXTextControl* tx = w->TX_Cadre[a];
    // Focus goes elsewhere first, then to frame a's control, with GotFocus sent by hand, so that
    // frame a's control is the one in focus when the copy command runs.
    w->pic_Espace->setFocus();
    tx->setFocus();
    emit tx->GotFocus(a);
    // The first field after position 0 is made current; it is the only field, tenu.
    tx->setFieldCurrent(tx->FieldNext(0));
    // The copy leaves both clipboard globals pointing at the live field and its expression, which
    // the two asserts check.
    w->mnu_CopChamp_Click();
    ASSERT_EQ(g_Champ_copie, tenu);
    ASSERT_EQ(g_Expr_champ_copie, expr);
    {
        // The guard keeps program editing on while the text is emptied, leaving the field object
        // with no label in the control.
        ProgramEditingGuard edition(*tx);
        tx->setText(QString());
    }
    // The count is read before phase so that exactly one added after it can be checked.
    const int gardiens = fa_PP_Nombre_gardiens();

    phase();
    EXPECT_EQ(f(a)->Champs.Count(), 0);
    EXPECT_EQ(f(a)->Exprs.Count(), 0) << "the field's expression goes with it";
    // The clipboard now holds objects other than the removed field and expression, and the later
    // reads rely on those.
    EXPECT_NE(g_Champ_copie, tenu) << "the clipboard still points at the removed field";
    EXPECT_NE(g_Expr_champ_copie, expr);
    EXPECT_EQ(fa_PP_Nombre_gardiens(), gardiens + 1);
    // What the user does next reads the clipboard's field.
    const int b = cadre();
    emit w->TX_Cadre[b]->GotFocus(b);
    w->mnu_Edition_Click();
    w->fm_Popup_cadre(b);
    w->pop_Cadre->hide();
    w->mnu_ColChamp_Click();
    fermer(w);
    // After all of that, the copies still carry the label, the variable and matching keys.
    ASSERT_NE(g_Champ_copie, nullptr);
    EXPECT_EQ(g_Champ_copie->Label(), QStringLiteral("Nom"));
    EXPECT_EQ(g_Champ_copie->Variable(), QStringLiteral("ABSENT"));
    ASSERT_NE(g_Expr_champ_copie, nullptr);
    EXPECT_EQ(g_Expr_champ_copie->Key(), g_Champ_copie->Key());
    // The clipboard globals outlive the window, so they are reset here and the next test starts
    // with none.
    g_Champ_copie = nullptr;
    g_Expr_champ_copie = nullptr;
    g_Copie_champ = 0;
}

} // namespace
