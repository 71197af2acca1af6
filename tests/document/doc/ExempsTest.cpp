// Copies: keys over the document, orders kept without gaps, clones, the
// distinct copies list and the evaluation of counts with conditions.

#include "DocTestSupport.h"

#include "document/ClaExemp.h"
#include "document/ColExemps.h"
#include "platform/AppError.h"
#include "rules/ClaCond.h"
#include "rules/ColConds.h"

#include <gtest/gtest.h>

using doctest::DocFixture;

namespace {

// EXPECT_NE records a refused key without stopping the test; order and title are set only on a
// returned copy, and a null goes back to the caller.
ClaExemp* addCopy(ClaPage* p, const QString& key, int order, const QString& title = QString())
{
    ClaExemp* e = p->Exemps().Add(key);
    EXPECT_NE(e, nullptr) << key.toStdString();
    if (e) {
        e->setOrder(int16_t(order));
        e->setTitle(title);
    }
    return e;
}

// Order of each copy on the sheet, in collection order.
QList<int> orders(ClaPage* p)
{
    QList<int> out;
    for (ClaExemp* e : p->Exemps().NewEnum())
        out.append(e->Order());
    return out;
}

// Keys in collection order, used to check the distinct copies list.
QStringList keys(const ColExemps& c)
{
    QStringList out;
    for (ClaExemp* e : c.NewEnum())
        out.append(e->Key());
    return out;
}

// A condition "V = x" on the copy: true when the copy receives V = "x".
ClaCond* addCond(ClaExemp* e, const QString& key, const QString& next1 = QString())
{
    // next1 becomes the successor on set 1; the chain head is set only by the first condition
    // added, so later calls leave it.
    ClaCond* c = e->Conds().Add(key);
    c->setExp1("V");
    c->setOpe(OperateurCond::Egal);
    c->setExp2("x");
    c->setTypeExp2(0);
    c->setDataType("A");
    c->setNextKey(1, next1);
    if (e->Conds().FirstKey().isEmpty())
        e->Conds().setFirstKey(key);
    return c;
}

} // namespace

TEST(ExempKeysTest, FreeKeyIsTheFirstNumberNoSheetUses)
{
    DocFixture f(3);
    addCopy(f.page(1), "Exemp 1", 1);
    addCopy(f.page(2), "Exemp 3", 2);
    // Keys 1 and 3 are taken across the document, so the first unused number is 2.
    EXPECT_EQ(f.doc.GetExempFreeKey(), "Exemp 2");

    ClaExemp* e = f.page(3)->Exemps().Add("");
    ASSERT_NE(e, nullptr);
    // Add with an empty key takes that free key; with 1, 2 and 3 now used, the next free one is 4.
    EXPECT_EQ(e->Key(), "Exemp 2");
    EXPECT_EQ(f.doc.GetExempFreeKey(), "Exemp 4");

    // Keys compare without regard to case, and a deleted sheet still holds its keys.
    DocFixture g(2);
    addCopy(g.page(1), "EXEMP 1", 1);
    addCopy(g.page(2), "Exemp 2", 2);
    g.doc.GoPage(2);
    g.doc.DeletePage();
    // EXEMP 1 matches Exemp 1, and the deleted sheet 2 still counts with Exemp 2, so the first
    // free number is 3.
    EXPECT_EQ(g.doc.GetExempFreeKey(), "Exemp 3");
}

TEST(ExempKeysTest, AddRefusesAKeyTheSheetHolds)
{
    DocFixture f(1);
    addCopy(f.page(1), "Exemp 1", 1);
    f.doc.NeedUpdate(false);
    // The refusal compares keys without regard to case and leaves the document unmodified; the
    // accepted add marks it modified and links the copy to its sheet and document.
    EXPECT_EQ(f.page(1)->Exemps().Add("exemp 1"), nullptr);
    EXPECT_FALSE(f.doc.Modified());
    ClaExemp* e = f.page(1)->Exemps().Add("Exemp 7");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(f.doc.Modified());
    EXPECT_EQ(e->PageParent(), f.page(1));
    EXPECT_EQ(e->DocParent(), &f.doc);

    // Without document: adds under a given key, none without key.
    ColExemps free;
    EXPECT_NE(free.Add("Exemp 1"), nullptr);
    // With no document there is no free key to draw, so an empty key adds nothing.
    EXPECT_EQ(free.Add(""), nullptr);
    EXPECT_EQ(free.Count(), 1);
}

