// Field collection (keys, lookups, removal, drain, clone) and the field's
// conditions and run-time values.

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/ColChamps.h"
#include "document/ClaPage.h"
#include "document/ColExemps.h"
#include "platform/AppError.h"
#include "tests/common/TestSupport.h"
#include "tests/common/QtPrinters.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Each test gets a new document holding one frame. NeedUpdate(false) is called after the frame is
// made, so that later Modified() checks reflect only what the test itself does.
class FieldsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cadre = doc.Cadres().Add(1, QString());
        ASSERT_NE(cadre, nullptr);
        doc.NeedUpdate(false);
    }

    // A chain Cond 1 -> Cond 2 on the given conditions.
    static void chainOfTwo(ColConds& conds)
    {
        ClaCond* a = conds.Add();
        ClaCond* b = conds.Add();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        a->setTitle(QStringLiteral("premier"));
        b->setTitle(QStringLiteral("second"));
        a->setNextKey(1, b->Key());
        conds.setFirstKey(a->Key());
    }

    ClaDoc doc;
    ClaCadre* cadre = nullptr;
};

} // namespace

// A positive field number gets a space before it, "TxIdx 5", where a negative one puts its minus
// sign, "TxIdx-3". Key lookup ignores case, and Item with an integer is a position counted from 1.
TEST_F(FieldsTest, KeysFromFieldNumbersAndLookups)
{
    ColChamps& champs = cadre->Champs;
    ClaChamp* f = champs.Add(int16_t(5), QStringLiteral("Nom"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Key(), QStringLiteral("TxIdx 5"));
    EXPECT_EQ(f->Variable(), QStringLiteral("Nom"));
    EXPECT_EQ(f->CadreParent(), cadre);
    EXPECT_EQ(f->DocParent(), &doc);
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(champs.GetItemByFieldIndex(5), f);
    EXPECT_EQ(champs.Item(QStringLiteral("TXIDX 5")), f);
    EXPECT_EQ(champs.Item(1), f);
    EXPECT_EQ(f->TxFieldIndex(), 5);

    ClaChamp* neg = champs.Add(int16_t(-3), QStringLiteral("X"));
    ASSERT_NE(neg, nullptr);
    EXPECT_EQ(neg->Key(), QStringLiteral("TxIdx-3"));
    // A key given as text gets no prefix, so "5" and "TxIdx 5" can exist side by side.
    ClaChamp* text = champs.Add(QStringLiteral("5"), QStringLiteral("Y"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Key(), QStringLiteral("5"));           // a text key is kept as it is

    EXPECT_EQ(champs.Item(QStringLiteral("TxIdx 99")), nullptr);
    // With three fields present, positions 0 and 4 and unknown keys return nullptr rather than
    // throwing.
    EXPECT_EQ(champs.Item(0), nullptr);
    EXPECT_EQ(champs.Item(4), nullptr);
    EXPECT_EQ(champs.GetItemByFieldIndex(12), nullptr);

    ClaChamp* accented = champs.Add(QStringLiteral("Clé"), QStringLiteral("Z"));
    ASSERT_NE(accented, nullptr);
    // Case matching covers É, but accents are not folded, so "Cle" finds nothing.
    EXPECT_EQ(champs.Item(QStringLiteral("CLÉ")), accented);   // case ignored beyond ASCII too
    EXPECT_EQ(champs.Item(QStringLiteral("Cle")), nullptr);
    EXPECT_EQ(champs.Item(QStringLiteral("TxIdx")), nullptr);  // a prefix is not the key
}

// A duplicate key makes Add return nullptr and leave the count at one, and the box title carries
// the variable of the rejected field.
TEST_F(FieldsTest, DuplicateKeyShowsTheBoxAndGivesNoField)
{
    testsupport::MsgBoxRecorder boxes;
    ASSERT_NE(cadre->Champs.Add(int16_t(5), QStringLiteral("Nom")), nullptr);
    EXPECT_EQ(cadre->Champs.Add(int16_t(5), QStringLiteral("Prenom")), nullptr);
    EXPECT_EQ(cadre->Champs.Count(), 1);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : Add (Prenom)"));

    // A clone onto a taken key reports once, through Add.
    ClaChamp source;
    source.setVariable(QStringLiteral("Z"));
    // Key 5 is already taken. Clone returns nullptr and the box count rises by exactly one, so
    // Clone adds no box of its own.
    EXPECT_EQ(cadre->Champs.Clone(int16_t(5), &source), nullptr);
    EXPECT_EQ(boxes.boxes.size(), 2);
}

// TxFieldIndex throws AppError unless the key is "TxIdx" followed by a number; "TxIdx" alone and a
// non-numeric tail both fail.
TEST_F(FieldsTest, TxFieldIndexOfAParameterFieldIsAnError)
{
    ClaChamp f;
    for (const char* key : {"%1", "TxIdx", "TxIdx abc"}) {
        f.setKey(QString::fromUtf8(key));
        EXPECT_THROW(f.TxFieldIndex(), AppError) << key;
    }
    f.setKey(QStringLiteral("TxIdx 12"));
    EXPECT_EQ(f.TxFieldIndex(), 12);
}

// Each run-time error number has one wording, wherever it is raised.
TEST_F(FieldsTest, OneWordingPerErrorNumber)
{
    ClaChamp* f = cadre->Champs.Add(int16_t(1), QStringLiteral("Nom"));
    ASSERT_NE(f, nullptr);
    ClaPage* page = doc.NewPage(false);
    ASSERT_NE(page, nullptr);
    // Each row raises the error from a different class. The check ties the number to the text and
    // the text to apperr::text for that number, so changing a wording in one place fails here.
    const struct {
        const char* what;
        std::function<void()> raise;
        int number;
        const char* text;
    } cases[] = {
        {"field number of a parameter", [] { ClaChamp p; p.setKey(QStringLiteral("%1")); p.TxFieldIndex(); }, 13,
         "Type incompatible"},
        {"colour that is no number", [f] { f->setForeColor(QStringLiteral("rouge")); }, 13, "Type incompatible"},
        {"field index", [this] { cadre->Champs.Remove(7); }, 9, "L'indice n'appartient pas à la sélection"},
        {"copy index", [page] { page->Exemps().Item(3); }, 9, "L'indice n'appartient pas à la sélection"},
        {"copy key", [page] { page->Exemps().Item(QStringLiteral("Exemp 9")); }, 5,
         "Argument ou appel de procédure incorrect"},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            // ADD_FAILURE rather than FAIL lets the loop go on to the remaining rows.
            ADD_FAILURE() << c.what << " raised nothing";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), c.number) << c.what;
            EXPECT_EQ(e.description(), QString::fromUtf8(c.text)) << c.what;
            EXPECT_EQ(e.description(), apperr::text(c.number)) << c.what;
        }
    }
}

