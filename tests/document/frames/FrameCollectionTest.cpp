// The frame collection: keys, deletion, multi-line rows (matrix, row
// copies), the edition preparation and the routines over the current series.

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "platform/AppError.h"
#include "tests/common/TestSupport.h"
#include "tests/common/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own ClaDoc, so generated keys start again at "Cadre 1" and the 1-based
// indices follow the order of the add calls, which the numbered comments in the tests rely on.
class FrameCollection : public ::testing::Test
{
protected:
    ColCadres& cadres() { return doc.Cadres(); }

    // Adds an unnamed frame on the given sheet, so the collection generates its key, then sets its
    // row group and row number. The defaults (empty group, row 0) make a plain frame, row 1 a
    // matrix and higher numbers its row copies.
    ClaCadre* add(int16_t pageIdx, const QString& group = QString(), int16_t rowNum = 0)
    {
        ClaCadre* c = cadres().Add(pageIdx, QString());
        EXPECT_NE(c, nullptr);
        c->setRowGroup(group);
        c->setRowNum(rowNum);
        return c;
    }

    ClaDoc doc;
};

} // namespace

TEST_F(FrameCollection, KeysAreNeverReused)
{
    // Indices are 1-based and keys follow the generator's counter, so the third frame is Item(3)
    // with key "Cadre 3".
    for (int i = 0; i < 3; ++i)
        add(1);
    EXPECT_EQ(cadres().Item(1)->Key(), QStringLiteral("Cadre 1"));
    EXPECT_EQ(cadres().Item(3)->Key(), QStringLiteral("Cadre 3"));
    EXPECT_EQ(cadres().Item(2)->DocParent(), &doc);
    EXPECT_TRUE(doc.Modified());

    // The flag is reset before the deletion, so the Modified check that follows concerns Delete
    // alone.
    doc.NeedUpdate(false);
    // Key lookup ignores case. The deleted frame stays in the collection as inactive, so Count
    // keeps counting it (4 after the next add) while ActivesCount leaves it out (3).
    cadres().Delete(QStringLiteral("CADRE 2"));
    EXPECT_TRUE(doc.Modified());
    EXPECT_FALSE(cadres().Item(2)->IsActive());
    // The key counter never goes back: with "Cadre 2" deleted, the fourth frame still gets "Cadre
    // 4".
    EXPECT_EQ(add(1)->Key(), QStringLiteral("Cadre 4"));
    EXPECT_EQ(cadres().Count(), 4);
    EXPECT_EQ(cadres().ActivesCount(), 3);

    // A requested name that matches an existing key in another case is not used, and the frame
    // falls back to the next generated key, "Cadre 5".
    EXPECT_EQ(cadres().Add(2, QStringLiteral("cadre 1"))->Key(), QStringLiteral("Cadre 5"));
    // A free name is kept as given, and lookup matches it case-insensitively even with the
    // accented letter.
    ClaCadre* named = cadres().Add(2, QStringLiteral("Entête"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Key(), QStringLiteral("Entête"));
    EXPECT_EQ(named->PageIdx(), 2);
    EXPECT_EQ(cadres().Item(QStringLiteral("ENTÊTE")), named);
    // A deleted frame's key still counts as taken.
    EXPECT_TRUE(cadres().ExistKey(QStringLiteral("cadre 2")));

    // After six adds the valid indices run from 1 to 6. Index 0, index 7, an unknown key and
    // deletion at a bad index all raise AppError instead of returning null.
    EXPECT_THROW(cadres().Item(0), AppError);
    EXPECT_THROW(cadres().Item(7), AppError);
    EXPECT_THROW(cadres().Item(QStringLiteral("Cadre 9")), AppError);
    EXPECT_THROW(cadres().Delete(9), AppError);
}

TEST_F(FrameCollection, InitEditionRepeatsTheMatrixInItsRowCopies)
{
    add(1);                                                     // 1
    ClaCadre* matrix = add(1, QStringLiteral("L"), 1);          // 2
    matrix->Champs.Add(int16_t(3), QStringLiteral("Article"))->setIsRow(true);
    matrix->Conds.Add();
    add(1, QStringLiteral("M"), 2);                             // 3: row of another group
    add(1);                                                     // 4
    ClaCadre* r2 = add(1, QStringLiteral("L"), 2);              // 5
    ClaCadre* r3 = add(1, QStringLiteral("L"), 3);              // 6
    // Frame 4 is deleted before InitEdition, yet the loop below still finds its own model key and
    // RowMove set.
    cadres().Delete(4);

    // After InitEdition every frame, deleted or not and rows included, has itself as model and
    // RowMove set. Frames with no matrix to copy from keep their own index as MemoIdx.
    cadres().InitEdition();
    for (int i = 1; i <= cadres().Count(); ++i) {
        ClaCadre* c = cadres().Item(i);
        EXPECT_EQ(c->ModelKey(), c->Key()) << i;
        EXPECT_TRUE(c->RowMove()) << i;
    }
    EXPECT_EQ(cadres().Item(1)->MemoIdx(), 1);
    EXPECT_EQ(cadres().Item(3)->MemoIdx(), 3);
    EXPECT_EQ(cadres().Item(4)->MemoIdx(), 4);
    // Rows 2 and 3 of group "L" point to the matrix at index 2 and receive copies of its field at
    // index 3 and of its one condition.
    for (ClaCadre* r : {r2, r3}) {
        EXPECT_EQ(r->MemoIdx(), 2);
        ASSERT_NE(r->Champs.GetItemByFieldIndex(3), nullptr);
        EXPECT_EQ(r->Champs.GetItemByFieldIndex(3)->Variable(), QStringLiteral("Article"));
        EXPECT_EQ(r->Conds.Count(), 1);
    }
    // Group "M" has no row-1 frame, so its row 2 gets nothing copied.
    EXPECT_EQ(cadres().Item(3)->Champs.Count(), 0);

    // A further row arriving in the edition.
    ClaCadre* r4 = add(1, QStringLiteral("L"), 4);
    // A row added after InitEdition is set up from the matrix at index 2. Unlike InitEdition,
    // which leaves each model key on the frame itself, this gives the new row the matrix's key as
    // model, the matrix's index as MemoIdx and a copy of its fields.
    cadres().InitRowEdition(2);
    EXPECT_EQ(r4->ModelKey(), matrix->Key());
    EXPECT_EQ(r4->MemoIdx(), 2);
    EXPECT_NE(r4->Champs.GetItemByFieldIndex(3), nullptr);
}

TEST_F(FrameCollection, FillReachesTheRowsOfTheCurrentSeries)
{
    struct FrameDef { int16_t page; int16_t rowNum; };
    // Frame 1 is on sheet 1 and frame 2 is plain on sheet 2. Frames 3 to 5 are rows 1 to 3 of "L"
    // on sheet 2, and frame 6 is a row 3 on sheet 3. Each one holds a field "Qte".
    const FrameDef frames[] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 3}};
    for (const FrameDef& s : frames) {
        ClaCadre* c = add(s.page, s.rowNum ? QStringLiteral("L") : QString(), s.rowNum);
        c->Champs.Add(int16_t(1), QStringLiteral("Qte"));
    }
    // The bookmark starts the current series at sheet 2, so Fill never reaches frame 1 on sheet 1.
    doc.setBookMark(2);

    // Each string has one character per frame in index order. Row 0 reaches every frame of the
    // series. Any other row reaches the plain frame and only the rows with that number: row 3
    // reaches frames 5 and 6, while row 7, which no frame has, leaves just frame 2.
    const struct { int16_t row; const char* reached; } cases[] = {
        {3, "010011"},
        {0, "011111"},
        {1, "011000"},
        {7, "010000"},
    };
    for (const auto& c : cases) {
        // Clearing first removes the values written by the previous case; otherwise a leftover "5"
        // would be counted again.
        cadres().Clear();
        QString code = QStringLiteral("Qte  ");
        QString value = QStringLiteral("5  ");
        // Fill takes code and value by reference and trims their trailing spaces in place, as the
        // next two checks show.
        cadres().Fill(code, c.row, value);
        EXPECT_EQ(code, QStringLiteral("Qte"));
        EXPECT_EQ(value, QStringLiteral("5"));
        QString reached;
        for (int i = 1; i <= cadres().Count(); ++i)
            reached += cadres().Item(i)->Champs.Item(1)->Value() == QLatin1String("5") ? u'1' : u'0';
        EXPECT_EQ(reached, QString::fromUtf8(c.reached)) << "row " << c.row;
    }
}

