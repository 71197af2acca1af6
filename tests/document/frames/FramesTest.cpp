// Frames: defaults and option digits, geometry, the condition walk that
// gives the printed look, body row counts, control modes, clone and copy of
// run-time values.

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "platform/AppError.h"
#include "rules/ClaExpr.h"
#include "tests/common/TestSupport.h"
#include "tests/common/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Colours put red in the low byte and blue in the high byte, as kRed and kBlue show. kWhite is the
// default background and alternate colour of a new frame.
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kBlue = 0xFF0000;

// A condition on variable "X" that holds when X is "1".
ClaCond* addCondOnX(ColConds& conds)
{
    // Adds the condition to the collection only. Tests that evaluate it make it the head of the
    // walk themselves with setFirstKey.
    ClaCond* c = conds.Add();
    c->setExp1(QStringLiteral("X"));
    c->setOpe(OperateurCond::Egal);
    c->setExp2(QStringLiteral("1"));
    c->setTypeExp2(0);
    return c;
}

} // namespace

TEST(Frames, NewFrameDefaults)
{
    // A frame built outside any document has no document parent, but its fields, conditions and
    // expressions collections already point back to it.
    ClaCadre f;
    EXPECT_TRUE(f.IsActive());
    EXPECT_TRUE(f.IsSelect());
    EXPECT_FALSE(f.IsFilled());
    EXPECT_EQ(f.BackColor(), kWhite);
    EXPECT_EQ(f.AltColor(), kWhite);
    EXPECT_EQ(f.ResBackColor(), kWhite);
    EXPECT_EQ(f.ResAltColor(), kWhite);
    EXPECT_EQ(f.InLineColor(), 0);
    EXPECT_EQ(f.OutLineColor(), 0);
    // Options holds 11 digits, all 0 for a new frame.
    EXPECT_EQ(f.Options(), QStringLiteral("00000000000"));
    EXPECT_EQ(f.DocParent(), nullptr);
    EXPECT_EQ(f.Champs.CadreParent(), &f);
    EXPECT_EQ(f.Conds.CadreParent(), &f);
    EXPECT_EQ(f.Exprs.CadreParent(), &f);
}

TEST(Frames, OptionDigits)
{
    ClaCadre f;
    // OutLine keeps a single digit: 0 to 9 are kept, while 10 and −1 fall back to 0.
    struct { int16_t in; int16_t out; } outline[] = {{10, 0}, {-1, 0}, {2, 2}, {9, 9}};
    for (auto c : outline) {
        f.setOutLine(c.in);
        EXPECT_EQ(f.OutLine(), c.out) << c.in;
    }
    f.setOutLine(0);
    f.setAltLine(true);
    f.setOutLineBottom(1);
    // The strings show the digit positions: 1 is RowMove, 2 OutLine, 3 OutLineStyle, 9
    // OutLineBottom, 10 AltLine and 11 BodyBreak.
    EXPECT_EQ(f.Options(), QStringLiteral("00000000110"));
    f.setBodyBreak(true);
    f.setRowMove(true);
    EXPECT_EQ(f.Options(), QStringLiteral("10000000111"));

    // A short string sets what it covers and resets the rest, so "1" sets RowMove only.
    f.setOptions(QStringLiteral("1"));
    EXPECT_TRUE(f.RowMove());
    EXPECT_EQ(f.OutLine(), 0);
    EXPECT_FALSE(f.AltLine());
    EXPECT_FALSE(f.BodyBreak());
    // Only the 11 leading digits are read. 'x' is not 1, so RowMove is false; digit 10 '0' clears
    // AltLine and digit 11 '1' sets BodyBreak.
    f.setOptions(QStringLiteral("x23456789012345"));       // extra digits ignored
    EXPECT_FALSE(f.RowMove());
    EXPECT_EQ(f.OutLine(), 2);
    EXPECT_EQ(f.OutLineStyle(), 3);
    EXPECT_EQ(f.OutLineBottom(), 9);
    EXPECT_FALSE(f.AltLine());
    EXPECT_TRUE(f.BodyBreak());
}