// DeleteByFieldIndex removes by field number without setting Modified, while Remove by key does
// set it. A missing number, key or position throws AppError.
TEST_F(FieldsTest, RemovalMarksModifiedExceptByFieldIndex)
{
    ColChamps& champs = cadre->Champs;
    champs.Add(int16_t(1), QStringLiteral("A"));
    champs.Add(int16_t(2), QStringLiteral("B"));
    champs.Add(int16_t(3), QStringLiteral("C"));
    doc.NeedUpdate(false);

    champs.DeleteByFieldIndex(2);
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(champs.Count(), 2);
    EXPECT_THROW(champs.DeleteByFieldIndex(2), AppError);

    // The lower-case "txidx 1" still matches. After fields 2 and 1 are gone, only "C" remains, at
    // position 1.
    champs.Remove(QStringLiteral("txidx 1"));
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(champs.Item(1)->Variable(), QStringLiteral("C"));
    EXPECT_THROW(champs.Remove(QStringLiteral("TxIdx 9")), AppError);
    EXPECT_THROW(champs.Remove(5), AppError);
}

// Drain deletes each field whose Exist flag was not set since InitDrain, and the survivors keep
// their relative order.
TEST_F(FieldsTest, DrainRemovesUnmarkedFields)
{
    ColChamps& champs = cadre->Champs;
    champs.InitDrain();
    // On an empty collection Drain removes nothing and leaves Modified false.
    champs.Drain();                                        // nothing to drain
    EXPECT_FALSE(doc.Modified());

    for (int16_t i = 1; i <= 4; ++i)
        champs.Add(i, QStringLiteral("V%1").arg(i));
    champs.InitDrain();
    champs.GetItemByFieldIndex(2)->setExist(true);
    champs.GetItemByFieldIndex(4)->setExist(true);
    doc.NeedUpdate(false);
    champs.Drain();
    ASSERT_EQ(champs.Count(), 2);
    EXPECT_EQ(champs.Item(1)->Key(), QStringLiteral("TxIdx 2"));
    EXPECT_EQ(champs.Item(2)->Key(), QStringLiteral("TxIdx 4"));
    EXPECT_TRUE(doc.Modified());

    // This second InitDrain clears the marks set on fields 2 and 4, so Drain now removes both and
    // the count falls to zero.
    champs.InitDrain();
    champs.Drain();
    EXPECT_EQ(champs.Count(), 0);
}

