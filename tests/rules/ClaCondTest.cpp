// Conditions: comparisons by data type and operator, the collection's keys,
// refusals, chain walks and loop checks, and their "Cond"/"Act" records.

#include "rules/ColConds.h"
#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "platform/AppError.h"
#include "platform/DataFile.h"
#include "../common/TestSupport.h"

#include "tests/common/InChild.h"

#include <gtest/gtest.h>

namespace {

// One row of the comparison table: the data type letter, the operator code, the two operand texts,
// whether the compare goes by character codes, and the Result expected after Evaluate. Rows hold
// only 0 or 1, because Result reads -1 until Evaluate runs.
struct CompareCase {
    const char* type;
    int ope;
    const char* v1;
    const char* v2;
    bool bin;
    int result;
};

// Names the case by its operands in the test list.
void PrintTo(const CompareCase& c, std::ostream* os)
{
    *os << c.type << ' ' << c.ope << " \"" << c.v1 << "\" \"" << c.v2 << '"' << (c.bin ? " bin" : "") << " -> "
        << c.result;
}

// Each row is fed through the same steps in Evaluate below, so both operands come from Fill and
// none from a constant. For example {"D", 2, "13/12/2026", "2026-12-14"} compares two spellings of
// different days as dates and expects 1. In every type shown, operator 7 yields 0 even for equal
// operands.
const CompareCase kCompare[] = {
    // numeric: "," or ".", empty and letters read 0
    {"N", 0, "1,5", "1.5", false, 1},
    {"N", 0, "", "0", false, 1},
    {"N", 0, "abc", "0", false, 1},
    {"N", 2, "9", "10", false, 1},     // numbers, not texts
    {"N", 3, "10", "10", false, 1},
    {"N", 4, "-1", "-2", false, 1},
    {"N", 5, "1", "2", false, 0},
    {"N", 1, "2", "2.0", false, 0},
    {"N", 6, "12", "1#", false, 1},    // the texts are matched
    {"N", 6, "12,5", "12.5", false, 0},
    {"N", 7, "1", "1", false, 0},
    {"n", 0, "1.0", "1", false, 0},    // lower-case type compares as text
    // dates: only the first ten characters count
    {"D", 0, "14/12/2026 10:00:00", "14/12/2026", false, 1},
    {"D", 2, "13/12/2026", "2026-12-14", false, 1},
    {"D", 4, "01/01/2027", "31/12/2026", false, 1},
    {"D", 6, "14/12/2026", "?\?/12/*", false, 1},
    {"D", 7, "14/12/2026", "14/12/2026", false, 0},
    // booleans: true words, everything else false
    {"B", 0, "oui", "TRUE", false, 1},
    {"B", 0, " Vrai ", "1", false, 1},
    {"B", 0, "non", "xyz", false, 1},
    {"B", 1, "oui", "non", false, 1},
    {"B", 2, "oui", "non", false, 1},  // any other operator means "not equal"
    {"B", 7, "oui", "oui", false, 0},
    // texts: locale collation without regard to case, or by codes
    {"A", 0, "abc", "ABC", false, 1},
    {"A", 0, "abc", "ABC", true, 0},
    {"A", 2, "abc", "abd", false, 1},
    {"A", 5, "B", "a", false, 1},
    {"A", 2, "B", "a", true, 1},       // by codes "B" < "a"
    {"A", 6, "abc", "A*", false, 1},
    {"A", 6, "abc", "A*", true, 0},
    {"A", 6, "a7z", "a#[x-z]", true, 1},
    {"A", 6, "a7z", "a#[!x-z]", true, 0},
    {"X", 1, "a", "b", false, 1},
    {"A", 7, "a", "a", false, 0},
};

// Has no setup of its own. PrintTo above is what gtest uses to show a failing row's operands
// instead of raw bytes.
class CompareTable : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareTable, Evaluate)
{
    const CompareCase& c = GetParam();
    ClaCond cond;
    // The type letters are plain ASCII, while the operand texts may hold accented characters and
    // are read as UTF-8.
    cond.setDataType(QString::fromLatin1(c.type));
    cond.setOpe(int16_t(c.ope));
    cond.setBinCompare(c.bin);
    // TypeExp2 1 takes operand 2 from Fill(2) rather than from the Exp2 constant;
    // OperandsAndOptions shows that with 0 the constant wins.
    cond.setTypeExp2(1);
    cond.Fill(1, QString::fromUtf8(c.v1));
    cond.Fill(2, QString::fromUtf8(c.v2));
    // Filling alone does not evaluate: Result stays -1 until Evaluate is called.
    EXPECT_EQ(cond.Result(), -1);
    cond.Evaluate();
    // The message repeats the row, so a failure names its operands even where PrintTo is not used.
    EXPECT_EQ(cond.Result(), c.result) << c.type << " " << c.ope << " " << c.v1 << " / " << c.v2;
}

INSTANTIATE_TEST_SUITE_P(Conditions, CompareTable, ::testing::ValuesIn(kCompare));