TEST(ExempKeysTest, LookupsByKeyAndOrder)
{
    DocFixture f(1);
    addCopy(f.page(1), "Exemp 1", 2);
    addCopy(f.page(1), "Exemp 2", 1);
    const ColExemps& c = f.page(1)->Exemps();
    EXPECT_TRUE(c.ExistKey("EXEMP 1"));
    EXPECT_EQ(c.GetIdxOfKey("EXEMP 1"), 0);
    EXPECT_EQ(c.GetIdxOfKey("Exemp 2"), 2);
    EXPECT_FALSE(c.ExistKey(""));
    // GetIdxOfNum searches by Order: order 1 is the second item, and an order none holds gives 0.
    EXPECT_EQ(c.GetIdxOfNum(1), 2);
    EXPECT_EQ(c.GetIdxOfNum(3), 0);
    EXPECT_EQ(c.GetMaxOrder(), 2);
    EXPECT_EQ(c.Item("exemp 2")->Order(), 1);
    // Item throws AppError for an unknown key and for index 3, past the two copies.
    EXPECT_THROW(c.Item("Exemp 9"), AppError);
    EXPECT_THROW(c.Item(3), AppError);
}

TEST(ExempCloneTest, OrderIsKeptOrGivenNext)
{
    DocFixture f(2);
    addCopy(f.page(1), "Exemp 1", 1);
    addCopy(f.page(1), "Exemp 2", 2);

    ClaExemp prepared; // from the copy dialog: no key, no order
    prepared.setTitle("Double");
    // The prepared copy has no key or order, so the clone takes the free key 3 and the order after
    // the largest, 2 + 1 = 3.
    ClaExemp* c = f.page(2)->Exemps().Clone(&prepared);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Key(), "Exemp 3");
    EXPECT_EQ(c->Order(), 3);
    EXPECT_EQ(c->Title(), "Double");

    ClaExemp* again = f.page(2)->Exemps().Clone(f.page(1)->Exemps().Item(2));
    ASSERT_NE(again, nullptr);
    // A source with a key and an order passes both to the clone.
    EXPECT_EQ(again->Key(), "Exemp 2");
    EXPECT_EQ(again->Order(), 2);
    // The same key twice on one sheet: none.
    EXPECT_EQ(f.page(2)->Exemps().Clone(f.page(1)->Exemps().Item(2)), nullptr);
}

TEST(ExempCloneTest, CloneCopiesAttributesButNotTheHostCount)
{
    ClaExemp s;
    s.setKey("Exemp 4");
    s.setOrder(2);
    s.setTitle("Client");
    s.setLabel("Exemplaire client");
    s.setNbCopy(2);
    s.setSelectCopy(true);
    s.setBackColor(0x00FF00);
    s.setForeColor(0x0000FF);
    s.setFontName("Arial");
    s.setFontSize(12);
    s.setFontBold(1);
    s.setFontItalic(1);
    s.setFontStrikeThru(1);
    s.setFontUnderLine(1);
    s.setActColor(true);
    s.setActFont(true);
    s.setActPosition(true);

    ColExemps target;
    ClaExemp* c = target.Clone(&s);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Key(), "Exemp 4");
    EXPECT_EQ(c->Order(), 2);
    EXPECT_EQ(c->Title(), "Client");
    EXPECT_EQ(c->Label(), "Exemplaire client");
    EXPECT_EQ(c->nbCopy(), 2);
    // SelectCopy is not carried over; with it false, evaluation keeps the fixed count 2.
    EXPECT_FALSE(c->SelectCopy());
    EXPECT_EQ(c->BackColor(), 0x00FF00);
    EXPECT_EQ(c->ForeColor(), 0x0000FF);
    EXPECT_EQ(c->FontName(), "Arial");
    EXPECT_EQ(c->FontSize(), 12);
    EXPECT_EQ(c->FontBold() + c->FontItalic() + c->FontStrikeThru() + c->FontUnderLine(), 4);
    EXPECT_EQ(c->OptionsText(), "1101");
    // A fixed count: evaluating the clone for any host count keeps it.
    c->Evaluate(9);
    EXPECT_EQ(c->nbCopy(), 2);
}

TEST(ExempCloneTest, EvaluatedCountAboveHundredSurvivesTheClone)
{
    ClaExemp s;
    s.setKey("Exemp 1");
    s.setOrder(1);
    s.setSelectCopy(true);
    s.setNbCopyModel(0);
    // With SelectCopy and model 0 the count is the host count 150.
    s.Evaluate(150);
    ASSERT_EQ(s.nbCopy(), 150);
    ColExemps edition;
    ClaExemp* c = edition.Clone(&s);
    ASSERT_NE(c, nullptr);
    // The clone keeps 150 although setNbCopy clamps its argument to 100.
    EXPECT_EQ(c->nbCopy(), 150);
}