TEST_F(FrameCollection, LastRowIndexOfTheCurrentSeries)
{
    add(1, QStringLiteral("L"), 1);   // 1
    add(1, QStringLiteral("L"), 2);   // 2
    add(2, QStringLiteral("L"), 1);   // 3
    add(2, QStringLiteral("l"), 1);   // 4: groups compare exactly
    // The result is the index of the last frame with that group and row. For row 1, frames 1 and 3
    // match and 3 wins; frame 4 is left out because "l" differs from "L".
    EXPECT_EQ(cadres().GetLastRowIdx(QStringLiteral("L"), 1), 3);
    EXPECT_EQ(cadres().GetLastRowIdx(QStringLiteral("L"), 2), 2);
    doc.setBookMark(2);
    // With the series starting at sheet 2, frame 2 on sheet 1 no longer counts and 0 means no
    // match, while frame 3 still does.
    EXPECT_EQ(cadres().GetLastRowIdx(QStringLiteral("L"), 2), 0);
    EXPECT_EQ(cadres().GetLastRowIdx(QStringLiteral("L"), 1), 3);
    doc.setBookMark(3);
    // Once a series starts at sheet 3 no frame is in it, so even row 1 gives 0.
    EXPECT_EQ(cadres().GetLastRowIdx(QStringLiteral("L"), 1), 0);
    // The matrix lookup finds frame 4 on sheet 2 although the series now starts at sheet 3. It
    // matches the group exactly and returns null for an unknown group.
    EXPECT_EQ(cadres().GetMatrixByGroup(QStringLiteral("l")), cadres().Item(4));
    EXPECT_EQ(cadres().GetMatrixByGroup(QStringLiteral("X")), nullptr);
}