TEST(ClaCond, OperandsAndOptions)
{
    ClaCond c;
    // With TypeExp2 0, operand 2 is the Exp2 constant "5". The later Fill(2, "9") is therefore
    // ignored by Evaluate.
    c.setExp2(QStringLiteral("5"));
    c.setTypeExp2(0);
    c.setDataType(QStringLiteral("N"));
    c.Fill(2, QStringLiteral("9"));
    // Leading spaces are dropped on Fill, as Value1 reading "5" shows.
    c.Fill(1, QStringLiteral("   5"));
    EXPECT_EQ(c.Value1(), QStringLiteral("5"));
    c.Evaluate();                      // a constant is compared, not the filled value
    EXPECT_EQ(c.Result(), 1);
    // After Evaluate, Value2 reports the constant that was compared, not the "9" that was filled.
    EXPECT_EQ(c.Value2(), QStringLiteral("5"));
    // Filling index 3 and clearing index 0 leave the Result of 1 as it was. Only Clear(1) resets
    // it to -1 and empties Value1.
    c.Fill(3, QStringLiteral("x"));
    c.Clear(0);
    EXPECT_EQ(c.Result(), 1);
    c.Clear(1);
    EXPECT_EQ(c.Result(), -1);
    EXPECT_EQ(c.Value1(), QString());

    // An operand type outside the accepted range reads back as 0.
    c.setTypeExp2(12);
    EXPECT_EQ(c.TypeExp2(), 0);
    c.setActColor(5, true);            // any index but 1 is set 0
    // So index 5 landed on 0, and index 1 kept its default false.
    EXPECT_TRUE(c.ActColor(0));
    EXPECT_FALSE(c.ActColor(1));
    // The test pins that ActBefore(1) reports the flag set by setActOutLine(1, true), and that
    // FontBold(1) reports the value given to setOutLineStyle.
    c.setActOutLine(1, true);
    EXPECT_TRUE(c.ActBefore(1));
    c.setOutLineStyle(1, 3);
    EXPECT_EQ(c.FontBold(1), 3);
    // A one-digit options text sets option 1 and leaves options 2 to 22 at 0, so shorter texts are
    // padded.
    c.setOptionsText(QStringLiteral("1"));
    EXPECT_EQ(c.Option(1), 1);
    for (int d = 2; d <= 22; ++d)
        EXPECT_EQ(c.Option(d), 0);
    // The second digit drives BinCompare, as the written record in CurrentLayoutRoundTrip also
    // shows. The non-digit at position 8 reads as 0, digits such as 5 and 9 are kept, and
    // OptionsText is padded to 22 characters.
    c.setOptionsText(QStringLiteral("0100015x9"));
    EXPECT_TRUE(c.BinCompare());
    EXPECT_TRUE(c.IsRow2());
    EXPECT_EQ(c.Option(8), 0);
    EXPECT_TRUE(c.ActFont(0));
    EXPECT_EQ(c.OptionsText(), QStringLiteral("0100015090000000000000"));

    // Operator 6 matches patterns. "[abc" opens a character class that never closes.
    ClaCond bad;
    bad.setOpe(6);
    bad.setExp2(QStringLiteral("[abc"));
    bad.Fill(1, QStringLiteral("a"));
    EXPECT_THROW(bad.Evaluate(), AppError); // a malformed pattern reaches the walker
    // The code-wise pattern path refuses the pattern just as the collated path did.
    bad.setBinCompare(true);
    EXPECT_THROW(bad.Evaluate(), AppError);
}

TEST(ColConds, KeysParentsAndColours)
{
    ClaDoc doc;
    ClaChamp champ;
    // The field's document becomes the parent of each condition added to its collection.
    champ.SetDocParent(&doc);
    // A new condition takes its colours from its field: ForeColor(0) from the fore colour,
    // BackColor(1) from the text background.
    champ.setForeColor(int32_t(0x0000FF));
    champ.setTextBkColor(int32_t(0x00FF00));
    ColConds& col = champ.Conds;
    // Clears the modified flag, so the check below proves that Add sets it.
    doc.NeedUpdate(false);
    ClaCond* c1 = col.Add();
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->Key(), QStringLiteral("Cond 1"));
    EXPECT_EQ(col.FirstKey(), QStringLiteral("Cond 1"));
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(c1->ChampParent(), &champ);
    EXPECT_EQ(c1->DocParent(), &doc);
    EXPECT_EQ(c1->ForeColor(0), 0x0000FF);
    EXPECT_EQ(c1->BackColor(1), 0x00FF00);
    // "cond 1" is taken without regard to case, so Add falls back to the next free generated key
    // instead of failing.
    EXPECT_EQ(col.Add(QStringLiteral("cond 1"))->Key(), QStringLiteral("Cond 2"));
    EXPECT_EQ(col.Add()->Key(), QStringLiteral("Cond 3"));
    // A free key is kept exactly as given.
    EXPECT_EQ(col.Add(QStringLiteral("Remise"))->Key(), QStringLiteral("Remise"));
    // Removal finds its key without regard to case.
    col.Remove(QStringLiteral("COND 2"));
    EXPECT_EQ(col.Add()->Key(), QStringLiteral("Cond 2"));   // a removed key is given again
    // Items are numbered from 1 in insertion order.
    EXPECT_EQ(col.Item(1), c1);
    EXPECT_EQ(col.Item(QStringLiteral("remise"))->Key(), QStringLiteral("Remise"));
    // An index past the count, an unknown key and removal of an unknown key each throw AppError.
    EXPECT_THROW(col.Item(9), AppError);
    EXPECT_THROW(col.Item(QStringLiteral("absent")), AppError);
    EXPECT_THROW(col.Remove(QStringLiteral("absent")), AppError);
}