TEST(ExempCloneTest, WithoutDocumentAnUnrankedCloneStaysUnranked)
{
    ClaExemp s;
    s.setKey("Exemp 1");
    ColExemps w;
    // With no document and no order the call returns null, yet the copy sits in the collection
    // with order 0.
    EXPECT_EQ(w.Clone(&s), nullptr);
    ASSERT_EQ(w.Count(), 1);
    EXPECT_EQ(w.Item(1)->Order(), 0);
}

TEST(ExempCloneTest, ConditionsArriveWithTheirChainAndHead)
{
    DocFixture f(2);
    ClaExemp* s = addCopy(f.page(1), "Exemp 1", 1);
    addCond(s, "Cond 1");
    addCond(s, "Cond 2", "Cond 1");
    s->Conds().setFirstKey("Cond 2");
    s->Conds().setActFormat(true);
    ASSERT_EQ(s->Conds().FirstKey(), "Cond 2");

    // The conditions, their head, the ActFormat flag and each NextKey link come across, and the
    // cloned conditions name the clone as parent.
    ClaExemp* c = f.page(2)->Exemps().Clone(s);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Conds().Count(), 2);
    EXPECT_EQ(c->Conds().FirstKey(), "Cond 2");
    EXPECT_TRUE(c->Conds().ActFormat());
    EXPECT_EQ(c->Conds().Item("Cond 2")->NextKey(1), "Cond 1");
    EXPECT_EQ(c->Conds().ExempParent(), c);
}

TEST(ExempOrderTest, RemovingTheLastInstanceClosesTheGap)
{
    DocFixture f(2);
    addCopy(f.page(1), "Exemp 1", 1);
    addCopy(f.page(1), "Exemp 2", 2);
    addCopy(f.page(1), "Exemp 3", 3);
    addCopy(f.page(2), "Exemp 3", 3);
    f.doc.NeedUpdate(false);
    // Exemp 2 is on no other sheet, so removing it closes the gap: every order above 2, on every
    // sheet, drops by one, and the document is marked modified.
    f.page(1)->Exemps().Remove("exemp 2");
    EXPECT_EQ(orders(f.page(1)), (QList<int>{1, 2}));
    EXPECT_EQ(orders(f.page(2)), (QList<int>{2}));
    EXPECT_TRUE(f.doc.Modified());

    // Exemp 3 is still on sheet 2: no order moves.
    f.page(1)->Exemps().Remove(2);
    EXPECT_EQ(orders(f.page(1)), (QList<int>{1}));
    EXPECT_EQ(orders(f.page(2)), (QList<int>{2}));
    EXPECT_THROW(f.page(1)->Exemps().Remove("Exemp 3"), AppError);
}

TEST(ExempOrderTest, ShiftRefusedWhileAnySheetHoldsTheKey)
{
    DocFixture f(2);
    addCopy(f.page(1), "Exemp 1", 1);
    addCopy(f.page(1), "Exemp 2", 2);
    addCopy(f.page(2), "Exemp 3", 3);
    f.doc.GoPage(2);
    f.doc.DeletePage();
    // Shifting is refused while any sheet, deleted ones included, holds the key; EXEMP 1 matches
    // Exemp 1 regardless of case.
    f.doc.DecalerOrdreExemp("Exemp 3", 2, -1); // held by a deleted sheet
    f.doc.DecalerOrdreExemp("EXEMP 1", 1, 1);
    EXPECT_EQ(orders(f.page(1)), (QList<int>{1, 2}));
    // No sheet holds Exemp 9, so every order from 2 on moves up by one, on the deleted sheet too:
    // 2 becomes 3 and 3 becomes 4.
    f.doc.DecalerOrdreExemp("Exemp 9", 2, 1);
    EXPECT_EQ(orders(f.page(1)), (QList<int>{1, 3}));
    EXPECT_EQ(orders(f.page(2)), (QList<int>{4}));
}

