// Value formats: number reader, general conversion, number, date and text
// patterns, week numbers and rounding.

#include "platform/AppError.h"
#include "services/ModFormat.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ModFormat;

namespace {

const QLocale kEn(QLocale::English, QLocale::UnitedStates);
const QLocale kFr(QLocale::French, QLocale::France);

// Options with the US English locale. The week start and first-week rule default to Sunday and the
// week of January 1.
Options en(int firstDay = Dimanche, int firstWeek = SemaineDu1erJanvier)
{
    Options o;
    o.locale = kEn;
    o.firstDayOfWeek = firstDay;
    o.firstWeekOfYear = firstWeek;
    return o;
}

// Built from en so both share the same week settings; only the locale is French.
Options fr(int firstDay = Dimanche, int firstWeek = SemaineDu1erJanvier)
{
    Options o = en(firstDay, firstWeek);
    o.locale = kFr;
    return o;
}

using testsupport::errorOf;

} // namespace

TEST(ModFormatVal, ReadsTheLeadingNumberWhateverFollows)
{
    // Spaces and tabs anywhere are skipped ("  1 2 3" gives 123). Reading stops at the first
    // character that cannot continue the number: "1.2.3" gives 1.2, and "12,50" gives 12. D works
    // as an exponent mark like E. &H is hex and &O octal. Four hex digits read as a signed 16-bit
    // value, so &HFFFF gives -1, while &H10000 gives 65536. No number gives 0.
    const struct { const char* text; double expected; } cases[] = {
        {"", 0}, {"abc", 0}, {"-", 0}, {"12.5", 12.5}, {"  1 2 3", 123}, {"\t4\n2", 42},
        {"-1.5e3x", -1500}, {"1.2.3", 1.2}, {".5", 0.5}, {"+7", 7}, {"1e", 1}, {"1D2", 100},
        {"12,50", 12}, {"&HFF", 255}, {"&HFFFF", -1}, {"&H10000", 65536}, {"&O17", 15}, {"&Hx", 0},
        {"3 ans", 3},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(ModFormatVal, NumberBeyondADoubleIsAnOverflow)
{
    // An overflow is raised instead of an infinity.
    EXPECT_EQ(errorOf([] { Val(QStringLiteral("1e400")); }), apperr::Overflow);
}

// QApplication hands the user's regional settings to the C library; numbers
// still read and print by the locale the caller names, "." for the reader.
TEST(ModFormatVal, NumbersIgnoreTheCLibraryLocale)
{
    // The C library locale is switched to French here, so a reader that followed it would take ","
    // as the mark.
    testsupport::UserLocale user("fr_FR.UTF-8");
    if (!user.active())
        GTEST_SKIP() << "fr_FR.UTF-8 is not installed (scripts/setup installs it)";
    // Underflow reads as 0 without an error, unlike the overflow at 599.
    const struct { const char* text; double expected; } reads[] = {
        {"1234.50", 1234.5}, {"-1.5e3", -1500}, {".25", 0.25}, {"7.", 7}, {"1e-400", 0}, {"0.000001e-320", 0},
    };
    for (const auto& c : reads) {
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.expected) << c.text;
        double v = -1;
        // IsNumeric agrees with Val under the C locale and hands back the value through the
        // pointer. At 600 it answers false where Val raises an error.
        EXPECT_TRUE(IsNumeric(QString::fromUtf8(c.text), QLocale::c(), &v)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.expected) << c.text;
    }
    EXPECT_EQ(errorOf([] { Val(QStringLiteral("-12.5e308")); }), apperr::Overflow);
    EXPECT_FALSE(IsNumeric(QStringLiteral("1e400"), QLocale::c()));
    double v = 0;
    // Under the French locale the comma is the decimal mark and the space groups digits.
    EXPECT_TRUE(IsNumeric(QStringLiteral("1 234,5"), kFr, &v));
    EXPECT_DOUBLE_EQ(v, 1234.5);

    EXPECT_EQ(Str(1234.5, QLocale::c()), QStringLiteral("1234.5"));
    EXPECT_EQ(Str(-1.5e-7, kFr), QStringLiteral("-1,5E-07"));
    EXPECT_EQ(FormatNumber(1234.5, QStringLiteral("# ##0.00"), fr()), QStringLiteral("1 234,50"));
    // In "# ##0.00" the space is a literal between digit places, so both locales print a space.
    // Only the decimal mark follows the locale.
    EXPECT_EQ(FormatNumber(1234.5, QStringLiteral("# ##0.00"), en()), QStringLiteral("1 234.50"));
    // 0.125 is exact in binary, so this is a true tie, and it rounds up to 0.13. RoundHalfEven
    // would give 0.12.
    EXPECT_EQ(FormatNumber(0.125, QStringLiteral("0.00"), en()), QStringLiteral("0.13"));
}

TEST(ModFormatStr, GeneralConversionKeepsFifteenDigitsAndTheLocaleMark)
{
    // Output keeps 15 significant digits, so 0.1 + 0.2 prints 0.3 and 1/3 prints fifteen 3s. A
    // 15-digit integer stays whole, but 1e15 switches to E notation. Exponents have at least two
    // digits with a sign, as in E-07. 2.5e-5 is still printed in full.
    const struct { double v; const char* en; const char* fr; } cases[] = {
        {0, "0", "0"},
        {12.5, "12.5", "12,5"},
        {-0.25, "-0.25", "-0,25"},
        {0.1 + 0.2, "0.3", "0,3"},
        {1.0 / 3, "0.333333333333333", "0,333333333333333"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e15, "1E+15", "1E+15"},
        {1.5e-7, "1.5E-07", "1,5E-07"},
        {2.5e-5, "0.000025", "0,000025"},
        {-1234.5e20, "-1.2345E+23", "-1,2345E+23"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Str(c.v, kEn), QString::fromUtf8(c.en)) << c.v;
        EXPECT_EQ(Str(c.v, kFr), QString::fromUtf8(c.fr)) << c.v;
    }
}

TEST(ModFormatNumber, PatternsInAPointLocale)
{
    // "#" prints nothing for 0, while "#.##" keeps the point ("5."). Halves round away from zero,
    // and 1.005 gives 1.01 though its double lies just below 1.005. A trailing "," divides by
    // 1000, and "%" multiplies by 100. The second section prints negatives without their sign. An
    // empty second section falls back to the first, with the sign. A third section is used for
    // zero. With three integer places the exponent drops by 2: 4.941E-324 becomes 494.1E-326.
    const struct { double v; const char* pattern; const char* expected; } cases[] = {
        {12.5, "0.00", "12.50"},
        {12.5, "", "12.5"},
        {3, "00000", "00003"},
        {123456, "0", "123456"},
        {0.5, "#.##", ".5"},
        {5, "#.##", "5."},
        {0, "#", ""},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {1.005, "0.00", "1.01"},
        {99.96, "0.0", "100.0"},
        {1234.5, "#,##0.00", "1,234.50"},
        {1234567, "#,##0", "1,234,567"},
        {12, "#,##0", "12"},
        {1234567, "#,##0,", "1,235"},
        {0.256, "0%", "26%"},
        {0.5, "0.0%", "50.0%"},
        {-5, "0;(0)", "(5)"},
        {0, "0.0;(0.0)", "0.0"},
        {0, "0.0;(0.0);\"zéro\"", "zéro"},
        {-4, "0.0;", "-4.0"},
        {4, "0.0;0", "4.0"},
        {612345678, "00 00 00 00 00", "06 12 34 56 78"},
        {1234.5, "0.00E+00", "1.23E+03"},
        // The ends of a double's range: the smallest numbers' powers of ten
        // lie beyond a double.
        {5e-324, "0.00E+00", "4.94E-324"},
        {-5e-324, "0.00E+00", "-4.94E-324"},
        {5e-324, "000.0E+0", "494.1E-326"},
        {2.2250738585072014e-308, "0.00E+00", "2.23E-308"},
        {1.7976931348623157e308, "0.00E+00", "1.80E+308"},
        {0.000123, "0.0E-0", "1.2E-4"},
        {12345, "0.0e+0", "1.2e+4"},
        {5, "\"Total : \"0", "Total : 5"},
        {5, "\\#0", "#5"},
        {7, "0 \\k\\m", "7 km"},
        {1234.567, "Fixed", "1234.57"},
        {1234.567, "Standard", "1,234.57"},
        {0.5, "Percent", "50.00%"},
        {1, "Yes/No", "Yes"},
        {12.5, ".00", "12.50"},
        {0.5, ".00", ".50"},
        {123, "@@@@@", "  123"},
        {-5, "\"0\"", "-0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.v, QString::fromUtf8(c.pattern), en()), QString::fromUtf8(c.expected))
            << c.v << " " << c.pattern;
}

TEST(ModFormatNumber, FrenchLocaleMarksAndWords)
{
    // The grouping mark comes from the French locale itself and is not assumed to be a plain
    // space.
    const QString g = kFr.groupSeparator();
    EXPECT_EQ(FormatNumber(12.5, "0.00", fr()), "12,50");
    EXPECT_EQ(FormatNumber(1234.5, "#,##0.00", fr()), "1" + g + "234,50");
    EXPECT_EQ(FormatNumber(1, "Yes/No", fr()), "Oui");
    EXPECT_EQ(FormatNumber(0, "True/False", fr()), "Faux");
}

TEST(ModFormatDate, SerialNumbersAndParts)
{
    // Day 0 is 1899-12-30, so 1900-01-01 is day 2. The fraction is the time of day: .75 times 24
    // gives 18 hours.
    EXPECT_EQ(DateSerial(1899, 12, 30), 0);
    EXPECT_EQ(DateSerial(1900, 1, 1), 2);
    EXPECT_EQ(DateSerial(2008, 12, 31), 39813);
    const DateParts p = SplitDate(39813.75);
    EXPECT_EQ(p.year, 2008);
    EXPECT_EQ(p.day, 31);
    EXPECT_EQ(p.hour, 18);
    // A negative date counts its time forwards from its day.
    const DateParts n = SplitDate(-1.25);
    // -1.25 is day -1 (1899-12-29) plus 0.25 of a day, 6 hours.
    EXPECT_EQ(n.day, 29);
    EXPECT_EQ(n.hour, 6);
}

TEST(ModFormatDate, Patterns)
{
    const double d = DateSerial(2008, 12, 31) + TimeSerial(13, 5, 9);
    // "mm" after hours means minutes, elsewhere the month, and upper case works too. "y" is the
    // day of the year, 366 in leap 2008. "w" is the weekday counted from Sunday, so Wednesday is
    // 4. Day and month names come from the French locale. An empty pattern prints the date and the
    // time; 733 shows a day-0 value printing only its time.
    const struct { const char* pattern; const char* expected; } cases[] = {
        {"yyyy-mm-dd hh:mm", "2008-12-31 13:05"},
        {"yyyy-mm-dd hh:mm:ss", "2008-12-31 13:05:09"},
        {"yyyy-mm-dd hh-mm-ss", "2008-12-31 13-05-09"},
        {"yyyyMMddHHmmss", "20081231130509"},
        {"dd/mm/yyyy", "31/12/2008"},
        {"d/m/yy", "31/12/08"},
        {"dddd d mmmm yyyy", "mercredi 31 décembre 2008"},
        {"h:nn AM/PM", "1:05 PM"},
        {"h:nn am/pm", "1:05 pm"},
        {"hh:nn a/p", "01:05 p"},
        {"q", "4"},
        {"y", "366"},
        {"w", "4"},
        {"ww", "53"},
        {"\"le\" dd", "le 31"},
        {"", "31/12/2008 13:05:09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDate(d, QString::fromUtf8(c.pattern), fr()), QString::fromUtf8(c.expected)) << c.pattern;
    EXPECT_EQ(FormatDate(DateSerial(2008, 12, 31), "", fr()), "31/12/2008");
    EXPECT_EQ(FormatDate(0.5, "", fr()), "12:00:00");
    // A number pattern formats the date as its serial number.
    EXPECT_EQ(FormatDate(39813.5, "0.00", en()), "39813.50");
    EXPECT_EQ(FormatDate(-1.25, "yyyy-mm-dd hh:nn", fr()), "1899-12-29 06:00");
    // A time that rounds up to midnight moves to the next day.
    EXPECT_EQ(FormatDate(0.999999999, "yyyy-mm-dd hh:nn:ss", fr()), "1899-12-31 00:00:00");
}

TEST(ModFormatDate, WeekNumbersByFirstDayAndFirstWeekRule)
{
    // The rules differ as follows. SemaineDu1erJanvier makes the week holding January 1 week 1.
    // SemaineDe4Jours needs 4 days of the new year in the week. SemaineComplete needs a whole
    // week, so Saturday 2010-01-02 still belongs to week 52 of 2009 when weeks start on Sunday.
    const struct { int y, m, d, firstDay, rule, week; } cases[] = {
        {2008, 12, 31, Dimanche, SemaineDu1erJanvier, 53},
        {2008, 1, 1, Dimanche, SemaineDu1erJanvier, 1},
        {2008, 12, 24, Lundi, SemaineDe4Jours, 52},
        {2008, 12, 31, Lundi, SemaineDe4Jours, 53},
        {2009, 1, 7, Lundi, SemaineDe4Jours, 2},
        {2009, 12, 28, Lundi, SemaineDe4Jours, 53},
        {2010, 1, 1, Lundi, SemaineDe4Jours, 53},   // belongs to the last week of 2009
        {2010, 1, 4, Lundi, SemaineDe4Jours, 1},
        {2010, 1, 2, Dimanche, SemaineComplete, 52},
        {2010, 1, 3, Dimanche, SemaineComplete, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeekOfYear(DateSerial(c.y, c.m, c.d), c.firstDay, c.rule), c.week)
            << c.y << "-" << c.m << "-" << c.d << " day " << c.firstDay << " rule " << c.rule;
    // Counted from Monday, Wednesday is day 3.
    EXPECT_EQ(Weekday(DateSerial(2008, 12, 31), Lundi), 3);
}

TEST(ModFormatText, Placeholders)
{
    // "@" pads on the left and "!" makes it pad on the right. "&" never pads. A value longer than
    // the pattern is kept whole. Characters fill the placeholders from the right, so "12345" in
    // "@@-@@@" gives "12-345". ">" and "<" change the case. The section after ";" is used for an
    // empty value.
    const struct { const char* value; const char* pattern; const char* expected; } cases[] = {
        {"abc", "@@@@@", "  abc"},
        {"abc", "!@@@@@", "abc  "},
        {"abc", "&&&&&", "abc"},
        {"abcdef", "@@@", "abcdef"},
        {"abcdef", "!@@@", "abcdef"},
        {"12345", "@@-@@@", "12-345"},
        {"Dupont", ">", "DUPONT"},
        {"Dupont", "<@@@@@@@", " dupont"},
        {"", "@;\"vide\"", "vide"},
        {"1234", "@@@@@@", "  1234"},
        {"    ", "@@@@", "    "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern), fr()), QString::fromUtf8(c.expected))
            << c.value << " / " << c.pattern;
}

TEST(ModFormatText, TextValueIsReadAsANumberOrADateByThePattern)
{
    // A text that reads as a number is formatted as one, by the locale's marks and trimmed of
    // spaces. For date patterns, dates read in the locale's day and month order, ISO dates read
    // too, and a plain number is taken as a serial. Text that reads as neither, such as the
    // impossible 31/02/2008, comes back unchanged.
    const struct { const char* value; const char* pattern; bool french; const char* expected; } cases[] = {
        {"abc", "0.00", true, "abc"},
        {"", "0.00", true, ""},
        {"12,5", "0.00", true, "12,50"},
        {"12.5", "0.00", false, "12.50"},
        {"1234", "00000", true, "01234"},
        {" 42 ", "0.0", true, "42,0"},
        {"31/12/2008", "yyyy-mm-dd", true, "2008-12-31"},
        {"12/31/2008", "yyyy-mm-dd", false, "2008-12-31"},
        {"2008-12-31", "dd/mm/yyyy", true, "31/12/2008"},
        {"31/12/2008 13:05:09", "hh:nn", true, "13:05"},
        {"39813", "dd/mm/yyyy", true, "31/12/2008"},
        {"hier", "yyyy", true, "hier"},
        {"31/02/2008", "yyyy", true, "31/02/2008"},
        {"Dupont", "", true, "Dupont"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern), c.french ? fr() : en()),
                  QString::fromUtf8(c.expected))
            << c.value << " / " << c.pattern;
}

TEST(ModFormatRounding, HalfToEvenAndIntegerRanges)
{
    // Ties go to the even integer: 2.5 gives 2, and -1.5 gives -2.
    const struct { double x, r; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4, 2}, {2.6, 3}, {-2.6, -3},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.r) << c.x;
    EXPECT_EQ(CInt(32767.4), 32767);
    // -32768.5 rounds to the even -32768 and stays in range. 32767.5 rounds to 32768, and that
    // overflows. NaN and 3e9 for a 32-bit long overflow too.
    EXPECT_EQ(CInt(-32768.5), -32768);
    EXPECT_EQ(errorOf([] { CInt(32767.5); }), apperr::Overflow);
    EXPECT_EQ(errorOf([] { CInt(std::nan("")); }), apperr::Overflow);
    EXPECT_EQ(errorOf([] { CLng(3e9); }), apperr::Overflow);
}
