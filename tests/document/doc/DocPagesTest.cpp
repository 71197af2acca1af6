// Document construction, sheet navigation, adding and deleting sheets, and
// the sheet numbering rules.

#include "DocTestSupport.h"

#include "document/ClaExemp.h"
#include "document/ColExemps.h"
#include "platform/AppError.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using doctest::DocFixture;
using Events = QList<QPair<int, int>>;

TEST(ClaDocTest, NewDocumentStartsEmptyWithItsDefaults)
{
    // CurrentPageIdx 0 stands for no sheet shown, since sheet indexes start at 1, as
    // ItemOutOfRangeIsAnError shows.
    ClaDoc d;
    EXPECT_EQ(d.version(), 9);
    EXPECT_EQ(d.ZoomCode(), "100");
    EXPECT_EQ(d.nbRowVirt(), 1);
    EXPECT_EQ(d.nbColVirt(), 1);
    EXPECT_EQ(d.BookMark(), 1);
    EXPECT_EQ(d.PrevBookmark(), 0);
    EXPECT_EQ(d.SortMark(), 1);
    EXPECT_EQ(d.PrevSortMark(), 0);
    EXPECT_TRUE(d.NewHeader());
    EXPECT_FALSE(d.Modified());
    EXPECT_FALSE(d.Locked());
    EXPECT_EQ(d.OptionsText(), "0000");
    EXPECT_EQ(d.Width() + d.Height() + d.TopMargin() + d.BottomMargin() + d.LeftMargin()
                  + d.RightMargin() + d.TopBody() + d.BottomBody(), 0);
    EXPECT_EQ(d.Pages().Count(), 0);
    EXPECT_EQ(d.CurrentPageIdx(), 0);
    EXPECT_EQ(d.DiffExemps(), nullptr);
    EXPECT_EQ(d.Pages().DocParent(), &d);
}

TEST(ClaDocTest, FirstPageAlwaysRaisesEvenWithoutMove)
{
    // Events are (previous index, new index) pairs. With no sheet, FirstPage still raises (0, 0).
    // In g, construction left index 3 shown, and the second FirstPage raises (1, 1) although
    // nothing moves.
    DocFixture f;
    f.doc.FirstPage();
    EXPECT_EQ(f.events, (Events{{0, 0}}));

    DocFixture g(3);
    g.doc.FirstPage();
    g.doc.FirstPage();
    EXPECT_EQ(g.events, (Events{{3, 1}, {1, 1}}));
}

TEST(ClaDocTest, NavigationDoesNothingAtTheEndsOrWithoutShownSheet)
{
    struct Case { const char* name; int shown; void (*op)(ClaDoc&); };
    // Each case starts from three sheets with index shown current, where 0 means no sheet shown
    // and every move is then ignored.
    const Case cases[] = {
        {"next on last", 3, [](ClaDoc& d) { d.NextPage(); }},
        {"last on last", 3, [](ClaDoc& d) { d.LastPage(); }},
        {"previous on first", 1, [](ClaDoc& d) { d.PreviousPage(); }},
        {"previous without sheet", 0, [](ClaDoc& d) { d.PreviousPage(); }},
        {"next without sheet", 0, [](ClaDoc& d) { d.NextPage(); }},
        {"last without sheet", 0, [](ClaDoc& d) { d.LastPage(); }},
        {"go without sheet", 0, [](ClaDoc& d) { d.GoPage(2); }},
    };
    for (const Case& c : cases) {
        DocFixture f(3);
        f.doc.setCurrentPageIdx(int16_t(c.shown));
        c.op(f.doc);
        EXPECT_TRUE(f.events.isEmpty()) << c.name;
        EXPECT_EQ(f.doc.CurrentPageIdx(), c.shown) << c.name;
    }
}

