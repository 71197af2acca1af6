// Edition bookkeeping of the document: page numbering per series and header,
// the body of dynamic rows, the print name and the copy-variable routing.

#include "DocTestSupport.h"

#include "document/ClaCadre.h"
#include "document/ClaExemp.h"
#include "document/ColCadres.h"
#include "document/ColExemps.h"
#include "platform/AppError.h"
#include "rules/ClaCond.h"
#include "rules/ColConds.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

using doctest::DocFixture;

namespace {

// Lists the PhysicalPage of each sheet in collection order, the number the last FillPageNum call
// gave it, so a test can compare the whole numbering at once.
QList<int> physical(ClaDoc& d)
{
    QList<int> out;
    for (ClaPage* p : d.Pages().NewEnum())
        out.append(p->PhysicalPage());
    return out;
}

// A copy hidden by its one condition once evaluated.
void addHiddenCopy(ClaPage* p)
{
    // Add with an empty key draws a free key from the document, so the sheet must belong to one.
    ClaExemp* e = p->Exemps().Add("");
    ClaCond* c = e->Conds().Add("Cond 1");
    c->setExp1("V");
    c->setOpe(OperateurCond::Egal);
    c->setExp2("x");
    c->setDataType("A");
    // Hiding is set on both sets, so the copy ends hidden whatever the condition yields once
    // evaluated.
    c->setActHide(0, true);
    c->setActHide(1, true);
    // The chain head is set only when Add has not already set one.
    if (e->Conds().FirstKey().isEmpty())
        e->Conds().setFirstKey("Cond 1");
    QString code = "V", value = "x";
    // Routing through the document's pages fills the condition's value; EvaluateExemp with host
    // count 1 then applies the hide, leaving the sheet with no selected copy, so it counts as a
    // sheet not printed.
    p->DocParent()->Pages().FillExemp(code, value);
    p->EvaluateExemp(1);
}

// Builds a dynamic row frame of the given group and row number. The top of 5000 is a marker:
// InitBody sets dynamic rows to 0 and placement moves them again, so a top still at 5000 shows a
// frame the body left alone.
ClaCadre* addRowFrame(ClaDoc& d, int pageIdx, const QString& group, int rowNum, int height)
{
    ClaCadre* c = d.Cadres().Add(int16_t(pageIdx), "");
    c->setRowGroup(group);
    c->setRowNum(int16_t(rowNum));
    c->setHeight(int16_t(height));
    c->setTop(5000);
    return c;
}

} // namespace

TEST(NumberingTest, PlainSeriesCountsEverySheet)
{
    DocFixture f(3);
    // With raz true the counter keeps its last number 3 afterwards; with nh false NewHeader stays
    // false.
    f.doc.FillPageNum(false, true);
    EXPECT_EQ(physical(f.doc), (QList<int>{1, 2, 3}));
    EXPECT_EQ(f.doc.PhysicalPage(), 3);
    EXPECT_FALSE(f.doc.NewHeader());
}