// The count is how many matrix heights fit between the matrix's top and a limit, truncated. With
// no frame below, the limit is the document height: (16837 − 2000) / 500 = 29.67 gives 29.
TEST_F(FrameCollection, RowCountBelowTheMatrix)
{
    doc.setHeight(16837);
    ClaCadre* matrix = add(1, QStringLiteral("L"), 1);
    matrix->setTop(2000);
    matrix->setHeight(500);
    EXPECT_EQ(cadres().CalculateRowCount(matrix), 29);

    ClaCadre* below = add(3);                    // any sheet counts
    below->setTop(6100);
    // The top of the frame below becomes the limit: (6100 − 2000) / 500 = 8.2 gives 8, even though
    // that frame is on sheet 3 and the matrix on sheet 1.
    EXPECT_EQ(cadres().CalculateRowCount(matrix), 8);
    ClaCadre* touching = add(1);                 // top at the matrix's bottom: not below it
    touching->setTop(2500);
    // The touching frame would have given (2500 − 2000) / 500 = 1. The count stays 8, so a frame
    // must start strictly below the matrix's bottom to limit it.
    EXPECT_EQ(cadres().CalculateRowCount(matrix), 8);
    cadres().Delete(below->Key());               // inactive frames do not count
    // With the deleted frame ignored and the touching one not below, the limit falls back to the
    // document height.
    EXPECT_EQ(cadres().CalculateRowCount(matrix), 29);

    matrix->setHeight(0);
    // A zero matrix height is reported as an AppError rather than as a division by zero.
    EXPECT_THROW(cadres().CalculateRowCount(matrix), AppError);
}

// The argument picks a sheet, and 0 means all sheets. Only matrices (row 1) count, so the plain
// 9000 frame and the 900 row 2 of "M" are ignored: 0 gives 700 from sheet 2, 1 gives 400, and a
// sheet without a matrix or an empty collection gives 0.
TEST_F(FrameCollection, TallestMatrix)
{
    EXPECT_EQ(cadres().GetMatrixMaxHeight(0), 0);
    add(1)->setHeight(9000);
    add(1, QStringLiteral("L"), 1)->setHeight(400);
    add(2, QStringLiteral("M"), 1)->setHeight(700);
    add(2, QStringLiteral("M"), 2)->setHeight(900);
    EXPECT_EQ(cadres().GetMatrixMaxHeight(0), 700);
    EXPECT_EQ(cadres().GetMatrixMaxHeight(1), 400);
    EXPECT_EQ(cadres().GetMatrixMaxHeight(3), 0);
}