TEST(ClaDocTest, NavigationFollowsNumbersNotIndexes)
{
    // Inserting before sheet 1 gives index 4 the number 1: numbers 2,3,4,1.
    DocFixture f(3);
    f.doc.GoPage(1);
    f.doc.NewPage(true);
    ASSERT_EQ(f.numbers(), (QList<int>{2, 3, 4, 1}));
    // Both logs are cleared so only the four moves below are checked.
    f.events.clear();
    f.seenCurrent.clear();

    f.doc.NextPage();     // 1 -> 2 : index 4 -> 1
    f.doc.LastPage();     // -> number 4 : index 3
    f.doc.PreviousPage(); // -> number 3 : index 2
    f.doc.FirstPage();    // -> number 1 : index 4
    EXPECT_EQ(f.events, (Events{{4, 1}, {1, 3}, {3, 2}, {2, 4}}));
    // The listener runs after the change.
    EXPECT_EQ(f.seenCurrent, (QList<int>{1, 3, 2, 4}));
}

TEST(ClaDocTest, GoPageIgnoresInvalidTargets)
{
    // GoPage takes indexes. After index 2 is deleted (number 0), targets 0, 5 and -1 are out of
    // range, 2 is the deleted sheet and 3 is already shown, so none of them raises. Index 1 does.
    DocFixture f(4);
    f.doc.GoPage(2);
    f.doc.DeletePage(); // index 2 deleted, index 3 shown
    f.events.clear();
    for (int target : {0, 5, -1, 2, 3}) {
        f.doc.GoPage(int16_t(target));
        EXPECT_TRUE(f.events.isEmpty()) << target;
    }
    f.doc.GoPage(1);
    EXPECT_EQ(f.events, (Events{{3, 1}}));
}