TEST(NumberingTest, SheetsNotPrintedRepeatThePreviousNumber)
{
    // enclosure is sheet 2's Enclosure value, newHeaderBefore whether no series was numbered
    // before, p_NewHeader the first argument of the checked call. With enclosure 2 the sheet
    // repeats number 1 unless the header ends with this series; with enclosure 1 it repeats only
    // in a series that follows an earlier one.
    struct Case { const char* name; int enclosure; bool newHeaderBefore; bool p_NewHeader; QList<int> expect; };
    const Case cases[] = {
        {"last-series annex, header goes on", 2, true, false, {1, 1, 2}},
        {"last-series annex, header ends", 2, true, true, {1, 2, 3}},
        {"first-series annex, second series", 1, false, false, {1, 1, 2}},
        {"first-series annex, first series", 1, true, false, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        DocFixture f(3);
        f.page(2)->setEnclosure(int16_t(c.enclosure));
        // This earlier call makes the checked series the second one of the same header.
        if (!c.newHeaderBefore)
            f.doc.FillPageNum(false, false);
        // Resets the counter so each case counts from 1 again.
        f.doc.setPhysicalPage(0);
        f.doc.FillPageNum(c.p_NewHeader, false);
        EXPECT_EQ(physical(f.doc), c.expect) << c.name;
    }

    // A sheet whose only copy is hidden is not printed either and repeats the previous number.
    DocFixture hidden(3);
    addHiddenCopy(hidden.page(2));
    ASSERT_FALSE(hidden.page(2)->ExempSelect());
    hidden.doc.FillPageNum(false, true);
    EXPECT_EQ(physical(hidden.doc), (QList<int>{1, 1, 2}));
}

TEST(NumberingTest, ContinuationSheetsFollowTheirHead)
{
    DocFixture f(4);
    // Sheet 3 continues sheet 2, so it shares its head's fate: both repeat number 1, and sheet 4
    // gets 2.
    f.page(3)->setIsFollowing(true);
    addHiddenCopy(f.page(2)); // head of 2-3 not printed
    f.doc.FillPageNum(false, true);
    EXPECT_EQ(physical(f.doc), (QList<int>{1, 1, 1, 2}));
}

TEST(NumberingTest, SeriesOfOneHeaderAndRestartPerHeader)
{
    DocFixture f(2);
    // First series of a header, closed by a page change.
    f.doc.FillPageNum(false, true);
    EXPECT_TRUE(f.page(1)->HeaderFirstPage());
    EXPECT_FALSE(f.page(1)->HeaderLastPage());
    // Second series, closed by the end of the edition.
    f.doc.FillPageNum(true, true);
    EXPECT_FALSE(f.page(2)->HeaderFirstPage());
    EXPECT_TRUE(f.page(2)->HeaderLastPage());
    // The second call continues from 2, the counter the first call kept, giving 3 and 4; with both
    // arguments true the counter then returns to 0.
    EXPECT_EQ(physical(f.doc), (QList<int>{3, 4}));
    EXPECT_EQ(f.doc.PhysicalPage(), 0);
    EXPECT_TRUE(f.doc.NewHeader());

    // The counter returns to 0 only when both nh and raz hold; otherwise it keeps the last number
    // 2. NewHeader follows nh in each case.
    struct Case { bool nh; bool raz; int expect; };
    for (const Case c : {Case{false, true, 2}, Case{true, false, 2}, Case{true, true, 0}}) {
        DocFixture g(2);
        g.doc.FillPageNum(c.nh, c.raz);
        EXPECT_EQ(g.doc.PhysicalPage(), c.expect) << c.nh << c.raz;
        EXPECT_EQ(g.doc.NewHeader(), c.nh);
    }
}

TEST(NumberingTest, OnlyTheCurrentSeriesIsNumbered)
{
    DocFixture f(4);
    // The bookmark marks where the current series starts: sheets before it stay at 0, and sheets 3
    // and 4 continue from 10 as 11 and 12.
    f.doc.setBookMark(3);
    f.doc.setPhysicalPage(10);
    f.doc.FillPageNum(true, false);
    EXPECT_EQ(physical(f.doc), (QList<int>{0, 0, 11, 12}));
    EXPECT_FALSE(f.page(1)->HeaderLastPage());
    EXPECT_TRUE(f.page(4)->HeaderLastPage());
}

TEST(NumberingTest, FramesOfTheSeriesReceiveTheirPageNumber)
{
    DocFixture f(2);
    ClaCadre* c = f.doc.Cadres().Add(2, "");
    ASSERT_NE(c, nullptr);
    // raz false keeps the counter at 2, so the next call numbers the sheets 3 and 4 and the frame
    // on sheet 2 sees 4.
    f.doc.FillPageNum(true, false);
    // The frame's own conditions receive the pseudo variables.
    ClaCond* k = c->Conds.Add("Cond 1");
    // NumPage is a pseudo variable that the numbering fills into the frame's conditions.
    k->setExp1("NumPage");
    f.doc.FillPageNum(true, false);
    EXPECT_EQ(k->Value1(), "4");
}

TEST(CopyVariablesTest, FillExempTrimsTheCallersTextsAndReachesTheSeries)
{
    DocFixture f(2);
    ClaExemp* before = f.page(1)->Exemps().Add("");
    ClaExemp* inSeries = f.page(2)->Exemps().Add("");
    for (ClaExemp* e : {before, inSeries}) {
        ClaCond* c = e->Conds().Add("Cond 1");
        c->setExp1("V");
    }
    f.doc.setBookMark(2);
    // Trailing spaces are trimmed from the caller's strings in place while leading ones stay; the
    // condition receives the value trimmed on both sides.
    QString code = "V  ", value = "  abc  ";
    f.doc.Pages().FillExemp(code, value);
    EXPECT_EQ(code, "V");
    EXPECT_EQ(value, "  abc");
    EXPECT_EQ(inSeries->Conds().Item(1)->Value1(), "abc");
    // Sheet 1 lies before the bookmark, outside the series, so its condition stays empty.
    EXPECT_TRUE(before->Conds().Item(1)->Value1().isEmpty());
}

TEST(BodyTest, InitEditionSizesTheBody)
{
    // With rowBuild 0 the body stays 0 to 0. With rows and no preset bottom it runs from the top
    // margin 567 to the height less the bottom margin, 16837 - 567 = 16270; a row frame changes
    // that bottom; a preset bottom of 9000 is kept and the top stays 0.
    struct Case { int rowBuild; int bottomBody; int matrix; int expectTop; int expectBottom; };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {1, 0, 0, 567, 16270},
        {1, 0, 16000, 567, 16577},
        {1, 9000, 300, 0, 9000},
    };
    for (const Case& c : cases) {
        DocFixture f(1);
        f.doc.setRowBuild(int16_t(c.rowBuild));
        f.doc.setTopMargin(567);
        f.doc.setBottomMargin(567);
        f.doc.setHeight(16837);
        f.doc.setBottomBody(c.bottomBody);
        if (c.matrix)
            addRowFrame(f.doc, 1, "L", 1, c.matrix);
        f.doc.InitEdition();
        EXPECT_EQ(f.doc.TopBody(), c.expectTop) << c.matrix;
        EXPECT_EQ(f.doc.BottomBody(), c.expectBottom) << c.matrix;
        EXPECT_EQ(f.doc.HeightBody(), c.expectBottom - c.expectTop);
    }
}

