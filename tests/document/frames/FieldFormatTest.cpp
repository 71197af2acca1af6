// Field formatting by data type: numbers and their sections, hours and
// minutes, dates and week numbers, booleans, texts with "//" and "*/",
// lengths and barcode codings.

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "edition/ModCodeBarre.h"
#include "platform/AppError.h"
#include "tests/common/TestSupport.h"
#include "tests/common/QtPrinters.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Numbers are shown by the regional settings: the tests pin them.
class LocaleGuard
{
public:
    // Saves the default locale that is current at construction, so that the destructor can put it
    // back and later tests see the same default.
    explicit LocaleGuard(QLocale::Language lang, QLocale::Territory t) : m_saved(QLocale())
    {
        // Any QLocale() built from here on uses this language and territory, and the expected
        // decimal marks and group separators in each table depend on it.
        QLocale::setDefault(QLocale(lang, t));
    }
    // The destructor also runs when an ASSERT returns early from the test body, so the default is
    // restored either way.
    ~LocaleGuard() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

// One row of a table: the pattern given to setFormatStr, the raw value passed to Fill, and the
// exact text that Value() must return afterwards.
struct Case {
    const char* format;
    const char* value;
    const char* expected;
};

// A field of the given type and pattern, bound to variable "V".
void prepare(ClaChamp& f, const QString& type, const QString& format)
{
    // Fill compares its first argument with this name, so every test that passes "V" has Fill
    // format the value into the field itself.
    f.setVariable(QStringLiteral("V"));
    f.setDataType(type);
    f.setFormatStr(format);
}

} // namespace

// Sections are separated by ';'. With three sections the first serves positives, the second zero
// and the third negatives, so "0.00;0;0.0" turns -3 into "-3.0". With two sections the second
// serves both zero and negatives, so "0.0;0" turns -4 into "-4".
TEST(FieldFormat, NumbersBySectionsPositiveZeroNegative)
{
    LocaleGuard lg(QLocale::English, QLocale::UnitedStates);
    const Case cases[] = {
        {"0.00", "12.5", "12.50"},
        {"0.00", "12,5", "12.50"},          // a comma is read as the decimal mark
        {"0.00", "  7", "7.00"},
        {"0.00", "", "0.00"},               // empty value: the zero section
        {"0.00;0;0.0", "3", "3.00"},
        {"0.00;0;0.0", "0", "0"},
        {"0.00;0;0.0", "-3", "-3.0"},       // third section serves negatives
        {"0.0;0", "4", "4.0"},
        {"0.0;0", "0", "0"},
        {"0.0;0", "-4", "-4"},              // second section serves zero and negatives
        {"0;0;\"0\"", "-4", "0"},           // fixed zero shown without its sign
        {"0;0;\\0", "-4", "0"},
        {"0", "-4", "-4"},
        {"#,##0.00", "1234.5", "1,234.50"},
        {"", "  42", "42"},                 // no pattern: not read as a number
        {"", "abc", "abc"},
        {"   ", " x", "x"},
    };
    // Each row gets a new field, so that no value left by an earlier row can affect its result.
    for (const Case& c : cases) {
        ClaChamp f;
        prepare(f, QStringLiteral("N"), QString::fromUtf8(c.format));
        f.Fill(QStringLiteral("V"), QString::fromUtf8(c.value));
        // Streaming the pattern and the value into the message shows which row failed.
        EXPECT_EQ(f.Value(), QString::fromUtf8(c.expected)) << c.format << " / " << c.value;
    }
}

// Under the French locale, "12.5" and "12,5" both read as twelve and a half, and both come out
// with a comma: either mark is accepted on input, while output follows the locale.
TEST(FieldFormat, NumbersFollowTheDecimalMarkOfTheLocale)
{
    LocaleGuard lg(QLocale::French, QLocale::France);
    ClaChamp f;
    prepare(f, QStringLiteral("N"), QStringLiteral("0.00"));
    // FillNum takes only the value; the box titles in other tests show that Fill reaches it for
    // type N fields.
    f.FillNum(QStringLiteral("12.5"));
    EXPECT_EQ(f.Value(), QStringLiteral("12,50"));
    f.FillNum(QStringLiteral("12,5"));
    EXPECT_EQ(f.Value(), QStringLiteral("12,50"));
}