TEST(Frames, GeometryBeyondSixteenBitsOverflowsOnRead)
{
    ClaCadre f;
    // Values are stored beyond 16 bits and checked on read: 100 and 32767 come back, while 40000
    // and −40000 do not fit.
    f.setGeometryValues(100, 40000, -40000, 32767);
    EXPECT_EQ(f.Left(), 100);
    EXPECT_EQ(f.Height(), 32767);
    // Each out-of-range getter must throw AppError with number Overflow; returning normally is a
    // failure.
    for (auto getter : {&ClaCadre::Top, &ClaCadre::Width}) {
        try {
            (f.*getter)();
            ADD_FAILURE() << "no overflow";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), apperr::Overflow);
        }
    }
}

TEST(Frames, EvaluateWithoutConditionsGivesTheFramesOwnLook)
{
    // Outline 0 gives no outline in the result, and 1 or 2 both give true.
    for (int16_t outline : {0, 1, 2}) {
        ClaCadre f;
        f.setOutLine(outline);
        f.setOutLineStyle(2);
        f.setBackColor(kRed);
        f.setAltColor(kBlue);
        f.setInLineColor(5);
        f.setOutLineColor(6);
        f.SetPosition(30, -40);
        // With no conditions, Evaluate copies the frame's own settings into the Res values and
        // keeps it selected; a negative position passes unchanged.
        f.Evaluate();
        EXPECT_TRUE(f.IsSelect());
        EXPECT_EQ(f.ResOutLine(), outline > 0);
        EXPECT_EQ(f.ResOutLineStyle(), 2);
        EXPECT_EQ(f.ResBackColor(), kRed);
        EXPECT_EQ(f.ResAltColor(), kBlue);
        EXPECT_EQ(f.ResInLineColor(), 5);
        EXPECT_EQ(f.ResOutLineColor(), 6);
        EXPECT_EQ(f.ResPositionX(), 30);
        EXPECT_EQ(f.ResPositionY(), -40);
    }
}

TEST(Frames, EvaluateAppliesTheChosenSetByKindOfFrame)
{
    struct Case {
        int16_t rowNum;
        bool holds;        // X = "1": set 1 applies, else set 0
        bool select, outline;
        int16_t style;
        int32_t back, alt, outColour;
    };
    // Set 1: hide, no outline, style 3, colour red/blue, position (7, 8).
    // Set 0: nothing but the outline flag, which every applied set writes.
    const Case cases[] = {
        {0, true, false, false, 3, kRed, kRed, kBlue},
        {0, false, true, false, 1, kWhite, 0x00FF00, 0},
        {1, true, true, true, 1, kRed, kRed, 0},       // a matrix: colour only
        {2, true, true, true, 1, kRed, kRed, 0},
    };
    for (const Case& c : cases) {
        ClaCadre f;
        f.setRowNum(c.rowNum);
        f.setOutLine(1);
        f.setOutLineStyle(1);
        f.setAltColor(0x00FF00);
        ClaCond* cond = addCondOnX(f.Conds);
        // Makes the condition the first step of the walk.
        f.Conds.setFirstKey(cond->Key());
        cond->setActHide(1, true);
        cond->setActOutLine(1, false);
        cond->setActStyle(1, true);
        cond->setOutLineStyle(1, 3);
        cond->setActColor(1, true);
        cond->setBackColor(1, kRed);
        cond->setForeColor(1, kBlue);
        cond->setActPosition(1, true);
        cond->setPositionX(1, 7);
        cond->setPositionY(1, 8);
        cond->setActOutLine(0, false);
        // Fill gives X its value, so the condition can be tested against "1".
        f.Fill(QStringLiteral("X"), c.holds ? QStringLiteral("1") : QStringLiteral("0"));
        f.Evaluate();
        SCOPED_TRACE(testing::Message() << "row " << c.rowNum << " holds " << c.holds);
        EXPECT_EQ(f.IsSelect(), c.select);
        // Plain frames get the outline flag of whichever set applies, false in both sets here;
        // rows keep their own outline of 1.
        EXPECT_EQ(f.ResOutLine(), c.rowNum == 0 ? false : c.outline);
        EXPECT_EQ(f.ResOutLineStyle(), c.style);
        EXPECT_EQ(f.ResBackColor(), c.back);
        EXPECT_EQ(f.ResAltColor(), c.alt);
        EXPECT_EQ(f.ResOutLineColor(), c.outColour);
        // When set 0 applies no position is set, so the result is the default 0.
        EXPECT_EQ(f.ResPositionX(), c.holds ? 7 : 0);
        EXPECT_EQ(f.ResPositionY(), c.holds ? 8 : 0);
    }
}