TEST(BodyTest, RowsStackInTheBodyWithGroupBreaks)
{
    DocFixture f(1);
    f.doc.setRowBuild(1);
    f.doc.setTopBody(1000);
    addRowFrame(f.doc, 1, "L", 1, 300);
    ClaCadre* l2 = addRowFrame(f.doc, 1, "L", 2, 300);
    ClaCadre* m1 = addRowFrame(f.doc, 1, "M", 1, 200);
    ClaCadre* plain = f.doc.Cadres().Add(1, "");
    plain->setTop(777);
    // InitBody puts every dynamic row frame back at top 0 and leaves plain frames at their own
    // top.
    f.doc.InitBody();
    EXPECT_EQ(l2->Top(), 0);
    EXPECT_EQ(plain->Top(), 777);

    // Group names compare exactly, so "l" finds nothing and no row is counted.
    f.doc.PutRowInBody("l", 1); // no such group (exact comparison)
    EXPECT_EQ(f.page(1)->BodyCount(), 0);

    ClaCadre* l1 = f.doc.Cadres().Item(1);
    f.doc.PutRowInBody("L", 1);
    f.doc.PutRowInBody("L", 2);
    // The first row of a group starts at TopBody 1000 with a break; the next stacks under it at
    // 1000 + 300 = 1300, moving the position to 1600.
    EXPECT_EQ(l1->Top(), 1000);
    EXPECT_EQ(l1->BodyNum(), 1);
    EXPECT_TRUE(l1->BodyBreak());
    EXPECT_TRUE(l1->IsFilled());
    EXPECT_EQ(l2->Top(), 1300);
    EXPECT_EQ(l2->BodyNum(), 2);
    EXPECT_FALSE(l2->BodyBreak());
    EXPECT_EQ(f.page(1)->BodyPosition(), 1600);
    EXPECT_EQ(f.page(1)->BodyCount(), 2);
    EXPECT_EQ(f.page(1)->BodyGroup(), "L");

    f.doc.PutRowInBody("M", 1);
    // A new group starts with a break at the current position 1600 and moves it by its height to
    // 1800.
    EXPECT_TRUE(m1->BodyBreak());
    EXPECT_EQ(m1->Top(), 1600);
    EXPECT_EQ(f.page(1)->BodyPosition(), 1800);

    // A second InitBody brings the position back to TopBody and forgets the count and the group.
    f.doc.InitBody();
    EXPECT_EQ(f.page(1)->BodyPosition(), 1000);
    EXPECT_EQ(f.page(1)->BodyCount(), 0);
    EXPECT_TRUE(f.page(1)->BodyGroup().isEmpty());
}