TEST_F(FrameCollection, RowSettingsPassFromTheMatrixToItsCopies)
{
    ClaCadre* matrix = add(1, QStringLiteral("L"), 1);
    ClaCadre* r2 = add(1, QStringLiteral("L"), 2);
    ClaCadre* r3 = add(2, QStringLiteral("L"), 3);
    ClaCadre* other = add(1, QStringLiteral("M"), 2);
    ClaChamp* champ = r2->Champs.Add(int16_t(1), QStringLiteral("A"));
    r2->setTop(1234);
    matrix->setRowCount(3);
    matrix->setRowMove(true);
    matrix->setBackColor(0x123456);
    matrix->setAltLine(true);
    matrix->setAltColor(0x00AA00);
    matrix->setOutLine(2);
    matrix->setOutLineLeft(1);
    matrix->setVertLine(1);
    matrix->setInLineColor(7);

    // UpdateRows copies the row count, move flag, colours and line settings from the matrix to the
    // frames of its group on any sheet (r3 is on sheet 2). Frames of group "M" are untouched.
    cadres().UpdateRows(matrix);
    for (ClaCadre* r : {r2, r3}) {
        EXPECT_EQ(r->RowCount(), 3);
        EXPECT_TRUE(r->RowMove());
        EXPECT_EQ(r->BackColor(), 0x123456);
        EXPECT_TRUE(r->AltLine());
        EXPECT_EQ(r->AltColor(), 0x00AA00);
        EXPECT_EQ(r->OutLine(), 2);
        EXPECT_EQ(r->OutLineLeft(), 1);
        EXPECT_EQ(r->VertLine(), 1);
        EXPECT_EQ(r->InLineColor(), 7);
    }
    EXPECT_EQ(champ->TextBkColorValue(), 0x123456);   // through SetBackColor
    EXPECT_EQ(r2->Top(), 1234);                       // geometry untouched
    EXPECT_EQ(other->RowCount(), 0);

    // SetMatrix1Row sets one row and clears RowMove on the matrix and on its row copies alike.
    cadres().SetMatrix1Row();
    EXPECT_EQ(matrix->RowCount(), 1);
    EXPECT_FALSE(matrix->RowMove());
    EXPECT_EQ(r3->RowCount(), 1);
    EXPECT_FALSE(r3->RowMove());

    // DropRows clears the row count of the copies but leaves their group and number, while the
    // matrix itself leaves the group entirely.
    cadres().DropRows(matrix);
    EXPECT_EQ(r2->RowCount(), 0);
    EXPECT_EQ(r3->RowCount(), 0);
    EXPECT_EQ(r3->RowGroup(), QStringLiteral("L"));
    EXPECT_EQ(r3->RowNum(), 3);
    EXPECT_EQ(matrix->RowGroup(), QString());
    EXPECT_EQ(matrix->RowNum(), 0);
    EXPECT_EQ(matrix->RowCount(), 0);

    // Only frames whose group is exactly "L" are renamed. The matrix already left that group at
    // DropRows, and "M" keeps its name.
    cadres().UpdateRowGroup(QStringLiteral("L"), QStringLiteral("Lignes"));
    EXPECT_EQ(r2->RowGroup(), QStringLiteral("Lignes"));
    EXPECT_EQ(other->RowGroup(), QStringLiteral("M"));
}

TEST_F(FrameCollection, CloneCopiesLookRowsAndContentsButNotPlacement)
{
    ClaCadre* src = add(1, QStringLiteral("L"), 1);
    // The four values come back as Left, Top, Width and Height in that order.
    src->setGeometryValues(10, 20, 300, 400);
    src->setTitle(QStringLiteral("titre"));
    src->SetPosition(5, 6);
    src->setBodyNum(3);
    src->setBodyBreak(true);
    src->setIsFilled(true);
    src->setOutLine(1);
    src->setOutLineStyle(3);
    src->setAltColor(0x111111);
    src->setRowCount(4);
    src->setMemoIdx(9);
    src->setModelKey(QStringLiteral("Cadre 1"));
    src->Champs.Add(int16_t(2), QStringLiteral("A"))->setTextBkColor(42);
    // The plain setter changes only the frame, unlike SetBackColor, so the field keeps background
    // 42 in the source and in the clone.
    src->setBackColor(0x222222);
    src->Conds.Add();

    // An empty name gives the clone the next generated key, and it goes on the given sheet. It
    // copies geometry, look, row membership, memo and model values and conditions. Title,
    // position, body number, body break and the filled flag start over.
    ClaCadre* c = cadres().Clone(src, 2, QString());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Key(), QStringLiteral("Cadre 2"));
    EXPECT_EQ(c->PageIdx(), 2);
    EXPECT_EQ(c->Left(), 10);
    EXPECT_EQ(c->Top(), 20);
    EXPECT_EQ(c->Width(), 300);
    EXPECT_EQ(c->Height(), 400);
    EXPECT_EQ(c->OutLine(), 1);
    EXPECT_EQ(c->OutLineStyle(), 3);
    EXPECT_EQ(c->AltColor(), 0x111111);
    EXPECT_EQ(c->BackColor(), 0x222222);
    EXPECT_EQ(c->Champs.Item(1)->TextBkColorValue(), 42);   // fields keep their own background
    EXPECT_EQ(c->RowGroup(), QStringLiteral("L"));
    EXPECT_EQ(c->RowNum(), 1);
    EXPECT_EQ(c->RowCount(), 4);
    EXPECT_EQ(c->MemoIdx(), 9);
    EXPECT_EQ(c->ModelKey(), QStringLiteral("Cadre 1"));
    EXPECT_EQ(c->Conds.Count(), 1);
    EXPECT_EQ(c->Title(), QString());
    EXPECT_EQ(c->PositionX(), 0);
    EXPECT_EQ(c->BodyNum(), 0);
    EXPECT_FALSE(c->BodyBreak());
    EXPECT_FALSE(c->IsFilled());
    // A null source gives null rather than a new frame.
    EXPECT_EQ(cadres().Clone(nullptr, 1, QString()), nullptr);
}