TEST(Frames, EvaluateColourEqualToTheBackgroundKeepsTheAlternateColour)
{
    ClaCadre f;
    f.setAltColor(kBlue);
    ClaCond* cond = addCondOnX(f.Conds);
    f.Conds.setFirstKey(cond->Key());
    // Set 1's colour is white, the same as the frame's default background. In that case the
    // alternate colour is not overwritten, unlike the red cases above where both became red.
    cond->setActColor(1, true);
    cond->setBackColor(1, kWhite);
    f.Fill(QStringLiteral("X"), QStringLiteral("1"));
    f.Evaluate();
    EXPECT_EQ(f.ResBackColor(), kWhite);
    EXPECT_EQ(f.ResAltColor(), kBlue);
}

TEST(Frames, EvaluateWalkStopsAtAMissingKeyAndAfterAHundredSteps)
{
    // Cond 1 -> Cond 2 -> "Cond 9" (absent): both applied, then the walk ends.
    ClaCadre f;
    ClaCond* a = addCondOnX(f.Conds);
    ClaCond* b = addCondOnX(f.Conds);
    f.Conds.setFirstKey(a->Key());
    a->setNextKey(1, b->Key());
    a->setActPosition(1, true);
    a->setPositionX(1, 5);
    b->setNextKey(1, QStringLiteral("Cond 9"));
    b->setActPosition(1, true);
    b->setPositionY(1, 6);
    f.Fill(QStringLiteral("X"), QStringLiteral("1"));
    // The missing key ends the walk quietly after both sets have been applied.
    EXPECT_NO_THROW(f.Evaluate());
    EXPECT_EQ(f.ResPositionX(), 0);     // replaced by the second set, not added
    EXPECT_EQ(f.ResPositionY(), 6);

    // A loop a -> b -> a: the walk ends after 100 steps (b applied last).
    b->setNextKey(1, a->Key());
    b->setPositionY(1, 60);
    b->setActHide(1, true);
    // The walk alternates a and b starting from a, so step 100 is b, and its Y of 60 is the last
    // one applied.
    EXPECT_NO_THROW(f.Evaluate());
    EXPECT_EQ(f.ResPositionY(), 60);
    EXPECT_FALSE(f.IsSelect());         // a hidden frame stays hidden
}

TEST(Frames, SetBodyCountFromTheBodyHeight)
{
    ClaDoc doc;
    // The body is 11000 − 1000 = 10000 high.
    doc.setTopBody(1000);
    doc.setBottomBody(11000);
    ClaCadre* f = doc.Cadres().Add(1, QString());
    // The count is the body height divided by the frame height, truncated, plus one: 10000 / 3000
    // = 3 gives 4, 10000 / 20000 = 0 gives 1, and a height of 1 gives 10001.
    struct { int16_t height; int16_t rows; } cases[] = {{3000, 4}, {2500, 5}, {10000, 2}, {20000, 1}, {1, 10001}};
    for (auto c : cases) {
        f->setHeight(c.height);
        f->SetBodyCount();
        EXPECT_EQ(f->RowCount(), c.rows) << c.height;
    }
    f->setHeight(0);
    // A zero height raises AppError.
    EXPECT_THROW(f->SetBodyCount(), AppError);
    // A body of 65534 with height 1 would give 65535 rows, which does not fit the 16-bit count, so
    // it raises AppError.
    doc.setBottomBody(1000 + 32767 * 2);
    f->setHeight(1);
    EXPECT_THROW(f->SetBodyCount(), AppError);
}