TEST(ColConds, CloneCopiesAttributesAndStaticValues)
{
    ColConds src;
    ClaCond* s = src.Add();
    s->setTitle(QStringLiteral("T"));
    s->setExp1(QStringLiteral("V1"));
    s->setExp2(QStringLiteral("V2"));
    s->setOpe(4);
    s->setDataType(QStringLiteral("N"));
    s->setTypeExp2(1);
    s->setBinCompare(true);
    s->setIsRow2(true);
    s->setActHide(1, true);
    s->setActQty(0, true);
    s->setActEx(1, true);
    s->setActPosition(1, true);
    s->setNextKey(1, QStringLiteral("Cond 2"));
    s->setTextBefore(0, QStringLiteral("avant"));
    s->setQuantity(0, 2.5);
    s->setPositionY(1, 120);
    s->Fill(1, QStringLiteral("a"));
    s->Fill(2, QStringLiteral("b"));
    // Gives the source a Result, so the -1 on the clone proves that cloning resets it.
    s->Evaluate();

    ColConds dst;
    ClaCond* c = dst.Clone(s, QStringLiteral("Cond 1"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Key(), QStringLiteral("Cond 1"));
    EXPECT_EQ(c->Result(), -1);
    EXPECT_TRUE(c->BinCompare());
    EXPECT_EQ(c->OptionsText(), s->OptionsText());
    EXPECT_EQ(c->NextKey(1), QStringLiteral("Cond 2"));
    EXPECT_EQ(c->TextBefore(0), QStringLiteral("avant"));
    EXPECT_EQ(c->Quantity(0), 2.5);
    EXPECT_EQ(c->PositionY(1), 120);
    EXPECT_EQ(c->Value1(), QStringLiteral("a"));
    EXPECT_EQ(c->Value2(), QString());  // multi-line operand 2 is not carried
    EXPECT_EQ(dst.FirstKey(), QStringLiteral("Cond 1"));
    // Cloning again under a key already held gives the next generated key.
    EXPECT_EQ(dst.Clone(s, QStringLiteral("Cond 1"))->Key(), QStringLiteral("Cond 2"));
}

TEST(ColConds, RefusalsShowBoxesAndChangeNothing)
{
    // Collects each message box's title, prompt and style in place of showing it.
    testsupport::MsgBoxRecorder boxes;
    ColConds col;
    ClaCond* a = col.Add();
    ClaCond* b = col.Add();
    ClaCond* c = col.Add();
    a->setTitle(QStringLiteral("Premier"));
    b->setTitle(QStringLiteral("Second"));
    // Cond 1 now names Cond 2 as its next condition for set 1.
    a->setNextKey(1, QStringLiteral("Cond 2"));

    col.Remove(QStringLiteral("Cond 1"));     // the head of two or more
    col.Remove(QStringLiteral("Cond 2"));     // named by Cond 1
    // Refused because Cond 1 names Cond 2.
    col.setFirstKey(QStringLiteral("Cond 2"));
    col.setFirstKey(QStringLiteral("Cond 9")); // ignored silently
    // The two removals and the head change each give one box. The unknown key gives none.
    ASSERT_EQ(boxes.boxes.size(), 3);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Suppression d'une condition"));
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Impossible de supprimer la première condition."));
    // The box names the referencing condition by its Title, not by its key.
    EXPECT_EQ(boxes.boxes[1].prompt,
              QStringLiteral("Impossible de supprimer cette condition.\r\nCelle-ci est référencée dans : Premier"));
    EXPECT_EQ(boxes.boxes[2].title, QStringLiteral("Première condition"));
    EXPECT_EQ(boxes.boxes[2].prompt,
              QStringLiteral("Cette condition ne peut pas être en première position.\r\nCelle-ci est référencée dans : Premier"));
    // Every refusal box carries the Critical style in the bits masked by 0x70.
    for (const auto& box : boxes.boxes)
        EXPECT_EQ(box.style & 0x70, int(msgbox::Critical));
    // The refusals left the count and the head unchanged.
    EXPECT_EQ(col.Count(), 3);
    EXPECT_EQ(col.FirstKey(), QStringLiteral("Cond 1"));
    // Cond 3 is named by no condition, so it is accepted, and FirstKey reads back in the stored
    // spelling.
    col.setFirstKey(QStringLiteral("cond 3"));
    EXPECT_EQ(col.FirstKey(), QStringLiteral("Cond 3"));
    (void)c;

    ColConds self;
    ClaCond* only = self.Add();
    only->setTitle(QStringLiteral("Boucle"));
    only->setNextKey(0, QStringLiteral("Cond 1"));
    // A lone condition may be removed, but this one names itself, so it is refused and the box
    // names its own title.
    self.Remove(1);
    EXPECT_EQ(self.Count(), 1);
    EXPECT_TRUE(boxes.boxes.last().prompt.endsWith(QStringLiteral("Boucle")));
    only->setNextKey(0, QString());
    // With the self-reference gone, the last condition goes and the head becomes empty.
    self.Remove(1);
    EXPECT_EQ(self.Count(), 0);
    EXPECT_EQ(self.FirstKey(), QString());

    // RemoveAll clears everything without a box, even though the head is referenced.
    const int shown = boxes.boxes.size();
    col.RemoveAll();
    EXPECT_EQ(col.Count(), 0);
    EXPECT_EQ(col.FirstKey(), QString());
    EXPECT_EQ(boxes.boxes.size(), shown);
}

// Builds a collection from "key>next0>next1" descriptions.
void build(ColConds& col, std::initializer_list<std::array<const char*, 3>> conds)
{
    // Each triple gives the key and the next keys for sets 0 and 1. An empty text means no next
    // condition, and the key is kept as given unless already taken.
    for (const auto& d : conds) {
        ClaCond* c = col.Add(QString::fromLatin1(d[0]));
        c->setNextKey(0, QString::fromLatin1(d[1]));
        c->setNextKey(1, QString::fromLatin1(d[2]));
    }
}

TEST(ColConds, RingControl)
{
    {
        ColConds col;
        // An empty collection counts as having no loop.
        EXPECT_TRUE(col.RingControl());
    }
    {
        ColConds col;
        build(col, {{"A", "B", ""}, {"B", "", "A"}});
        // A leads to B, and B's set 1 leads back to A, so a loop is found. Step is left at 0 on
        // every condition afterwards.
        EXPECT_FALSE(col.RingControl());
        for (const auto& c : col)
            EXPECT_EQ(c->Step(), 0);
    }
    {
        ColConds col; // two paths meeting again are no loop
        build(col, {{"A", "B", "C"}, {"B", "C", ""}, {"C", "", ""}});
        EXPECT_TRUE(col.RingControl());
    }
    {
        ColConds col;
        build(col, {{"A", "Z", ""}});
        // A next key naming no condition also fails the check.
        EXPECT_FALSE(col.RingControl());
    }
    {
        ColConds col; // a loop that FirstKey does not reach is not seen
        build(col, {{"A", "", ""}, {"B", "C", ""}, {"C", "B", ""}});
        EXPECT_TRUE(col.RingControl());
    }
}

// The condition editor's check of a long chain whose two next keys both name
// the next condition (a model file may hold thousands) visits each condition
// once: it walked every path, 2^n of them, and as deep as the chain.
TEST(ColConds, RingControlOfALongChainEndsAtOnce)
{
    // Runs the lambda apart, so a check that never ends shows up as run.ended false; the lambda's
    // return value arrives as run.code.
    const testsupport::ChildRun run = testsupport::runInChild([] {
        constexpr int n = 5000;
        ColConds col;
        // Every Ci names Ci+1 in both sets, so the count of paths doubles with each condition
        // while the distinct conditions stay at n.
        for (int i = 1; i <= n; ++i) {
            ClaCond* c = col.Add(QStringLiteral("C%1").arg(i));
            if (i < n) {
                c->setNextKey(0, QStringLiteral("C%1").arg(i + 1));
                c->setNextKey(1, QStringLiteral("C%1").arg(i + 1));
            }
        }
        const bool sound = col.RingControl();
        // "c1" matches the head "C1" without regard to case, which closes a loop of 5,000
        // conditions.
        col.Item(n)->setNextKey(1, QStringLiteral("c1"));   // back to the head, case aside
        const bool loop = !col.RingControl();
        // Returns 0 only if the sound chain passed and the closed one failed.
        return sound && loop ? 0 : 1;
    });
    ASSERT_TRUE(run.ended) << "the check of a chain of 5,000 conditions never ended";
    EXPECT_EQ(run.code, 0);
}

TEST(ColConds, WalkFollowsResultsAndStops)
{
    // 150 conditions in a line: only 100 are applied.
    ColConds line;
    // Each condition compares "x" with the constant "x", so each is true and the walk follows set
    // 1 to the next one.
    for (int i = 1; i <= 150; ++i) {
        ClaCond* c = line.Add();
        c->setNextKey(1, i < 150 ? QStringLiteral("Cond %1").arg(i + 1) : QString());
        c->setExp2(QStringLiteral("x"));
        c->Fill(1, QStringLiteral("x"));
    }
    line.Evaluate();
    // Walk returns the number of visits, and stops at 100 even though 150 conditions are chained.
    EXPECT_EQ(line.Walk([](ClaCond&, int) {}), 100);

    // A loop accepted from a file ends after 100 visits.
    ColConds loop;
    // A and B name each other in both sets, an endless path that the visit limit cuts at 100.
    build(loop, {{"A", "B", "B"}, {"B", "A", "A"}});
    loop.Evaluate();
    EXPECT_EQ(loop.Walk([](ClaCond&, int) {}), 100);

    // The set chosen is the result; a condition not evaluated ends the walk.
    ColConds col;
    build(col, {{"A", "B", "C"}, {"B", "", ""}, {"C", "", ""}});
    col.Item(1)->setExp2(QStringLiteral("oui"));
    // An empty code and value leave both operands empty, so only the constants differ.
    col.Fill(QString(), QString());
    col.Evaluate();                       // A: "" vs "oui" false -> B: "" vs "" true
    QStringList seen;
    // The callback gets each visited condition and the set its Result chose: 0 for false, 1 for
    // true. B's set 1 has no next key, which ends the walk.
    col.Walk([&](ClaCond& c, int set) { seen << c.Key() + QString::number(set); });
    EXPECT_EQ(seen, QStringList({QStringLiteral("A0"), QStringLiteral("B1")}));
    // Clear resets each Result to -1. An unevaluated head ends the walk at once, with 0 visits.
    col.Clear();
    EXPECT_EQ(col.Walk([](ClaCond&, int) {}), 0);

    ColConds broken;
    build(broken, {{"A", "Z", "Z"}});
    broken.Evaluate();
    // A next key naming no condition makes Walk throw instead of stopping quietly.
    EXPECT_THROW(broken.Walk([](ClaCond&, int) {}), AppError);
}

TEST(ColConds, FillClearRowAndCarbonCopy)
{
    ColConds col;
    ClaCond* c = col.Add();
    c->setExp1(QStringLiteral("QTE"));
    c->setExp2(QStringLiteral("QTE"));
    c->setTypeExp2(1);
    // Marks operand 1 as row-level, so ClearRow empties it and leaves operand 2.
    c->setIsRow1(true);
    col.Fill(QStringLiteral("qte"), QStringLiteral("1"));
    EXPECT_EQ(c->Value1(), QString());     // codes compare exactly
    // Exp1 and Exp2 both name "QTE" and operand 2 is filled (TypeExp2 1), so one Fill sets both
    // values. The leading space is dropped.
    col.Fill(QStringLiteral("QTE"), QStringLiteral(" 7"));
    EXPECT_EQ(c->Value1(), QStringLiteral("7"));
    EXPECT_EQ(c->Value2(), QStringLiteral("7"));
    col.Evaluate();
    EXPECT_EQ(c->Result(), 1);
    // ClearRow also resets Result to -1.
    col.ClearRow();
    EXPECT_EQ(c->Value1(), QString());
    EXPECT_EQ(c->Value2(), QStringLiteral("7"));
    EXPECT_EQ(c->Result(), -1);

    ClaCond source;
    source.Fill(1, QStringLiteral("s1"));
    source.Fill(2, QStringLiteral("s2"));
    // The copy takes the source's Value2 "s2" but leaves the row-level Value1 empty.
    c->CarbonCopy(&source);
    EXPECT_EQ(c->Value1(), QString());
    EXPECT_EQ(c->Value2(), QStringLiteral("s2"));
}

// ---------------------------------------------------------------- records

class CondRecords : public ::testing::Test
{
protected:
    // The document holds the file handle, the record counter FileEnreg, and the error fields that
    // the collection's reads and writes use.
    ClaDoc doc;
    // Closes any handle that a failed read left open, so it cannot reach the next test.
    void TearDown() override { datafile::closeQuietly(doc.FileNumber); }

    // Writes the collection to a memory file and returns its bytes. FileNumber is zeroed after
    // closing, so TearDown has nothing left to close.
    QByteArray write(ColConds& col)
    {
        doc.FileNumber = datafile::attachOutputMemory();
        doc.FileEnreg = 0;
        doc.FileError = 0;
        col.WriteFile();
        QByteArray bytes = datafile::output(doc.FileNumber).buffer();
        datafile::close(doc.FileNumber);
        doc.FileNumber = 0;
        return bytes;
    }

    // Sets the version before attaching the input, since it selects the record layout. It calls
    // ReadFile once per expected condition and stops at the first error.
    void read(ColConds& col, const QByteArray& bytes, int version, int count)
    {
        doc.setVersion(version);
        doc.FileNumber = datafile::attachInput(bytes);
        doc.FileEnreg = 0;
        doc.FileError = 0;
        for (int i = 0; i < count && doc.FileError == 0; ++i)
            col.ReadFile();
    }
};

TEST_F(CondRecords, CurrentLayoutRoundTrip)
{
    ColConds col;
    col.SetDocParent(&doc);
    ClaCond* a = col.Add();
    ClaCond* b = col.Add();
    // Quotes are written as two apostrophes. Reading turns any two apostrophes into a quote, so
    // the "''" in this title comes back as '"'.
    b->setTitle(QStringLiteral("Dit \"oui\" et l''autre"));
    b->setExp1(QStringLiteral("CLIENT"));
    b->setExp2(QStringLiteral("a\"b"));
    b->setOpe(6);
    b->setDataType(QStringLiteral("A"));
    b->setNextKey(0, QStringLiteral("Cond 1"));
    b->setBinCompare(true);
    b->setActColor(1, true);
    b->setTextBefore(1, QStringLiteral("Réf. \"x\""));
    b->setTextAfter(0, QStringLiteral("é,à"));
    b->setQuantity(1, 2.25);
    b->setBackColor(1, 0x112233);
    b->setForeColor(0, -1);
    b->setFontName(1, QStringLiteral("Arial"));
    b->setFontSize(1, 12);
    b->setFontBold(1, 1);
    b->setFontUnderLine(0, 1);
    b->setPositionX(1, -567);
    b->setPositionY(1, 1134);
    a->setTitle(QStringLiteral("A"));
    // Nothing names Cond 2, so it is accepted as head and written first.
    col.setFirstKey(QStringLiteral("Cond 2"));
    const QByteArray bytes = write(col);
    // Two records per condition: a "Cond" record and an "Act" record.
    EXPECT_EQ(doc.FileEnreg, 4);
    // Accented characters are written as Latin-1 bytes. BackColor 0x112233 is written in decimal
    // as 1*65536*17 + 34*256 + 51 = 1122867.
    EXPECT_TRUE(bytes.startsWith("\"Cond\",\"Cond 2\",\"Dit ''oui'' et l''autre\",\"CLIENT\",\"a''b\",6,\"A\","
                                 "\"Cond 1\",\"\",\"0100000100000000000000\"\r\n"
                                 "\"Act\",\"\",\"\",\"\xE9,\xE0\",0,0,-1,\"\",0,0,0,0,1,0,0,"
                                 "\"\",\"R\xE9" "f. ''x''\",\"\",2.25,1122867,0,\"Arial\",12,1,0,0,0,-567,1134\r\n"))
        << bytes.toStdString();

    ColConds back;
    back.SetDocParent(&doc);
    // Clears the modified flag, so the next check shows that reading leaves it clear.
    doc.NeedUpdate(false);
    read(back, bytes, 9, 2);
    EXPECT_FALSE(doc.Modified()); // reading does not mark the document modified
    ASSERT_EQ(doc.FileError, 0) << doc.FileDescription.toStdString();
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.FirstKey(), QStringLiteral("Cond 2"));
    EXPECT_EQ(back.Item(1)->Key(), QStringLiteral("Cond 2")); // the head comes first
    // The colour action set on Cond 2 makes the collection's ActFormat true.
    EXPECT_TRUE(back.ActFormat());
    const ClaCond* r = back.Item(1);
    EXPECT_EQ(r->Title(), QStringLiteral("Dit \"oui\" et l\"autre")); // two apostrophes read as a quote
    EXPECT_EQ(r->Exp2(), QStringLiteral("a\"b"));
    EXPECT_EQ(r->TextBefore(1), QStringLiteral("Réf. \"x\""));
    EXPECT_EQ(r->TextAfter(0), QStringLiteral("é,à"));
    EXPECT_EQ(r->Quantity(1), 2.25);
    EXPECT_EQ(r->BackColor(1), 0x112233);
    EXPECT_EQ(r->ForeColor(0), -1);
    EXPECT_EQ(r->PositionX(1), -567);
    EXPECT_EQ(r->PositionY(1), 1134);
    EXPECT_EQ(r->FontUnderLine(0), 1);
    EXPECT_TRUE(r->BinCompare());
    EXPECT_EQ(r->Result(), -1);
    EXPECT_EQ(r->DocParent(), &doc);
}