TEST_F(FrameCollection, CarbonCopyTakesTheLatestCounterpartOfThePreviousSeries)
{
    // Series 1 on sheets 1-2, series 2 on sheets 3-4.
    const struct { int16_t page; const char* model; const char* value; } frames[] = {
        {1, "A", "a-old"}, {2, "A", "a-newer"}, {2, "B", "b"}, {1, "C", "c"},
        {3, "A", ""}, {4, "B", ""}, {3, "D", "d-own"},
    };
    for (const auto& f : frames) {
        ClaCadre* c = add(f.page);
        c->setModelKey(QString::fromUtf8(f.model));
        c->Champs.Add(int16_t(1), QStringLiteral("V"))->setValue(QString::fromUtf8(f.value));
    }
    // Two marks make two series, sheets 1–2 and 3–4, and CarbonCopy fills the current (second)
    // series from the previous one.
    doc.setBookMark(1);
    doc.setBookMark(3);
    cadres().CarbonCopy();
    // Frames 1–4 of the first series keep their values. Frame 5 (model "A") takes "a-newer" from
    // frame 2, the later of the two "A" frames, and frame 6 takes "b". Frame 7's model "D" has no
    // counterpart, so it keeps "d-own".
    const char* expected[] = {"a-old", "a-newer", "b", "c", "a-newer", "b", "d-own"};
    for (int i = 1; i <= cadres().Count(); ++i)
        EXPECT_EQ(cadres().Item(i)->Champs.Item(1)->Value(), QString::fromUtf8(expected[i - 1])) << i;
}

TEST_F(FrameCollection, PageNumbersReachTheFramesOfTheSeries)
{
    ClaPage* p1 = doc.Pages().Add(0);
    ClaPage* p2 = doc.Pages().Add(0);
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    p1->setPhysicalPage(4);
    p2->setPhysicalPage(5);
    p2->setHeaderLastPage(true);
    for (int16_t page : {1, 2}) {
        ClaCadre* c = add(page);
        c->Champs.Add(int16_t(1), QStringLiteral("NumPage"));
        c->Champs.Add(int16_t(2), QStringLiteral("DernierePage"));
    }
    // FillPageNum writes each sheet's physical page number into "NumPage", and "1" or "0" into
    // "DernierePage" according to HeaderLastPage. Sheet 1 gives "4"/"0" and sheet 2 gives "5"/"1".
    cadres().FillPageNum();
    EXPECT_EQ(cadres().Item(1)->Champs.Item(1)->Value(), QStringLiteral("4"));
    EXPECT_EQ(cadres().Item(1)->Champs.Item(2)->Value(), QStringLiteral("0"));
    EXPECT_EQ(cadres().Item(2)->Champs.Item(1)->Value(), QStringLiteral("5"));
    EXPECT_EQ(cadres().Item(2)->Champs.Item(2)->Value(), QStringLiteral("1"));
}

TEST_F(FrameCollection, ClearRowTouchesOnlyRowFrames)
{
    ClaCadre* plain = add(1);
    ClaCadre* row = add(1, QStringLiteral("L"), 2);
    for (ClaCadre* c : {plain, row}) {
        c->setIsFilled(true);
        c->setBodyNum(2);
        c->setBodyBreak(true);
    }
    // ClearRow resets the filled flag, body number and body break only on frames with a nonzero
    // row number; the plain frame keeps all three.
    cadres().ClearRow();
    EXPECT_TRUE(plain->IsFilled());
    EXPECT_EQ(plain->BodyNum(), 2);
    EXPECT_FALSE(row->IsFilled());
    EXPECT_EQ(row->BodyNum(), 0);
    EXPECT_FALSE(row->BodyBreak());
    // Clear resets the plain frame too.
    cadres().Clear();
    EXPECT_FALSE(plain->IsFilled());
    EXPECT_FALSE(plain->BodyBreak());
}