// Colours are read and written as decimal text, and trailing spaces are dropped on set. A
// non-number or an over-large number throws AppError and leaves the colour at "0".
TEST_F(FieldsTest, ColoursAreExchangedAsTexts)
{
    ClaChamp f;
    EXPECT_EQ(f.TextBkColor(), QStringLiteral("16777215"));
    EXPECT_EQ(f.ForeColor(), QStringLiteral("0"));
    f.setTextBkColor(QStringLiteral("255   "));
    EXPECT_EQ(f.TextBkColor(), QStringLiteral("255"));
    EXPECT_EQ(f.TextBkColorValue(), 255);
    EXPECT_THROW(f.setForeColor(QStringLiteral("rouge")), AppError);
    EXPECT_THROW(f.setForeColor(QStringLiteral("99999999999")), AppError);
    EXPECT_EQ(f.ForeColor(), QStringLiteral("0"));
}

// Options() shows three flags as digits, and setIsRow(true) changes the third to 1. After
// setOptions("1x"), CtLength is on while CanModify and IsRow are off, even though IsRow was set
// before.
TEST_F(FieldsTest, OptionDigitsAndTrimmedPatterns)
{
    ClaChamp f;
    EXPECT_EQ(f.Options(), QStringLiteral("000"));
    EXPECT_EQ(f.DataType(), QStringLiteral("A"));
    EXPECT_TRUE(f.CondSelect());
    f.setIsRow(true);
    EXPECT_EQ(f.Options(), QStringLiteral("001"));
    f.setOptions(QStringLiteral("1x"));
    EXPECT_TRUE(f.CtLength());
    EXPECT_FALSE(f.CanModify());
    EXPECT_FALSE(f.IsRow());
    // Leading spaces of the pattern are kept and trailing ones dropped.
    f.setFormatStr(QStringLiteral("  0.00  "));
    EXPECT_EQ(f.FormatStr(), QStringLiteral("  0.00"));
    for (const char* t : {"C", "I", "T"}) {
        f.setDataType(QString::fromUtf8(t));
        EXPECT_TRUE(f.WithExpr()) << t;
    }
    // The lower-case "c" returns false where "C" returns true, so the type comparison is
    // case-sensitive.
    for (const char* t : {"A", "N", "c", ""}) {
        f.setDataType(QString::fromUtf8(t));
        EXPECT_FALSE(f.WithExpr()) << t;
    }
}

// Clone copies the attributes, the value and the condition chain onto the new key. CondExpr is the
// exception and comes out empty. For a row field the value is not copied.
TEST_F(FieldsTest, CloneCopiesAttributesValueAndChain)
{
    ClaChamp* src = cadre->Champs.Add(int16_t(1), QStringLiteral("Nom"));
    src->setLabel(QStringLiteral("Nom client"));
    src->setDataType(QStringLiteral("N"));
    src->setLength(8);
    src->setFormatStr(QStringLiteral("0.0"));
    src->setCodage(QStringLiteral("code128B"));
    src->setTextBkColor(123);
    src->setFontName(QStringLiteral("Arial"));
    src->setFontBold(1);
    src->setCtLength(true);
    src->setValue(QStringLiteral("val"));
    src->setCondExpr(QStringLiteral("img.png"));
    chainOfTwo(src->Conds);

    ClaChamp* copy = cadre->Champs.Clone(int16_t(7), src);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Key(), QStringLiteral("TxIdx 7"));
    EXPECT_EQ(copy->Label(), src->Label());
    EXPECT_EQ(copy->DataType(), QStringLiteral("N"));
    EXPECT_EQ(copy->Length(), 8);
    EXPECT_EQ(copy->FormatStr(), QStringLiteral("0.0"));
    EXPECT_EQ(copy->Codage(), QStringLiteral("code128B"));
    EXPECT_EQ(copy->TextBkColorValue(), 123);
    EXPECT_EQ(copy->FontName(), QStringLiteral("Arial"));
    EXPECT_EQ(copy->FontBold(), 1);
    EXPECT_TRUE(copy->CtLength());
    EXPECT_EQ(copy->Value(), QStringLiteral("val"));
    EXPECT_EQ(copy->CondExpr(), QString());
    ASSERT_EQ(copy->Conds.Count(), 2);
    // Chain keys survive the copy: the first key equals the source's, and the copied condition 1
    // still points at the copied condition 2.
    EXPECT_EQ(copy->Conds.FirstKey(), src->Conds.FirstKey());
    EXPECT_EQ(copy->Conds.Item(1)->NextKey(1), copy->Conds.Item(2)->Key());

    src->setIsRow(true);
    ClaChamp* rowCopy = cadre->Champs.Clone(int16_t(8), src);
    ASSERT_NE(rowCopy, nullptr);
    EXPECT_TRUE(rowCopy->IsRow());
    EXPECT_EQ(rowCopy->Value(), QString());                 // a row value is not copied
}