TEST(ExempOrderTest, UpdateExempsReachesEverySheetHoldingTheKey)
{
    DocFixture f(3);
    addCopy(f.page(1), "Exemp 1", 1, "A");
    addCopy(f.page(2), "Exemp 1", 1, "A");
    addCopy(f.page(3), "Exemp 2", 2, "B");
    // The key matches regardless of case; order and title change on both sheets holding Exemp 1,
    // and the copy under Exemp 2 is untouched.
    f.doc.UpdateExemps("exemp 1", 5, "Z");
    EXPECT_EQ(f.page(1)->Exemps().Item(1)->Title(), "Z");
    EXPECT_EQ(f.page(2)->Exemps().Item(1)->Order(), 5);
    EXPECT_EQ(f.page(3)->Exemps().Item(1)->Title(), "B");
    // SetExempMaxOrder recomputes the largest order, 5 after the update.
    f.doc.SetExempMaxOrder();
    EXPECT_EQ(f.doc.ExempMaxOrder(), 5);
}

TEST(ExempOrderTest, DistinctCopiesInOrder)
{
    DocFixture f(2);
    addCopy(f.page(1), "Exemp 2", 1, "Client");
    addCopy(f.page(1), "Exemp 1", 2, "Archive");
    addCopy(f.page(2), "Exemp 1", 2, "Archive");
    f.doc.SetColDiffExemps();
    ASSERT_NE(f.doc.DiffExemps(), nullptr);
    // Each key appears once, listed by order; the list has no document parent.
    EXPECT_EQ(keys(*f.doc.DiffExemps()), (QStringList{"Exemp 2", "Exemp 1"}));
    EXPECT_EQ(f.doc.DiffExemps()->DocParent(), nullptr);

    // An order outside 1..n or repeated leaves the copy out; the list is rebuilt whole.
    addCopy(f.page(2), "Exemp 3", 7);
    addCopy(f.page(2), "Exemp 4", 1);
    f.doc.SetColDiffExemps();
    EXPECT_EQ(keys(*f.doc.DiffExemps()), (QStringList{"Exemp 2", "Exemp 1"}));
}

TEST(ExempOrderTest, ListingTheCopiesLeavesTheDocumentUnmodified)
{
    // The sheet dialog lists the copies on every opening: neither the working
    // list nor the distinct copies belong to the document.
    DocFixture f(2);
    ClaExemp* e = addCopy(f.page(1), "Exemp 1", 1);
    addCond(e, "Cond 1");
    // Order 0 lies outside 1..n, so Exemp 2 stays out of the distinct list.
    addCopy(f.page(2), "Exemp 2", 0);
    f.doc.NeedUpdate(false);
    f.doc.SetColDiffExemps();
    EXPECT_FALSE(f.doc.Modified());
    EXPECT_EQ(keys(*f.doc.DiffExemps()), QStringList{"Exemp 1"});
    // The distinct copy carries its condition, detached from the document.
    EXPECT_EQ(f.doc.DiffExemps()->Item(1)->Conds().Count(), 1);
    EXPECT_EQ(f.doc.DiffExemps()->Item(1)->Conds().DocParent(), nullptr);

    // A missing source gives no copy, like any other failure of a clone.
    EXPECT_EQ(f.page(1)->Exemps().Clone(nullptr), nullptr);
    EXPECT_FALSE(f.doc.Modified());
}

// ---------------------------------------------------------------- evaluation

TEST(ExempEvaluateTest, CountFromTheHost)
{
    struct Case { bool select; int model; int host; int expect; };
    const Case cases[] = {
        {false, 2, 5, 2},
        {true, 1, 5, 4},
        {true, -2, 5, 7},
        {true, 0, 0, 1},
        {true, 0, 150, 150},
        {true, 3, 2, 1},
        {false, 0, 5, 1},
    };
    for (const Case& c : cases) {
        ClaExemp e;
        e.setSelectCopy(c.select);
        e.setNbCopyModel(int16_t(c.model));
        e.Evaluate(int16_t(c.host));
        EXPECT_EQ(e.nbCopy(), c.expect) << c.select << " " << c.model << " " << c.host;
        // No condition hides the copy, so it stays selected.
        EXPECT_TRUE(e.IsSelect());
    }
}

TEST(ExempEvaluateTest, QuantityStepRoundsHalvesToEven)
{
    struct Case { double qty; int model; int expect; };
    // The true condition adds its quantity to the model 1, halves rounding to even: 1 + 1.5 = 2.5
    // gives 2, 1 + 2.5 = 3.5 gives 4, 1 + 0.5 gives 2; 121 is clamped to 100 and -299 to -100.
    const Case cases[] = {{-1, 1, 0}, {1.5, 1, 2}, {2.5, 1, 4}, {0.5, 1, 2}, {120, 1, 100}, {-300, 1, -100}};
    for (const Case& c : cases) {
        ClaExemp e;
        e.setNbCopyModel(int16_t(c.model));
        ClaCond* k = addCond(&e, "Cond 1");
        k->setActQty(1, true);
        k->setQuantity(1, c.qty);
        // Fill gives V its value directly on the copy, without a document.
        e.Fill("V", "x");
        e.Evaluate(0);
        EXPECT_EQ(e.nbCopy(), c.expect) << c.qty;
    }
}