// Version 4 has 21 items per Act record, and version 7 has 25, adding a reserved text and a
// quantity to each set. Position items are absent from both, so PositionX keeps its default of 0.
// The options "000000010" set ActColor(1).
TEST_F(CondRecords, OlderLayoutsKeepDefaults)
{
    struct Case { int version; const char* act; };
    const Case cases[] = {
        {4, "\"Act\",\"tb0\",\"ta0\",1,2,\"F0\",8,1,0,0,0,\"tb1\",\"ta1\",3,4,\"F1\",9,0,1,0,0\r\n"},
        {7, "\"Act\",\"\",\"tb0\",\"ta0\",1.5,1,2,\"F0\",8,1,0,0,0,\"\",\"tb1\",\"ta1\",0,3,4,\"F1\",9,0,1,0,0\r\n"},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = QByteArray("\"Cond\",\"Cond 1\",\"T\",\"V\",\"\",0,\"N\",\"\",\"\",\"000000010\"\r\n")
                                 + c.act;
        ColConds col;
        col.SetDocParent(&doc);
        read(col, bytes, c.version, 1);
        ASSERT_EQ(doc.FileError, 0) << c.version << doc.FileDescription.toStdString();
        EXPECT_EQ(doc.FileEnreg, 2);
        const ClaCond* r = col.Item(1);
        EXPECT_EQ(r->TextBefore(0), QStringLiteral("tb0"));
        EXPECT_EQ(r->TextAfter(1), QStringLiteral("ta1"));
        // BackColor(1) is 3 in both layouts, although its item sits at a different place in each.
        EXPECT_EQ(r->BackColor(1), 3);
        EXPECT_EQ(r->FontName(1), QStringLiteral("F1"));
        EXPECT_EQ(r->FontItalic(1), 1);
        EXPECT_EQ(r->Quantity(0), c.version == 7 ? 1.5 : 0.0);
        EXPECT_EQ(r->PositionX(0), 0);
        EXPECT_TRUE(r->ActColor(1));
        EXPECT_TRUE(col.ActFormat());
        // Saved again in the current layout: 29 items.
        const QByteArray again = write(col);
        // lines[1] is the Act record. None of its texts holds a comma, so commas plus one gives
        // its item count.
        const QList<QByteArray> lines = again.split('\n');
        EXPECT_EQ(lines[1].count(',') + 1, 29);
    }
}