// A body of 1000 twips holds four rows of 300 (the fourth starts within it
// and ends below, as the frames a printed edition prepares): a fifth is
// beyond it and gets no place, even where a frame exists for it; a row that
// starts below the body once other groups are stacked is placed there as
// before. Both count as rows that did not fit; a row that starts exactly at
// the body's bottom fits.
TEST(BodyTest, RowsThatDoNotFitAreCounted)
{
    struct Case {
        int bottom;
        int rows;
        int fitting;
    };
    for (const Case c : {Case{2000, 4, 4}, Case{2000, 5, 4}, Case{1900, 4, 4}, Case{1899, 4, 3}}) {
        SCOPED_TRACE(testing::Message() << "bottom " << c.bottom << ", rows " << c.rows);
        DocFixture f(1);
        f.doc.setRowBuild(1);
        f.doc.setTopBody(1000);
        f.doc.setBottomBody(c.bottom);
        QList<ClaCadre*> l;
        for (int r = 1; r <= c.rows; ++r)
            l << addRowFrame(f.doc, 1, "L", r, 300);
        f.doc.InitBody();
        for (int r = 1; r <= c.rows; ++r)
            EXPECT_EQ(f.doc.PutRowInBody("L", int16_t(r)), r <= c.fitting) << r;
        EXPECT_EQ(f.doc.RowsOutOfBody(), c.rows - c.fitting);
        // Row r starts at 1000 + (r - 1) * 300 and gets a place while that start is at or above
        // the bottom: for bottom 1899, floor(899 / 300) + 1 = 3 rows; for 2000 with five rows,
        // floor(1000 / 300) + 1 = 4.
        const int placed = std::min(c.rows, int(std::floor(double(c.bottom - 1000) / 300)) + 1);
        for (int r = 1; r <= c.rows; ++r) {
            EXPECT_EQ(l[r - 1]->IsFilled(), r <= placed) << r;
            EXPECT_EQ(l[r - 1]->Top(), r <= placed ? 1000 + (r - 1) * 300 : 0) << r;
        }
    }

    DocFixture f(1);
    f.doc.setRowBuild(1);
    f.doc.setTopBody(1000);
    f.doc.setBottomBody(2000);
    for (int r = 1; r <= 4; ++r)
        addRowFrame(f.doc, 1, "L", r, 300);
    ClaCadre* m1 = addRowFrame(f.doc, 1, "M", 1, 200);
    f.doc.InitBody();
    for (int r = 1; r <= 4; ++r)
        ASSERT_TRUE(f.doc.PutRowInBody("L", int16_t(r)));
    // A group with no frame in the series is not a row of the body, so the call reports true.
    EXPECT_TRUE(f.doc.PutRowInBody("absent", 9)); // a group the series lacks is no row of the body
    EXPECT_FALSE(f.doc.PutRowInBody("M", 1));
    // The four L rows leave the position at 1000 + 4 * 300 = 2200, below the bottom 2000; M1 is
    // still placed there but reported as not fitting.
    EXPECT_EQ(m1->Top(), 2200);
    EXPECT_TRUE(m1->IsFilled());
    EXPECT_EQ(f.doc.RowsOutOfBody(), 1);
}

TEST(BodyTest, StaticRowsIgnoreTheBody)
{
    DocFixture f(1);
    // RowBuild stays 0, so rows are static and PutRowInBody neither moves the frame from 5000 nor
    // counts it.
    f.doc.setTopBody(1000);
    ClaCadre* l1 = addRowFrame(f.doc, 1, "L", 1, 300);
    f.doc.InitBody();
    f.doc.PutRowInBody("L", 1);
    EXPECT_EQ(l1->Top(), 5000);
    EXPECT_EQ(f.page(1)->BodyCount(), 0);
}

TEST(BodyTest, RowBeyondWhatATopCanHoldIsRefusedWhole)
{
    DocFixture f(1);
    f.doc.setRowBuild(1);
    f.doc.setTopBody(32700);
    ClaCadre* l1 = addRowFrame(f.doc, 1, "L", 1, 300);
    f.doc.InitBody();
    f.doc.PutRowInBody("L", 1);
    // 32700 + 300 = 33000, past the largest int16_t 32767, so a second row could not take that
    // top.
    ASSERT_EQ(f.page(1)->BodyPosition(), 33000);
    // The refusal throws AppError before anything changes: the count stays 1 and the first frame
    // keeps its top.
    EXPECT_THROW(f.doc.PutRowInBody("L", 1), AppError);
    EXPECT_EQ(f.page(1)->BodyCount(), 1);
    EXPECT_EQ(l1->Top(), 32700);
}

TEST(PrintNameTest, FileNameAndHeaders)
{
    struct Case { const char* file; const char* first; const char* last; const char* expect; };
    const Case cases[] = {
        {"Factures", "A12", "A12", "Factures_A12"},
        {"Factures", "A12", "A15", "Factures_A12-A15"},
        {"Factures", "A/12", "B:3", "Factures_A_12-B_3"},
        {"Factures", "", "", "Factures_"},
    };
    for (const Case& c : cases) {
        ClaDoc d;
        d.FileName = c.file;
        d.setFirstHeader(c.first);
        d.setLastHeader(c.last);
        // The print name is the file name, an underscore and the first header, then a dash and the
        // last header when it differs; slash and colon become underscores, and empty headers leave
        // only the underscore.
        EXPECT_EQ(d.GetPrintName(), c.expect) << c.expect;
    }
}