TEST(ClaDocTest, NewPageInsertsBeforeShownOrAppends)
{
    DocFixture ins(3);
    // The new sheet is appended at index 4 but takes number 2, the former 2 and 3 become 3 and 4,
    // and it is shown (2 → 4).
    ins.doc.GoPage(2);
    ins.events.clear();
    ClaPage* p = ins.doc.NewPage(true);
    EXPECT_EQ(p, ins.page(4));
    EXPECT_EQ(ins.numbers(), (QList<int>{1, 3, 4, 2}));
    EXPECT_EQ(ins.events, (Events{{2, 4}}));
    EXPECT_TRUE(ins.doc.Modified());

    DocFixture app(3);
    app.doc.GoPage(2);
    app.doc.NewPage(false);
    EXPECT_EQ(app.numbers(), (QList<int>{1, 2, 3, 4}));

    // Insert while nothing is shown appends.
    DocFixture none(2);
    none.doc.setCurrentPageIdx(0);
    none.doc.NewPage(true);
    EXPECT_EQ(none.numbers(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(none.events, (Events{{0, 3}}));
}

TEST(ClaDocTest, NewSheetTakesTheDocumentOrientation)
{
    DocFixture f(1);
    f.doc.SetOrientation(1);
    EXPECT_EQ(f.doc.NewPage(false)->Orientation(), 1);
}

TEST(ClaDocTest, DeletePageShowsTheFollowingSheetOrThePreviousOne)
{
    // Deleting shows the sheet that takes the deleted number, or the previous one when the last
    // was deleted. The deleted sheet keeps its index with number 0 and is inactive, so Count stays
    // 3 while ActivesCount drops to 2.
    struct Case { int shown; int expectShown; QList<int> numbers; };
    const Case cases[] = {
        {3, 2, {1, 2, 0}},
        {2, 3, {1, 0, 2}},
        {1, 2, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        DocFixture f(3);
        f.doc.GoPage(int16_t(c.shown));
        // The modified flag is cleared so the check below sees only the mark left by DeletePage.
        f.doc.NeedUpdate(false);
        f.events.clear();
        EXPECT_TRUE(f.doc.DeletePage());
        EXPECT_EQ(f.doc.CurrentPageIdx(), c.expectShown) << c.shown;
        EXPECT_EQ(f.events, (Events{{c.shown, c.expectShown}})) << c.shown;
        EXPECT_EQ(f.numbers(), c.numbers) << c.shown;
        EXPECT_FALSE(f.page(c.shown)->IsActive());
        EXPECT_EQ(f.doc.Pages().Count(), 3);
        EXPECT_EQ(f.doc.Pages().ActivesCount(), 2);
        EXPECT_TRUE(f.doc.Modified());
    }
}

TEST(ClaDocTest, DeletePageKeepsTheLastActiveSheet)
{
    // After deleting index 1 only index 2 is active. A second DeletePage returns false, raises
    // nothing and leaves index 2 shown.
    DocFixture f(2);
    f.doc.GoPage(1);
    ASSERT_TRUE(f.doc.DeletePage());
    f.events.clear();
    EXPECT_FALSE(f.doc.DeletePage());
    EXPECT_TRUE(f.events.isEmpty());
    EXPECT_EQ(f.doc.Pages().ActivesCount(), 1);
    EXPECT_EQ(f.doc.CurrentPageIdx(), 2);
}

TEST(ClaDocTest, RefreshNumPageRaisesTheShownSheetTwice)
{
    // One event with the shown index on both sides, (3, 3), and the index itself stays 3.
    DocFixture f(3);
    f.events.clear();
    f.doc.RefreshNumPage();
    EXPECT_EQ(f.events, (Events{{3, 3}}));
    EXPECT_EQ(f.doc.CurrentPageIdx(), 3);
}

TEST(ClaDocTest, SetOrientationBoundsAndReachesEverySheet)
{
    // Every sheet is first set to the opposite orientation so the write is seen. Values other than
    // 1 become 0, on the document and on each sheet, also after a deletion.
    for (int v : {2, -1, 1, 0}) {
        DocFixture f(3);
        f.doc.GoPage(2);
        f.doc.DeletePage();
        for (ClaPage* p : f.doc.Pages().NewEnum())
            p->setOrientation(v == 1 ? 0 : 1);
        f.doc.SetOrientation(int16_t(v));
        const int expect = v == 1 ? 1 : 0;
        EXPECT_EQ(f.doc.Orientation(), expect) << v;
        for (ClaPage* p : f.doc.Pages().NewEnum())
            EXPECT_EQ(p->Orientation(), expect) << v;
    }
}

TEST(ClaDocTest, OptionWritesAndTheirStoredDigits)
{
    ClaDoc d;
    // RowBuild keeps 0..9 and turns 12 and -1 into 0.
    for (auto [v, expect] : {std::pair{12, 0}, {-1, 0}, {1, 1}, {9, 9}}) {
        d.setRowBuild(int16_t(v));
        EXPECT_EQ(d.RowBuild(), expect) << v;
    }
    d.setRowBuild(1);
    d.setSort(12);
    EXPECT_EQ(d.Sort(), 12);
    d.setUnits(1);
    // The digits are units, orientation, row build and sort: units 1, orientation 0, row build 1,
    // and sort 12 written as 9. Reading "01" sets units 0 and orientation 1, and reads the missing
    // digits as 0.
    EXPECT_EQ(d.OptionsText(), "1019");
    EXPECT_EQ(d.Sort(), 9); // the writer brings the option into 0..9 in the document itself
    d.setOptionsText("01");
    EXPECT_EQ(d.Units(), 0);
    EXPECT_EQ(d.Orientation(), 1);
    EXPECT_EQ(d.RowBuild(), 0);
    EXPECT_EQ(d.Sort(), 0);
}

TEST(ClaDocTest, MarksKeepTheirPreviousValue)
{
    ClaDoc d;
    // The previous mark is the value before the last write, even when the same value is written
    // again: 1, then 5.
    d.setBookMark(5);
    EXPECT_EQ(d.PrevBookmark(), 1);
    d.setBookMark(5);
    EXPECT_EQ(d.PrevBookmark(), 5);
    d.setSortMark(4);
    d.setSortMark(7);
    EXPECT_EQ(d.PrevSortMark(), 4);
    EXPECT_EQ(d.SortMark(), 7);
}

// ---------------------------------------------------------------- sheets

TEST(ColPagesTest, AddNumbersInsertedOrAppended)
{
    // Add on three sheets always appends at index 4. Numbers 1 to 3 are inserted and shift the
    // later numbers up, while 4, 5, 0 and -1 all end as number 4.
    struct Case { int num; QList<int> numbers; };
    const Case cases[] = {
        {2, {1, 3, 4, 2}},
        {1, {2, 3, 4, 1}},
        {4, {1, 2, 3, 4}},
        {5, {1, 2, 3, 4}},
        {0, {1, 2, 3, 4}},
        {-1, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        DocFixture f(3);
        f.doc.NeedUpdate(false);
        ClaPage* p = f.doc.Pages().Add(int16_t(c.num));
        ASSERT_NE(p, nullptr) << c.num;
        EXPECT_EQ(p, f.page(4)) << c.num;
        EXPECT_EQ(f.numbers(), c.numbers) << c.num;
        EXPECT_TRUE(f.doc.Modified()) << c.num;
    }
}

TEST(ColPagesTest, AddOnDeletedSheetsKeepsThemAtZero)
{
    // The deleted sheet keeps number 0 through later adds. Add(-3) appends as 3, then Add(1) takes
    // number 1 and shifts 1, 2, 3 to 2, 3, 4.
    DocFixture f(3);
    f.doc.Pages().Delete(2);
    f.doc.Pages().Add(-3);
    f.doc.Pages().Add(1);
    EXPECT_EQ(f.numbers(), (QList<int>{2, 0, 3, 4, 1}));
}

TEST(ColPagesTest, NumberRulesRunWhileSheetsMove)
{
    // Inserting a sheet at 2 among three: the former sheet 2 becomes 3 and
    // keeps its first-series annex; the former sheet 3 becomes the last (4)
    // and loses it.
    DocFixture f(3);
    f.page(2)->setEnclosure(1);
    f.page(3)->setEnclosure(1);
    f.doc.Pages().Add(2);
    EXPECT_EQ(f.page(2)->Enclosure(), 1);
    EXPECT_EQ(f.page(3)->Enclosure(), 0);
    EXPECT_EQ(f.numbers(), (QList<int>{1, 3, 4, 2}));

    // Deleting sheet 1 of three makes the former sheet 3 the last (2): its
    // first-series annex goes; the former sheet 2 (now 1) keeps it.
    DocFixture d(3);
    d.page(2)->setEnclosure(1);
    d.page(3)->setEnclosure(1);
    d.doc.Pages().Delete(1);
    EXPECT_EQ(d.page(2)->Enclosure(), 1);
    EXPECT_EQ(d.page(3)->Enclosure(), 0);

    // Deleting sheet 1 renumbers sheet 2 as 1: no continuation, no last-series annex.
    DocFixture g(3);
    g.page(2)->setEnclosure(2);
    g.page(3)->setIsFollowing(true);
    g.doc.Pages().Delete(1);
    g.doc.Pages().Delete(2);
    EXPECT_EQ(g.page(3)->PageNum(), 1);
    EXPECT_FALSE(g.page(3)->IsFollowing());

    // With two sheets, deleting sheet 1 makes sheet 2 number 1 and clears its last-series annex
    // (2).
    DocFixture h(2);
    h.page(2)->setEnclosure(2);
    h.doc.Pages().Delete(1);
    EXPECT_EQ(h.page(2)->Enclosure(), 0);
}

TEST(ColPagesTest, DeleteTwiceChangesNothingMore)
{
    // The second call on the already deleted index 2 leaves the numbers as they are.
    DocFixture f(3);
    f.doc.Pages().Delete(2);
    f.doc.Pages().Delete(2);
    EXPECT_EQ(f.numbers(), (QList<int>{1, 0, 2}));
}

TEST(ColPagesTest, GetIdxOfNumFindsTheFirstInCollectionOrder)
{
    // 0 also comes back when no sheet carries the number. With none deleted, number 0 gives 0.
    // After deleting indexes 3 and 2, the first zero is index 2, number 2 is index 4, and number 3
    // is gone.
    DocFixture f(4);
    EXPECT_EQ(f.doc.Pages().GetIdxOfNum(0), 0);
    f.doc.Pages().Delete(3);
    f.doc.Pages().Delete(2);
    EXPECT_EQ(f.doc.Pages().GetIdxOfNum(0), 2);
    EXPECT_EQ(f.doc.Pages().GetIdxOfNum(2), 4);
    EXPECT_EQ(f.doc.Pages().GetIdxOfNum(3), 0);
}

TEST(ColPagesTest, ContinuationChains)
{
    // Sheets 2 and 3 continue the one before them, so 1 to 3 form a chain. Its first sheet is 1
    // from any of them and its last is 3, while sheet 4 stands alone.
    DocFixture f(4);
    f.page(2)->setIsFollowing(true);
    f.page(3)->setIsFollowing(true);
    ColPages& pages = f.doc.Pages();
    EXPECT_EQ(pages.GetFirstPageFollowing(f.page(3)), f.page(1));
    EXPECT_EQ(pages.GetFirstPageFollowing(f.page(2)), f.page(1));
    EXPECT_EQ(pages.GetFirstPageFollowing(f.page(4)), f.page(4));
    EXPECT_EQ(pages.GetFirstPageFollowing(f.page(1)), f.page(1));
    const std::pair<int, int> last[] = {{1, 3}, {2, 3}, {3, 3}, {4, 4}};
    for (auto [from, expect] : last)
        EXPECT_EQ(pages.GetLastPageFollowing(int16_t(from)), expect) << from;
}

TEST(ColPagesTest, ItemOutOfRangeIsAnError)
{
    // Item indexes run from 1 to Count, so 0, 3 and -1 on two sheets throw AppError.
    DocFixture f(2);
    for (int idx : {0, 3, -1})
        EXPECT_THROW(f.doc.Pages().Item(idx), AppError) << idx;
}

TEST(ClaPageTest, PropertyBounds)
{
    // Copies are clamped to 1..100, and orientation and enclosure out of range fall to 0. Setting
    // IsFollowing clears an enclosure already set.
    ClaPage p;
    const std::pair<int, int> copies[] = {{0, 1}, {-5, 1}, {250, 100}, {42, 42}};
    for (auto [v, expect] : copies) {
        p.setNbCopy(int16_t(v));
        EXPECT_EQ(p.nbCopy(), expect) << v;
    }
    const std::pair<int, int> orient[] = {{2, 0}, {-1, 0}, {1, 1}};
    for (auto [v, expect] : orient) {
        p.setOrientation(int16_t(v));
        EXPECT_EQ(p.Orientation(), expect) << v;
    }
    const std::pair<int, int> encl[] = {{3, 0}, {-1, 0}, {2, 2}, {1, 1}};
    for (auto [v, expect] : encl) {
        p.setEnclosure(int16_t(v));
        EXPECT_EQ(p.Enclosure(), expect) << v;
    }
    p.setEnclosure(2);
    p.setIsFollowing(true);
    EXPECT_EQ(p.Enclosure(), 0);
    EXPECT_TRUE(p.IsFollowing());
}

TEST(ClaPageTest, OptionTextReadsMissingDigitsAsZero)
{
    // "1" sets only the first digit, the continuation. Written back with enclosure 2 and IsCmd
    // set, it gives "100021", with those two in the fifth and sixth digits.
    ClaPage p;
    p.setOptionsText("1");
    EXPECT_TRUE(p.IsFollowing());
    EXPECT_EQ(p.Orientation(), 0);
    EXPECT_FALSE(p.HeaderFirstPage());
    EXPECT_FALSE(p.HeaderLastPage());
    EXPECT_EQ(p.Enclosure(), 0);
    EXPECT_FALSE(p.IsCmd());
    p.setIsCmd(true);
    p.setEnclosure(2);
    EXPECT_EQ(p.OptionsText(), "100021");
}

TEST(ClaPageTest, PageNumNeedsTheDocument)
{
    // A sheet not held by a document cannot be numbered.
    ClaPage p;
    EXPECT_THROW(p.setPageNum(1), AppError);
}

TEST(ClaPageTest, EnclosureSelectByAnnexKind)
{
    // Enclosure 0 is always selected. Enclosure 1 needs HeaderFirstPage and enclosure 2 needs
    // HeaderLastPage; the other flag is not enough.
    struct Case { int enclosure; bool first; bool last; bool expect; };
    const Case cases[] = {
        {0, false, false, true},
        {1, true, false, true}, {1, false, true, false},
        {2, false, true, true}, {2, true, false, false},
    };
    for (const Case& c : cases) {
        ClaPage p;
        p.setEnclosure(int16_t(c.enclosure));
        p.setHeaderFirstPage(c.first);
        p.setHeaderLastPage(c.last);
        EXPECT_EQ(p.EnclosureSelect(), c.expect) << c.enclosure << c.first << c.last;
    }
}