// When the target already has conditions, CloneConds appends the copies after them and keeps the
// target's first key. It copies ActFormat and gives a new key to a copy whose key is taken. The
// copies are left unlinked.
TEST_F(FieldsTest, CloneCondsDetachesWhenTheTargetHasConditions)
{
    ClaChamp source;
    chainOfTwo(source.Conds);
    source.Conds.setActFormat(true);

    ClaChamp target;
    ClaCond* own = target.Conds.Add();
    target.Conds.setFirstKey(own->Key());
    target.CloneConds(&source);
    ASSERT_EQ(target.Conds.Count(), 3);
    EXPECT_EQ(target.Conds.FirstKey(), own->Key());
    EXPECT_TRUE(target.Conds.ActFormat());
    // Cond 1 was taken: the first copy got a free key; the copies are unchained.
    EXPECT_EQ(target.Conds.Item(2)->Title(), QStringLiteral("premier"));
    // Keys are lowered before comparing because key lookup ignores case.
    EXPECT_NE(target.Conds.Item(2)->Key().toLower(), own->Key().toLower());
    EXPECT_EQ(target.Conds.Item(2)->NextKey(1), QString());
    EXPECT_EQ(target.Conds.Item(3)->NextKey(0), QString());
}

// CarbonCopy copies Value and CondExpr, and each condition's Value1 goes to the condition at the
// same position whatever its key. A row target keeps its own value, and a source with fewer
// conditions than the target throws.
TEST_F(FieldsTest, CarbonCopyPairsConditionsByPosition)
{
    ClaChamp source, target;
    for (ClaChamp* f : {&source, &target}) {
        f->Conds.Add();
        f->Conds.Add();
    }
    source.setValue(QStringLiteral("v"));
    source.setCondExpr(QStringLiteral("p.png"));
    source.Conds.Item(1)->Fill(1, QStringLiteral("un"));
    source.Conds.Item(2)->Fill(1, QStringLiteral("deux"));
    // Different keys, same positions.
    target.Conds.Item(1)->setKey(QStringLiteral("Cond 8"));
    target.CarbonCopy(&source);
    EXPECT_EQ(target.Value(), QStringLiteral("v"));
    EXPECT_EQ(target.CondExpr(), QStringLiteral("p.png"));
    EXPECT_EQ(target.Conds.Item(1)->Value1(), QStringLiteral("un"));
    EXPECT_EQ(target.Conds.Item(2)->Value1(), QStringLiteral("deux"));

    ClaChamp row;
    row.setIsRow(true);
    row.setValue(QStringLiteral("mine"));
    row.CarbonCopy(&source);
    EXPECT_EQ(row.Value(), QStringLiteral("mine"));

    ClaChamp poorer;                                        // fewer conditions than the target
    EXPECT_THROW(target.CarbonCopy(&poorer), AppError);
}

// ClearRow acts only on a row field, emptying both Value and CondExpr; Clear empties Value whether
// or not the field is a row.
TEST_F(FieldsTest, ClearAndClearRow)
{
    ClaChamp f;
    f.setValue(QStringLiteral("a"));
    f.setCondExpr(QStringLiteral("b"));
    f.ClearRow();
    EXPECT_EQ(f.Value(), QStringLiteral("a"));
    f.setIsRow(true);
    f.ClearRow();
    EXPECT_EQ(f.Value(), QString());
    EXPECT_EQ(f.CondExpr(), QString());
    f.setIsRow(false);
    f.setValue(QStringLiteral("a"));
    f.Clear();
    EXPECT_EQ(f.Value(), QString());
}

// Without a document, Add with the parameter key "%1" succeeds and raises no box. SetDocParent
// later reaches both the field and its condition collection.
TEST(FieldCollectionWithoutDocument, AddsAndReturnsTheField)
{
    // Parameter fields of an expression not yet given a document.
    testsupport::MsgBoxRecorder boxes;
    ColChamps params;
    ClaChamp* p = params.Add(QStringLiteral("%1"), QStringLiteral("Prix"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(params.Count(), 1);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    ClaDoc doc;
    params.SetDocParent(&doc);
    EXPECT_EQ(p->DocParent(), &doc);
    EXPECT_EQ(p->Conds.DocParent(), &doc);
}