// Each bad input must set FileError, leave FileEnreg at the number of records reached, describe
// the fault, set FileLoc above 0 and add no condition.
TEST_F(CondRecords, WrongRecordWordsAreReported)
{
    struct Case { const char* bytes; int enreg; const char* desc; };
    // A record word is checked once its record's items are read.
    const Case cases[] = {
        {"\"Cond\",\"Cond 1\",\"T\",\"V\",\"\",0,\"N\",\"\",\"\",\"0\"\r\n"
         "\"Cond\",\"Cond 2\",\"T\",\"V\",\"\",0,\"N\",\"\",\"\",\"0\"\r\n"
         "\"Act\",\"\",\"\",\"\",0,0,0,\"\",0,0,0,0,0,0,0,\"\",\"\",\"\",0,0,0,\"\",0,0,0,0,0,0,0\r\n", 2,
         "Type enregistrement 'Cond' au lieu de 'Act'"},
        {"\"Champ\",\"x\",\"T\",\"V\",\"\",0,\"N\",\"\",\"\",\"0\"\r\n", 1,
         "Type enregistrement 'Champ' au lieu de 'Cond'"},
        {"\"Cond\",\"Cond 1\",\"T\"", 1, "Lecture au-delà de la fin du fichier"},
        // Records cut short at the end of the file, even within their word.
        {"\"Con", 1, "Lecture au-delà de la fin du fichier"},
        {"\"Cond\",\"Cond 1\",\"T\",\"V\",\"\",0,\"N\",\"\",\"\",\"0\"\r\n\"Ac", 2,
         "Lecture au-delà de la fin du fichier"},
        {"\"Cond\",\"Cond 1\",\"T\",\"V\",\"\",0,\"N\",\"\",\"\",\"0\"\r\n"
         "\"Cond\",\"Cond 2\",\"T\",\"V\",\"\",0,\"N\",\"\",\"\",\"0\"\r\n", 2,
         "Lecture au-delà de la fin du fichier"},
    };
    for (const Case& c : cases) {
        ColConds col;
        col.SetDocParent(&doc);
        read(col, QByteArray(c.bytes), 9, 1);
        EXPECT_NE(doc.FileError, 0);
        EXPECT_EQ(doc.FileEnreg, c.enreg);
        EXPECT_EQ(doc.FileDescription, QString::fromUtf8(c.desc));
        EXPECT_GT(doc.FileLoc, 0);
        EXPECT_EQ(col.Count(), 0);
        // The loop shares one document, so each case closes its handle before the next attaches.
        datafile::closeQuietly(doc.FileNumber);
    }
    // The same key twice for one owner reaches the owner's reader.
    ColConds col;
    col.SetDocParent(&doc);
    const QByteArray one = "\"Cond\",\"Cond 1\",\"T\",\"V\",\"\",0,\"N\",\"\",\"\",\"0\"\r\n"
                           "\"Act\",\"\",\"\",\"\",0,0,0,\"\",0,0,0,0,0,0,0,\"\",\"\",\"\",0,0,0,\"\",0,0,0,0,0,0,0\r\n";
    // A key already held throws AppError from the reader instead of setting FileError, and keeps
    // the condition read first.
    EXPECT_THROW(read(col, one + one, 9, 2), AppError);
    EXPECT_EQ(col.Count(), 1);
}