TEST(ExempEvaluateTest, HideByTheSetThatApplies)
{
    for (bool holds : {true, false}) {
        DocFixture f(1);
        ClaExemp* e = addCopy(f.page(1), "Exemp 1", 1);
        ClaCond* k = addCond(e, "Cond 1");
        k->setActHide(1, true);
        // The hide on set 1 applies when the condition holds, with V = "x"; with "y" the copy
        // stays selected and the sheet counts one selected copy.
        QString code = "V", value = holds ? "x" : "y";
        f.doc.Pages().FillExemp(code, value);
        f.doc.Pages().EvaluateExemp(1);
        EXPECT_EQ(e->IsSelect(), !holds);
        EXPECT_EQ(f.page(1)->Exemps().SelectCount(), holds ? 0 : 1);
        EXPECT_EQ(f.page(1)->ExempSelect(), !holds);
    }
}

TEST(ExempEvaluateTest, ChainStopsAfterAHundredSteps)
{
    ClaExemp e;
    e.setNbCopyModel(100);
    for (int i = 1; i <= 101; ++i) {
        // Each condition points to the next, the last to Cond 102, which does not exist.
        ClaCond* k = addCond(&e, QStringLiteral("Cond %1").arg(i), QStringLiteral("Cond %1").arg(i + 1));
        k->setActQty(1, true);
        k->setQuantity(1, -1);
    }
    e.Fill("V", "x");
    // Without SelectCopy the count starts from the model 100, and each applied step subtracts one.
    e.Evaluate(0);
    EXPECT_EQ(e.nbCopy(), 0); // 100 steps of -1, the hundred-and-first not applied
}

TEST(ExempEvaluateTest, MissingOrUnevaluatedConditionEndsTheWalk)
{
    ClaExemp e;
    // Cond 9 does not exist, so the walk stops after Cond 1 without throwing; the count is 1 from
    // a zero model plus the quantity 2, giving 3.
    ClaCond* k = addCond(&e, "Cond 1", "Cond 9");
    k->setActQty(1, true);
    k->setQuantity(1, 2);
    e.Fill("V", "x");
    EXPECT_NO_THROW(e.Evaluate(0));
    EXPECT_EQ(e.nbCopy(), 3);
}

TEST(ExempEvaluateTest, ConditionsAreClearedForTheNextHeader)
{
    ClaExemp e;
    addCond(&e, "Cond 1");
    e.Fill("V", "x");
    ASSERT_EQ(e.Conds().Item(1)->Value1(), "x");
    // Evaluate resets each condition's result to -1 and clears its value, so the next header
    // starts from empty conditions.
    e.Evaluate(1);
    EXPECT_EQ(e.Conds().Item(1)->Result(), -1);
    EXPECT_TRUE(e.Conds().Item(1)->Value1().isEmpty());
}

TEST(ExempEvaluateTest, SheetCountIsBoundedButCopiesSeeTheHostCount)
{
    DocFixture f(1);
    ClaExemp* e = addCopy(f.page(1), "Exemp 1", 1);
    e->setSelectCopy(true);
    e->setNbCopyModel(-2);
    // With host 0 and model -2 the copy counts 0 - (-2) = 2, while the sheet's own count stays 1.
    f.page(1)->EvaluateExemp(0);
    EXPECT_EQ(f.page(1)->nbCopy(), 1);
    EXPECT_EQ(e->nbCopy(), 2);
}

TEST(ExempPropertiesTest, CountSetterBounds)
{
    ClaExemp e;
    // A new copy counts 1, and its back color is 0xFFFFFF.
    EXPECT_EQ(e.nbCopy(), 1);
    EXPECT_EQ(e.BackColor(), 16777215);
    // setNbCopy clamps to -100..100: 250 gives 100, -130 gives -100, values inside pass unchanged.
    const std::pair<int, int> cases[] = {{250, 100}, {-130, -100}, {-100, -100}, {0, 0}, {7, 7}};
    for (auto [v, expect] : cases) {
        e.setNbCopy(int16_t(v));
        EXPECT_EQ(e.nbCopy(), expect) << v;
    }
}