// A pattern of four sections is rejected without an exception escaping Fill: the earlier "old"
// becomes an empty value and exactly one box titled with FillNum is recorded.
TEST(FieldFormat, PatternOfFourSectionsEmptiesTheValueWithABox)
{
    // Boxes raised while this recorder exists are collected in boxes.boxes for the checks below.
    testsupport::MsgBoxRecorder boxes;
    ClaChamp f;
    prepare(f, QStringLiteral("N"), QStringLiteral("0;0;0;0"));
    f.setValue(QStringLiteral("old"));
    f.Fill(QStringLiteral("V"), QStringLiteral("5"));
    EXPECT_EQ(f.Value(), QString());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : FillNum"));
    // Only the style bits under the 0x70 mask are compared with the Information value; the other
    // bits are left free.
    EXPECT_EQ(boxes.boxes[0].style & 0x70, int(msgbox::Information));
}

TEST(FieldFormat, HoursAndMinutes)
{
    LocaleGuard lg(QLocale::English, QLocale::UnitedStates);
    const Case cases[] = {
        {"HH:MM", "7.5", "07:30"},
        {"HH:MM", "7,5", "07:30"},
        {"HH:MM", "7.25", "07:15"},
        {"HH:MM", "7.999", "08:00"},
        {"HH:MM", "0", "00:00"},
        {"HH:MM", "", "00:00"},
        {"HH:MM", "12", "12:00"},
        {"HH:MM", "0.01", "00:01"},
        {"HH:MM", "-1.5", "-01:30"},        // one sign for the whole duration
        {"HH:MM", "-0.5", "-00:30"},
        {"HH:MM", "327.67", "327:40"},
    };
    for (const Case& c : cases) {
        ClaChamp f;
        prepare(f, QStringLiteral("N"), QString::fromUtf8(c.format));
        f.Fill(QStringLiteral("V"), QString::fromUtf8(c.value));
        EXPECT_EQ(f.Value(), QString::fromUtf8(c.expected)) << c.value;
    }
}

// 400 lies outside the range the conversion accepts, while 327.67 in the previous test lies inside
// it. Called directly, the conversion throws an AppError carrying the Overflow number.
TEST(FieldFormat, HoursBeyondSixteenBitsOverflow)
{
    try {
        ClaChamp::conversion_Heuresminutes(QStringLiteral("400"));
        FAIL() << "no overflow";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), apperr::Overflow);
    }
    // Through Fill the same overflow does not escape: the value is emptied and a single FillNum
    // box is recorded.
    testsupport::MsgBoxRecorder boxes;
    ClaChamp f;
    prepare(f, QStringLiteral("N"), QStringLiteral("HH:MM"));
    f.Fill(QStringLiteral("V"), QStringLiteral("400"));
    EXPECT_EQ(f.Value(), QString());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : FillNum"));
}