// The reserved text of each action set is skipped when read and written
// empty, whatever a file held there.
TEST_F(CondRecords, ReservedTextIsIgnoredAndWrittenEmpty)
{
    // The first text item of each action set is the reserved one ("r0" and "r''1" below). It sits
    // at the same place in versions 7 and 9.
    const QByteArray cond = "\"Cond\",\"Cond 1\",\"T\",\"V\",\"\",0,\"N\",\"\",\"\",\"0000000000000000000000\"\r\n";
    const struct {
        int version;
        const char* act;
    } cases[] = {
        {9, "\"Act\",\"r0\",\"tb0\",\"\",0,0,0,\"\",0,0,0,0,0,0,0,\"r''1\",\"\",\"ta1\",0,0,0,\"\",0,0,0,0,0,0,0\r\n"},
        {7, "\"Act\",\"r0\",\"tb0\",\"\",0,0,0,\"\",0,0,0,0,0,\"r''1\",\"\",\"ta1\",0,0,0,\"\",0,0,0,0,0\r\n"},
    };
    // Both versions are rewritten in the current layout, with each reserved text empty.
    const QByteArray expected = cond
                                + "\"Act\",\"\",\"tb0\",\"\",0,0,0,\"\",0,0,0,0,0,0,0,\"\",\"\",\"ta1\",0,0,0,\"\",0,0,0,0,0,0,0\r\n";
    for (const auto& c : cases) {
        ColConds col;
        col.SetDocParent(&doc);
        read(col, cond + c.act, c.version, 1);
        ASSERT_EQ(doc.FileError, 0) << c.version << doc.FileDescription.toStdString();
        EXPECT_EQ(col.Item(1)->TextBefore(0), QStringLiteral("tb0"));
        EXPECT_EQ(col.Item(1)->TextAfter(1), QStringLiteral("ta1"));
        EXPECT_EQ(write(col).toStdString(), expected.toStdString()) << c.version;
    }
}