TEST(Frames, ControlModesOfRowCopiesInAModel)
{
    // Each row gives the edition, row number and RowMove, then the expected SizeMode and EditMode.
    // Only row copies (row 2 and up) in editions 0 and −1 get EditMode 2, with SizeMode 1 when
    // they may move and 0 when not. Plain frames, matrices and the other editions give 3 and 0.
    struct { int16_t edition; int16_t rowNum; bool rowMove; int16_t size, edit; } cases[] = {
        {0, 0, false, 3, 0}, {0, 1, true, 3, 0}, {0, 2, false, 0, 2},
        {0, 3, true, 1, 2},  {-1, 2, true, 1, 2}, {1, 2, true, 3, 0}, {2, 5, false, 3, 0},
    };
    for (auto c : cases) {
        // Each case builds its own document, because the modes depend on the document's edition.
        ClaDoc doc;
        doc.setEdition(c.edition);
        ClaCadre* f = doc.Cadres().Add(1, QString());
        f->setRowNum(c.rowNum);
        f->setRowMove(c.rowMove);
        EXPECT_EQ(f->SizeMode(), c.size) << c.edition << "/" << c.rowNum;
        EXPECT_EQ(f->EditMode(), c.edit) << c.edition << "/" << c.rowNum;
    }
}

TEST(Frames, SetBackColorRecoloursTheFieldsOnlyOnChange)
{
    ClaDoc doc;
    ClaCadre* f = doc.Cadres().Add(1, QString());
    ClaChamp* champ = f->Champs.Add(int16_t(1), QStringLiteral("A"));
    champ->setTextBkColor(77);
    // White is already the background, so nothing changes and the field keeps 77.
    f->SetBackColor(kWhite);
    EXPECT_EQ(champ->TextBkColorValue(), 77);
    // A new colour is passed on to the field's text background.
    f->SetBackColor(kRed);
    EXPECT_EQ(champ->TextBkColorValue(), kRed);
    EXPECT_EQ(f->BackColor(), kRed);
    f->setBackColor(kBlue);                              // plain setter
    EXPECT_EQ(champ->TextBkColorValue(), kRed);
}

TEST(Frames, DeleteAndLeaveTheGroup)
{
    ClaCadre f;
    f.setPageIdx(3);
    f.setPageNum(2);
    f.setRowGroup(QStringLiteral("Lignes"));
    f.setRowNum(1);
    f.setRowCount(5);
    f.setRowMove(true);
    f.Conds.Add();
    // Delete deactivates the frame, detaches it from its sheet and group and clears its row
    // settings, but keeps its conditions.
    f.Delete();
    EXPECT_FALSE(f.IsActive());
    EXPECT_EQ(f.PageIdx(), 0);
    EXPECT_EQ(f.PageNum(), 0);
    EXPECT_EQ(f.RowGroup(), QString());
    EXPECT_EQ(f.RowNum(), 0);
    EXPECT_EQ(f.RowCount(), 0);
    EXPECT_FALSE(f.RowMove());
    EXPECT_EQ(f.Conds.Count(), 1);
}

TEST(Frames, CloneCondsKeepsOrDetachesTheChain)
{
    ClaCadre source;
    ClaCond* a = source.Conds.Add();
    ClaCond* b = source.Conds.Add();
    a->setNextKey(0, b->Key());
    source.Conds.setFirstKey(a->Key());
    source.Conds.setActFormat(true);

    ClaCadre empty;
    // Into a frame with no conditions, the copies keep their keys, the chain, the first key and
    // the ActFormat flag.
    empty.CloneConds(&source);
    ASSERT_EQ(empty.Conds.Count(), 2);
    EXPECT_EQ(empty.Conds.FirstKey(), a->Key());
    EXPECT_EQ(empty.Conds.Item(1)->NextKey(0), b->Key());
    EXPECT_TRUE(empty.Conds.ActFormat());

    ClaCadre busy;
    ClaCond* own = busy.Conds.Add();
    busy.Conds.setFirstKey(own->Key());
    // Into a frame that already has a condition, the copies come after it. The frame's own first
    // key stays, and the copied links are cleared, so Item(2), the copy of a, no longer points to
    // b.
    busy.CloneConds(&source);
    ASSERT_EQ(busy.Conds.Count(), 3);
    EXPECT_EQ(busy.Conds.FirstKey(), own->Key());
    EXPECT_EQ(busy.Conds.Item(2)->NextKey(0), QString());
    QStringList keys;
    for (int i = 1; i <= 3; ++i)
        keys << busy.Conds.Item(i)->Key().toLower();
    // The keys stay distinct even ignoring case, so no copy takes over the existing key.
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 3);
}