// Dates are read either as dd/mm/yyyy or as yyyy-mm-dd. The expected weeks follow ISO 8601
// numbering: 31/12/2008 belongs to week 1 and 28/12/2009 to week 53.
TEST(FieldFormat, DatesAndWeekNumbers)
{
    LocaleGuard lg(QLocale::French, QLocale::France);
    const Case cases[] = {
        {"ww", "31/12/2008", "1"},          // last days of December in week 1
        {"ww", "2008-12-24", "52"},
        {"ww", "28/12/2009", "53"},
        {"ww", "05/01/2009", "2"},
        {"yyyy-mm-dd", "24/12/2008", "2008-12-24"},
        {"dd/mm/yy", "2010-03-07", "07/03/10"},
        {"ww", "hier", ""},                 // unreadable length: empty, no box
        {"yyyy-mm-dd", "00:00:00", ""},     // midnight alone is no date
        {"yyyy-mm-dd", "", ""},
        // No format: the short date alone, whatever time the value carries.
        {"", "24/12/2008 10:30:00", "24/12/2008"},
        {"", "2026-12-15 02:19:17", "15/12/2026"},
        {" ", "2008-12-24", "24/12/2008"},
        {"", "24/12/2008", "24/12/2008"},
    };
    // One recorder serves the whole table, so the check after the loop proves that no row raised a
    // box, including the unreadable "hier".
    testsupport::MsgBoxRecorder boxes;
    for (const Case& c : cases) {
        ClaChamp f;
        prepare(f, QStringLiteral("D"), QString::fromUtf8(c.format));
        f.Fill(QStringLiteral("V"), QString::fromUtf8(c.value));
        EXPECT_EQ(f.Value(), QString::fromUtf8(c.expected)) << c.format << " / " << c.value;
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The rows show " oui ", "FALSE" and "0" kept verbatim, surrounding spaces included, while an
// empty value, "peut-être" and "2" all become "O"; the pattern "0.00" is never applied.
TEST(FieldFormat, Booleans)
{
    const Case cases[] = {
        {"", " oui ", " oui "},             // kept exactly as received
        {"", "FALSE", "FALSE"},
        {"", "0", "0"},
        {"", "", "O"},
        {"", "peut-être", "O"},
        {"0.00", "2", "O"},                 // no format applies
    };
    for (const Case& c : cases) {
        ClaChamp f;
        prepare(f, QStringLiteral("B"), QString::fromUtf8(c.format));
        f.Fill(QStringLiteral("V"), QString::fromUtf8(c.value));
        EXPECT_EQ(f.Value(), QString::fromUtf8(c.expected)) << c.value;
    }
}

TEST(FieldFormat, TextsPileUpContinueAndRestart)
{
    ClaChamp f;
    prepare(f, QStringLiteral("A"), QString());
    const struct { const char* in; const char* value; } steps[] = {
        {"A", "A"},
        {"//B", "A B"},
        {"C", "A B\r\nC"},
        {"*/D", "D"},
        {"", "D\r\n"},                      // an empty value still starts a line
    };
    for (const auto& s : steps) {
        f.Fill(QStringLiteral("V"), QString::fromUtf8(s.in));
        EXPECT_EQ(f.Value(), QString::fromUtf8(s.value)) << s.in;
    }
    // Every type but N, D and B is a text.
    for (const char* type : {"C", "I", "T", "X"}) {
        ClaChamp t;
        prepare(t, QString::fromUtf8(type), QString());
        t.Fill(QStringLiteral("V"), QStringLiteral("//x"));
        EXPECT_EQ(t.Value(), QStringLiteral("x")) << type;
    }
}

// Length and format act on each piece before it is joined. A non-zero length cuts a piece even
// with CtLength off, so 2 turns "abc" and "//def" into "ab de". CtLength also pads short pieces
// with spaces. ">" upper-cases, and "[2,3]" keeps positions 2 to 3, counted from 1.
TEST(FieldFormat, TextFormatAndLengthApplyToEachPiece)
{
    struct LenCase {
        int16_t length;
        bool ct;
        const char* format;
        QStringList inputs;
        const char* expected;
    };
    const LenCase cases[] = {
        {3, true, "", {"ab"}, "ab "},
        {3, true, "", {"abcdef"}, "abc"},
        {3, false, "", {"ab"}, "ab"},
        {0, true, "", {"abcdef"}, "abcdef"},
        {3, true, "", {""}, "   "},
        {2, false, "", {"abc", "//def"}, "ab de"},
        {0, false, ">", {"abc", "//def"}, "ABC DEF"},
        {0, false, "[2,3]", {"abcdef"}, "bc"},
    };
    for (const LenCase& c : cases) {
        ClaChamp f;
        prepare(f, QStringLiteral("A"), QString::fromUtf8(c.format));
        f.setLength(c.length);
        f.setCtLength(c.ct);
        for (const QString& in : c.inputs)
            f.Fill(QStringLiteral("V"), in);
        EXPECT_EQ(f.Value(), QString::fromUtf8(c.expected)) << c.format << " " << c.length;
    }
}

// In "[5,2]" the end comes before the start. The earlier "before" is emptied and one FillAlpha box
// is recorded, and no exception leaves Fill.
TEST(FieldFormat, MalformedTextFormatEmptiesTheValueWithABox)
{
    testsupport::MsgBoxRecorder boxes;
    ClaChamp f;
    prepare(f, QStringLiteral("A"), QStringLiteral("[5,2]"));
    f.setValue(QStringLiteral("before"));
    f.Fill(QStringLiteral("V"), QStringLiteral("abcdef"));
    EXPECT_EQ(f.Value(), QString());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : FillAlpha"));
}

// Once a coding is set, the encoder receives the raw "12.5", not the "12.50" that the pattern
// would produce.
TEST(FieldFormat, BarcodeCodingsWorkOnTheValueAsReceived)
{
    LocaleGuard lg(QLocale::English, QLocale::UnitedStates);
    ClaChamp f;
    prepare(f, QStringLiteral("N"), QStringLiteral("0.00"));
    // Trailing spaces in the coding are dropped when it is set, as Codage() shows.
    f.setCodage(QStringLiteral("code128B  "));
    EXPECT_EQ(f.Codage(), QStringLiteral("code128B"));
    f.Fill(QStringLiteral("V"), QStringLiteral("12.5"));
    EXPECT_EQ(f.Value(), fa_App_Encoder_code128B(QStringLiteral("12.5")));
    EXPECT_NE(f.Value(), QStringLiteral("12.50"));

    // A text the encoder cannot code prints as received.
    const QString uncodable = QString(3, QChar(1));
    ASSERT_TRUE(fa_App_Encoder_code128B(uncodable).isEmpty());
    f.Fill(QStringLiteral("V"), uncodable);
    EXPECT_EQ(f.Value(), uncodable);

    // Both codings give a non-empty result that differs from the input; their exact output is not
    // pinned here.
    for (const char* codage : {"code128auto", "codeDataMatrix"}) {
        ClaChamp g;
        prepare(g, QStringLiteral("A"), QString());
        g.setCodage(QString::fromUtf8(codage));
        g.Fill(QStringLiteral("V"), QStringLiteral("ABC123"));
        EXPECT_FALSE(g.Value().isEmpty()) << codage;
        EXPECT_NE(g.Value(), QStringLiteral("ABC123")) << codage;
    }
    ClaChamp unknown;
    prepare(unknown, QStringLiteral("A"), QString());
    unknown.setCodage(QStringLiteral("Code128B")); // the coding compares exactly
    unknown.Fill(QStringLiteral("V"), QStringLiteral("ABC"));
    EXPECT_EQ(unknown.Value(), QStringLiteral("ABC"));
}

// Fill with a name other than the field's variable leaves Value empty. It still hands the value,
// with its leading spaces dropped, to a condition whose Exp1 names that variable. The frame counts
// as filled only after the field is filled under its own name, with IsRow set.
TEST(FieldFormat, OnlyTheBoundVariableFormatsButEveryValueReachesTheConditions)
{
    ClaDoc doc;
    ClaCadre* cadre = doc.Cadres().Add(1, QString());
    ASSERT_NE(cadre, nullptr);
    ClaChamp* f = cadre->Champs.Add(int16_t(1), QStringLiteral("Nom"));
    ASSERT_NE(f, nullptr);
    ClaCond* c = f->Conds.Add();
    ASSERT_NE(c, nullptr);
    c->setExp1(QStringLiteral("Ville"));

    // "nom" differs from "Nom" only in case, and it is still not taken as the field's variable.
    f->Fill(QStringLiteral("nom"), QStringLiteral("x"));   // the code compares exactly
    EXPECT_EQ(f->Value(), QString());
    f->Fill(QStringLiteral("Ville"), QStringLiteral("  Lyon"));
    EXPECT_EQ(f->Value(), QString());
    EXPECT_EQ(c->Value1(), QStringLiteral("Lyon"));
    EXPECT_FALSE(cadre->IsFilled());

    f->setIsRow(true);
    f->Fill(QStringLiteral("Nom"), QStringLiteral("Durand"));
    EXPECT_EQ(f->Value(), QStringLiteral("Durand"));
    EXPECT_TRUE(cadre->IsFilled());
}