// Conditions read with empty action sets, then edited in one set: the other
// attributes stay as read, and a copy of the condition is independent.
TEST_F(CondRecords, EmptySetsReadThenEdited)
{
    const QByteArray empty = "\"Cond\",\"Cond 1\",\"T\",\"V\",\"\",0,\"N\",\"\",\"\",\"0000000000000000000000\"\r\n"
                             "\"Act\",\"\",\"\",\"\",0,0,0,\"\",0,0,0,0,0,0,0,\"\",\"\",\"\",0,0,0,\"\",0,0,0,0,0,0,0\r\n";
    // The version 4 input has the 21-item empty Act record. Both versions must write back the same
    // current-layout empty record.
    for (int version : {4, 9}) {
        ColConds col;
        col.SetDocParent(&doc);
        read(col, version == 4 ? QByteArray("\"Cond\",\"Cond 1\",\"T\",\"V\",\"\",0,\"N\",\"\",\"\",\"0000000000000000000000\"\r\n"
                                            "\"Act\",\"\",\"\",0,0,\"\",0,0,0,0,0,\"\",\"\",0,0,\"\",0,0,0,0,0\r\n")
                                : empty,
             version, 1);
        ASSERT_EQ(doc.FileError, 0) << doc.FileDescription.toStdString();
        ClaCond* r = col.Item(1);
        EXPECT_TRUE(r->TextBefore(0).isEmpty());
        // Empty texts read from a file are empty but not null QStrings.
        EXPECT_FALSE(r->TextBefore(0).isNull());
        EXPECT_EQ(write(col).toStdString(), empty.toStdString());

        // The copy is by value: editing it leaves the condition held by the collection untouched.
        ClaCond copy = *r;
        copy.setTextAfter(1, QStringLiteral("après"));
        copy.setPositionX(0, 10);
        EXPECT_TRUE(r->TextAfter(1).isEmpty());
        EXPECT_EQ(r->PositionX(0), 0);
        EXPECT_FALSE(copy.TextBefore(1).isNull());
        EXPECT_EQ(copy.TextAfter(1), QStringLiteral("après"));
        EXPECT_EQ(copy.PositionX(0), 10);
    }
}