TEST(Frames, CarbonCopyTakesSameKeyValues)
{
    ClaDoc doc;
    ClaCadre* src = doc.Cadres().Add(1, QString());
    ClaCadre* dst = doc.Cadres().Add(2, QString());
    // Both frames get field 1 "A" and one condition on X, so the field and the condition each have
    // a counterpart.
    for (ClaCadre* f : {src, dst}) {
        f->Champs.Add(int16_t(1), QStringLiteral("A"));
        addCondOnX(f->Conds);
    }
    dst->Champs.Add(int16_t(2), QStringLiteral("B"));      // no counterpart: unchanged
    dst->Champs.GetItemByFieldIndex(2)->setValue(QStringLiteral("kept"));
    src->Champs.GetItemByFieldIndex(1)->setValue(QStringLiteral("copied"));
    src->Conds.Item(1)->Fill(1, QStringLiteral("1"));
    src->setIsFilled(true);

    // A field whose counterpart has fewer conditions keeps its values.
    ClaChamp* poorer = dst->Champs.Add(int16_t(3), QStringLiteral("C"));
    poorer->Conds.Add();
    poorer->setValue(QStringLiteral("own"));
    src->Champs.Add(int16_t(3), QStringLiteral("C"))->setValue(QStringLiteral("theirs"));

    // CarbonCopy takes the filled flag, field values and condition values of the counterparts. A
    // field without a counterpart, and one whose counterpart has fewer conditions, keep their own
    // values.
    dst->CarbonCopy(src);
    EXPECT_TRUE(dst->IsFilled());
    EXPECT_EQ(poorer->Value(), QStringLiteral("own"));
    EXPECT_EQ(dst->Champs.GetItemByFieldIndex(1)->Value(), QStringLiteral("copied"));
    EXPECT_EQ(dst->Champs.GetItemByFieldIndex(2)->Value(), QStringLiteral("kept"));
    EXPECT_EQ(dst->Conds.Item(1)->Value1(), QStringLiteral("1"));

    ClaCadre* row = doc.Cadres().Add(2, QString());
    row->setRowNum(2);
    // A row copy (row 2) does not take the filled flag from the source.
    row->CarbonCopy(src);
    EXPECT_FALSE(row->IsFilled());
}

TEST(Frames, CloneCopiesFieldsExpressionsAndConditions)
{
    ClaDoc doc;
    ClaCadre* src = doc.Cadres().Add(1, QString());
    ClaChamp* calc = src->Champs.Add(int16_t(1), QStringLiteral("Calcul"));
    calc->setDataType(QStringLiteral("C"));
    // The expression is keyed by the calculated field's key, and its parameter %1 is bound to the
    // variable "Prix".
    ClaExpr* expr = src->Exprs.Add(calc->Key());
    ASSERT_NE(expr, nullptr);
    expr->setParamExpr(QStringLiteral("%1*2"));
    ASSERT_NE(expr->Champs().Add(QStringLiteral("%1"), QStringLiteral("Prix")), nullptr);
    src->Champs.Add(int16_t(2), QStringLiteral("Nom"));
    src->Conds.Add();

    ClaCadre* dst = doc.Cadres().Add(1, QString());
    dst->Champs.Add(int16_t(2), QStringLiteral("Autre"));  // taken key: not copied, one box
    // Records message boxes instead of showing them, so the box raised by the key collision can be
    // counted.
    testsupport::MsgBoxRecorder boxes;
    // Field 2 is not copied because dst already holds that key, and one box is shown. "Autre"
    // stays, and only field 1 is copied, now parented to dst, along with the expression and the
    // condition.
    dst->Clone(src);
    EXPECT_EQ(boxes.boxes.size(), 1);
    ASSERT_EQ(dst->Champs.Count(), 2);
    EXPECT_EQ(dst->Champs.GetItemByFieldIndex(2)->Variable(), QStringLiteral("Autre"));
    EXPECT_EQ(dst->Champs.GetItemByFieldIndex(1)->CadreParent(), dst);
    ASSERT_EQ(dst->Exprs.Count(), 1);
    ClaExpr* copied = dst->Exprs.Item(1);
    EXPECT_EQ(copied->Key(), calc->Key());
    EXPECT_EQ(copied->ParamExpr(), QStringLiteral("%1*2"));
    EXPECT_EQ(copied->Champs().Count(), 1);
    EXPECT_EQ(dst->Conds.Count(), 1);

    dst->Clone(src);                                       // expressions already there: silent
    EXPECT_EQ(dst->Exprs.Count(), 1);
}