// A collection's keys are those its conditions have now: a condition
// renamed, or the last one removed and another added, between two reads of
// records into the collection changes which key the next read finds taken.
TEST_F(CondRecords, KeysChangedBetweenTwoReadsAreTheOnesCompared)
{
    // Reads one Cond and Act pair with the given key, and returns true only when the read throws
    // AppError number 457. The file is closed after each call, and FileError must stay 0 even when
    // the key is refused.
    auto readOne = [this](ColConds& col, const char* key) {
        const QByteArray record = QByteArray("\"Cond\",\"") + key
                                  + "\",\"T\",\"V\",\"\",0,\"N\",\"\",\"\",\"0\"\r\n"
                                    "\"Act\",\"\",\"\",\"\",0,0,0,\"\",0,0,0,0,0,0,0,\"\",\"\",\"\",0,0,0,\"\",0,0,0,0,0,0,0\r\n";
        bool duplicate = false;
        try {
            read(col, record, 9, 1);
        } catch (const AppError& e) {
            duplicate = e.number() == 457;
        }
        datafile::closeQuietly(doc.FileNumber);
        EXPECT_EQ(doc.FileError, 0) << doc.FileDescription.toStdString();
        return duplicate;
    };
    {
        SCOPED_TRACE("renamed");
        ColConds col;
        col.SetDocParent(&doc);
        EXPECT_FALSE(readOne(col, "Cond 1"));
        // After the rename, "Cond 1" is no longer held by any condition.
        col.Item(1)->setKey(QStringLiteral("Z"));
        EXPECT_FALSE(readOne(col, "COND 1"));   // the old key is free again
        EXPECT_TRUE(readOne(col, "z"));         // the new one is taken
        ASSERT_EQ(col.Count(), 2);
        // Find ignores case. The condition read second is Item(2), and it kept the spelling "COND
        // 1".
        EXPECT_EQ(col.Find(QStringLiteral("cond 1")), col.Item(2));
        EXPECT_EQ(col.Find(QStringLiteral("Z")), col.Item(1));
    }
    {
        SCOPED_TRACE("last removed, another added");
        ColConds col;
        col.SetDocParent(&doc);
        EXPECT_FALSE(readOne(col, "Cond 1"));
        EXPECT_FALSE(readOne(col, "Cond 2"));
        // Removes by index, so "Cond 2" is free, while "Z" is taken by the added condition.
        col.Remove(2);
        ASSERT_NE(col.Add(QStringLiteral("Z")), nullptr);
        EXPECT_FALSE(readOne(col, "cond 2"));
        EXPECT_TRUE(readOne(col, "Z"));
        ASSERT_EQ(col.Count(), 3);
        // A key read from a file keeps its spelling, "cond 2".
        EXPECT_EQ(col.Item(3)->Key(), QStringLiteral("cond 2"));
    }
}

// Keys given by renames are found as the collection holds them: the first
// condition of a key in insertion order, a freed key given again, and a
// copy of a condition renamed on its own.
TEST(ColConds, FindFollowsRenames)
{
    ColConds col;
    ClaCond* a = col.Add();
    ClaCond* b = col.Add();
    // setKey accepts a key already held, so two conditions share "Cond 1". Find returns the first
    // in insertion order.
    b->setKey(QStringLiteral("COND 1"));   // two conditions of one key
    EXPECT_EQ(col.Find(QStringLiteral("cond 1")), a);
    a->setKey(QStringLiteral("Tête"));
    EXPECT_EQ(col.Find(QStringLiteral("cond 1")), b);
    EXPECT_EQ(col.Item(QStringLiteral("TÊTE")), a);
    EXPECT_EQ(col.Add()->Key(), QStringLiteral("Cond 2"));   // "Cond 2" is free since the rename
    // A renamed copy is not in the collection, and does not change what Find returns for the
    // original.
    ClaCond copy = *a;
    copy.setKey(QStringLiteral("Copie"));
    EXPECT_EQ(col.Find(QStringLiteral("Copie")), nullptr);
    EXPECT_EQ(col.Find(QStringLiteral("Tête")), a);
    // Removal by a key held twice removes the one Find would return, here b.
    col.Remove(QStringLiteral("cond 1"));
    EXPECT_EQ(col.Find(QStringLiteral("Cond 1")), nullptr);
    col.RemoveAll();
    EXPECT_EQ(col.Find(QStringLiteral("Tête")), nullptr);
    // Once the collection is emptied, generated keys start again at "Cond 1".
    EXPECT_EQ(col.Add()->Key(), QStringLiteral("Cond 1"));
}

TEST_F(CondRecords, EmptyCollectionWritesNothing)
{
    ColConds col;
    col.SetDocParent(&doc);
    EXPECT_TRUE(write(col).isEmpty());
    // No condition means no record is written or counted.
    EXPECT_EQ(doc.FileEnreg, 0);
}

} // namespace

// Copying an owner's conditions keeps the source's head, silently, even when
// another condition names it (a condition off the chain pointing back at the
// head, or a loop accepted from a file): the copy must walk as the source does.
TEST(ColConds, CopiesOfAChainKeepItsHeadWithoutABox)
{
    // Builds a chain whose head is named by another condition, using only steps the collection
    // accepts.
    auto build = [](ColConds& conds) {
        ClaCond* b = conds.Add(QStringLiteral("Cond 2")); // added first: head for now
        ClaCond* a = conds.Add(QStringLiteral("Cond 1"));
        conds.setFirstKey(a->Key());
        // Cond 1 and Cond 2 now name each other, so the head is referenced.
        b->setNextKey(0, a->Key());
        a->setNextKey(1, b->Key());
    };
    testsupport::MsgBoxRecorder rec;

    // Three owner kinds, each holding its own collection. ClaExemp reaches its collection through
    // Conds().
    ClaCadre cadreSource, cadre;
    build(cadreSource.Conds);
    ClaChamp champSource, champ;
    build(champSource.Conds);
    ClaExemp exempSource, exemp;
    build(exempSource.Conds());
    ASSERT_EQ(cadreSource.Conds.FirstKey(), QStringLiteral("Cond 1"));

    // Each copy must keep the head "Cond 1" although Cond 2 names it, without a box.
    cadre.CloneConds(&cadreSource);
    champ.CloneConds(&champSource);
    exemp.CloneConds(&exempSource);
    EXPECT_EQ(cadre.Conds.FirstKey(), QStringLiteral("Cond 1"));
    EXPECT_EQ(champ.Conds.FirstKey(), QStringLiteral("Cond 1"));
    EXPECT_EQ(exemp.Conds().FirstKey(), QStringLiteral("Cond 1"));
    EXPECT_TRUE(rec.boxes.isEmpty());

    // The user's choice of a referenced head is still refused.
    cadre.Conds.setFirstKey(QStringLiteral("Cond 2"));
    EXPECT_EQ(cadre.Conds.FirstKey(), QStringLiteral("Cond 1"));
    EXPECT_EQ(rec.boxes.size(), 1);
}
