// Option digits, quoting, file names, value formatting, decimal numbers,
// counting, wildcard and "Like" matching, drop-down lists, version names.

#include "platform/AppError.h"
#include "services/ModComOutils1.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLocale>

#include <algorithm>
#include <array>

namespace {

using testsupport::errorOf;

// Runs a block under a default locale, restoring the previous one.
struct DefaultLocale {
    // Members are built before the constructor body runs, so this holds the default locale as it
    // was before the change.
    QLocale previous;
    explicit DefaultLocale(const QLocale& l) { QLocale::setDefault(l); }
    ~DefaultLocale() { QLocale::setDefault(previous); }
};

} // namespace

// fc_Tableau2Chaine writes one digit per element and clamps the array itself into 0..9, so -1
// becomes 0 and 12 becomes 9. An empty span overwrites the text with an empty string.
TEST(OptionDigits, WritingClampsTheArrayItself)
{
    std::array<int16_t, 3> o{-1, 12, 5};
    QString text = "stale";
    fc_Tableau2Chaine(text, o);
    EXPECT_EQ(text, "095");
    EXPECT_EQ(o, (std::array<int16_t, 3>{0, 9, 5}));
    fc_Tableau2Chaine(text, std::span<int16_t>());
    EXPECT_EQ(text, "");
}

// Character i fills element i. Non-digits and missing characters give 0, and characters past the
// array are ignored, so "12345" fills 1, 2, 3.
TEST(OptionDigits, ReadingGivesZeroForMissingOrNonDigitCharacters)
{
    const struct { const char* text; std::array<int16_t, 3> expected; } cases[] = {
        {"7", {7, 0, 0}}, {"1a9", {1, 0, 9}}, {"", {0, 0, 0}}, {"12345", {1, 2, 3}}, {" 5-", {0, 5, 0}},
    };
    for (const auto& c : cases) {
        // Each element starts at 4, so a 0 in the result proves it was written.
        std::array<int16_t, 3> o{4, 4, 4};
        fc_Chaine2Tableau(QString::fromUtf8(c.text), o);
        EXPECT_EQ(o, c.expected) << c.text;
    }
}

// Coding turns each double quote into two apostrophes, and decoding turns them back. Decoding also
// rewrites its argument in place.
TEST(Quotes, EscapingRoundTripsAndPairsOfApostrophesBecomeQuotes)
{
    const QString original = "Il dit \"oui\"";
    EXPECT_EQ(fc_Coder_guillemets(original), "Il dit ''oui''");
    QString stored = fc_Coder_guillemets(original);
    EXPECT_EQ(fc_Decoder_guillemets(stored), original);
    EXPECT_EQ(stored, original);   // restored in place
    // Pairs are read from left to right: "'''" gives a quote from the first two and keeps the
    // third apostrophe. A single apostrophe, or one at the end, is left as it is.
    const struct { const char* in; const char* out; } cases[] = {
        {"l''an", "l\"an"}, {"'''", "\"'"}, {"''''", "\"\""}, {"l'an", "l'an"}, {"", ""},
        {"l'a''n", "l'a\"n"}, {"fin'", "fin'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc_Decoder_guillemets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Keys fold as QString::toCaseFolded folds them, ASCII ones or not.
TEST(Keys, FoldedAsCaseFolding)
{
    // Accented, mixed-case, empty and symbol keys all have to match toCaseFolded.
    for (const char* k : {"Cadre 12", "cadre 12", "TxIdx 3", "", "Libellé", "ÉTÉ ÇA", "Straße", "[Z]_@"}) {
        const QString key = QString::fromUtf8(k);
        EXPECT_EQ(fc_Plier_cle(key), key.toCaseFolded()) << k;
    }
}

// The lists a user reads are in French order, regardless of case, under
// whatever language the machine has (here Swedish, where "ä" follows "z").
TEST(ListOrder, FrenchOrderRegardlessOfCaseAndOfTheMachinesLanguage)
{
    // The old default is restored before the checks, so a failure leaves no Swedish default for
    // later tests.
    const QLocale avant;
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    QStringList t{"zèbre", "Facture", "Écart", "école", "abc", "äz", "ECU", "ecu"};
    // stable_sort keeps "ECU" before "ecu" because the comparison treats case as equal (see the
    // last line). Under French order, "äz" and "Écart" sit with the a and e words rather than
    // after z.
    std::stable_sort(t.begin(), t.end(), [](const QString& a, const QString& b) { return fc_Comparer_libelles(a, b) < 0; });
    QLocale::setDefault(avant);
    EXPECT_EQ(t, (QStringList{"abc", "äz", "Écart", "école", "ECU", "ecu", "Facture", "zèbre"}));
    EXPECT_EQ(fc_Comparer_libelles("Client", "client"), 0);
}

TEST(FileNames, ForbiddenCharactersAreReplaced)
{
    // Colon, slash, backslash, question mark, star, angle brackets and spaces become "_". A pipe
    // becomes "!", a double quote becomes an apostrophe, and hyphens stay.
    const struct { const char* in; const char* out; } cases[] = {
        {"a:b/c?d e", "a_b_c_d_e"}, {"x|y", "x!y"}, {"dit \"oui\"", "dit_'oui'"}, {"<a>*\\", "_a___"},
        {"Facture 12-2008", "Facture_12-2008"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc_Nom_fichier_valide(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ValueFormat, ExtractsTemplatesAndPatterns)
{
    DefaultLocale fr(QLocale(QLocale::French, QLocale::France));
    // "[3,5]" keeps characters 3 to 5 counted from 1 ("cde"), and the end is cut at the text's
    // length. An "@" or "&" copies one character and "?" skips one: "abcde" with "@@?@@" gives a,
    // b, skips c, then d, e. Missing characters become spaces. ">" upper-cases, a blank format
    // returns the value unchanged, and "0" formats pad or set decimals with the French comma.
    // Non-numeric text is returned unchanged.
    const struct { const char* value; const char* format; const char* expected; } cases[] = {
        {"abcdef", "[3,5]", "cde"},
        {"abcdef", "[4,99]", "def"},
        {"ab", "[3,5]", ""},
        {"abcdef", "[1,0]", ""},
        {"abcde", "@@?@@", "abde"},
        {"", "@@?@@", "    "},
        {"ab", "@@?@@", "ab  "},
        {"x?yz", "@?@@", "xyz"},
        {"abc", "?", "bc"},
        {"abcdef", "&&?&&&", "abdef"},
        {"abcde", ">@@?@@", "ABDE"},
        {"Dupont", "", "Dupont"},
        {"Dupont", "   ", "Dupont"},
        {"Dupont", ">", "DUPONT"},
        {"1234", "00000", "01234"},
        {"12,5", "0.00", "12,50"},
        {"texte", "0.00", "texte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc_Formater_valeur(QString::fromUtf8(c.value), QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.expected))
            << c.value << " / " << c.format;
}

TEST(ValueFormat, MalformedExtractIsAnErrorToTheCaller)
{
    // A reversed range, a missing comma, a zero start or a non-number in either place makes the
    // call throw.
    for (const char* f : {"[3,1]", "[35]", "[0,2]", "[a,2]", "[2,b]", "[,]"})
        EXPECT_NE(errorOf([&] { fc_Formater_valeur("abcdef", QString::fromUtf8(f)); }), 0) << f;
}

TEST(DecimalNumbers, ReadAndWriteWithAPointWhateverTheLocale)
{
    DefaultLocale fr(QLocale(QLocale::French, QLocale::France));
    // Comma and point are both read as decimal marks, and reading stops at the first character
    // that does not fit. So "1,234.5" gives 1.234, and " -3,25 cm" gives -3.25. Empty or
    // non-numeric text gives 0.
    const struct { const char* text; double v; } reads[] = {
        {"", 0}, {"12,5", 12.5}, {"12.5", 12.5}, {"abc", 0}, {"1,234.5", 1.234}, {" -3,25 cm", -3.25},
    };
    for (const auto& c : reads) EXPECT_DOUBLE_EQ(fc_Val_decimal(QString::fromUtf8(c.text)), c.v) << c.text;

    // Writing always uses a point and drops trailing zeros, so 3 gives "3".
    EXPECT_EQ(fc_Str_decimal(12.5), "12.5");
    EXPECT_EQ(fc_Str_decimal(-0.001), "-0.001");
    EXPECT_EQ(fc_Str_decimal(3), "3");

    // fc_Formater_decimal rounds to one decimal and writes a comma: "2.55" gives "2,6", and "21"
    // gives "21,0".
    const struct { const char* text; const char* out; } formats[] = {
        {"", "0.0"}, {"0", "0,0"}, {"2,54", "2,5"}, {"2.55", "2,6"}, {"abc", "0,0"}, {"21", "21,0"},
    };
    for (const auto& c : formats)
        EXPECT_EQ(fc_Formater_decimal(QString::fromUtf8(c.text)), QString::fromUtf8(c.out)) << c.text;
}

TEST(DecimalNumbers, PointMarkUnderALocaleWhoseMarkIsNeitherCommaNorPoint)
{
    // Under this locale the decimal mark is neither comma nor point. Values are still written with
    // a point and read back: 0.125 makes the round trip.
    DefaultLocale ar(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(fc_Str_decimal(12.5), "12.5");
    EXPECT_EQ(fc_Str_decimal(-1.8), "-1.8");
    EXPECT_DOUBLE_EQ(fc_Val_decimal(fc_Str_decimal(0.125)), 0.125);
}

TEST(DecimalNumbers, SameUnderTheUsersCLibraryLocale)
{
    // The C library's locale is switched to French. The test is skipped when that locale is
    // missing rather than failing.
    testsupport::UserLocale user("fr_FR.UTF-8");
    if (!user.active())
        GTEST_SKIP() << "fr_FR.UTF-8 is not installed (scripts/setup installs it)";
    EXPECT_DOUBLE_EQ(fc_Val_decimal("1234.50"), 1234.5);
    EXPECT_DOUBLE_EQ(fc_Val_decimal("1234,50"), 1234.5);
    EXPECT_EQ(fc_Str_decimal(1234.5), "1234.5");
    EXPECT_EQ(fc_Str_decimal(fc_Val_decimal("-0.001")), "-0.001");
    EXPECT_EQ(fc_Formater_decimal("2.55"), QStringLiteral("2,6"));
    EXPECT_EQ(fc_Formater_valeur("1234,5", "0.00"), QStringLiteral("1234,50"));
}

TEST(Counting, NonOverlappingAndCaseInsensitive)
{
    // The count is returned as text. Matches do not overlap, so "aa" occurs twice in "aaaa", not
    // three times; case is ignored, so "aAa" has three "a".
    const struct { const char* text; const char* what; const char* n; } cases[] = {
        {"a*b*c", "*", "2"}, {"aAa", "a", "3"}, {"aaaa", "aa", "2"}, {"{x}{", "{", "2"}, {"", "x", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc_Compter_occurrences(QString::fromUtf8(c.text), QString::fromUtf8(c.what)), c.n) << c.text;
    // Counting an empty string is an error.
    EXPECT_NE(errorOf([] { fc_Compter_occurrences("abc", ""); }), 0);
}

TEST(Wildcards, AtMostTwoStarsAtTheEnds)
{
    // The pattern is trimmed but the name is not, and without a star the whole name must match
    // regardless of case. A star works only at either end and may match nothing, so ".dbn" matches
    // "*.dbn" but "dbn" does not. Inner stars ("fa*re", "*a*u*") do not match. "**" matches
    // "Facture" but not "".
    const struct { const char* name; const char* pattern; bool match; } cases[] = {
        {"Facture", "facture", true},
        {"Facture", "fact", false},
        {"Facture.dbn", "*.DBN", true},
        {"dbn", "*.dbn", false},
        {".dbn", "*.dbn", true},
        {"Facture", "fac*", true},
        {"Facture", "fa*re", false},
        {"Facture", "*ctu*", true},
        {"Facture", "*x*", false},
        {"Facture", "*", true},
        {"", "*", true},
        {"Facture", "**", true},
        {"", "**", false},
        {"Facture", "*a*u*", false},
        {"Facture", "  facture  ", true},
        {"Facture  ", "facture", false},
        {"HP LaserJet", "hp*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc_Comparer_joker(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.match)
            << c.name << " / " << c.pattern;
}

TEST(Like, PatternsRegardlessOfCase)
{
    // "?" matches one character, "*" any run, "#" one digit, and "[a-c]" one character in the
    // range. "[!a-c]" matches one outside it, "[-]" and "[*]" match those characters literally,
    // and "[]" matches nothing, so "a[]b" matches "ab".
    const struct { const char* text; const char* pattern; bool match; } cases[] = {
        {"abc", "a?c", true},
        {"ABC", "a*", true},
        {"a1c", "a#c", true},
        {"abc", "a#c", false},
        {"b", "[a-c]", true},
        {"B", "[a-c]", true},
        {"d", "[a-c]", false},
        {"d", "[!a-c]", true},
        {"b", "[!a-c]", false},
        {"x", "[axz]", true},
        {"abc", "*b*", true},
        {"", "*", true},
        {"", "?", false},
        {"abc", "abc*d", false},
        {"a-b", "a[-]b", true},
        {"a*b", "a[*]b", true},
        {"axb", "a[*]b", false},
        {"ab", "a[]b", true},
        {"Dupont 75001", "* ##0##", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc_Ressemble(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.match)
            << c.text << " / " << c.pattern;
    // An unclosed bracket throws error 93.
    EXPECT_EQ(errorOf([] { fc_Ressemble("x", "[ab"); }), 93);
}

// One engine serves both case modes: the same patterns give the same answers
// and the same errors, only the letters' case differs.
TEST(Like, CaseSensitiveModeSharesTheEngine)
{
    // The third argument true makes case count. So "b" falls outside "[!A-C]" only then, and "[]"
    // still adds no character in either mode.
    const struct { const char* text; const char* pattern; bool insensitive; bool sensitive; } cases[] = {
        {"abc", "a?c", true, true},
        {"ABC", "a*", true, false},
        {"ABC", "A*", true, true},
        {"B", "[a-c]", true, false},
        {"B", "[A-C]", true, true},
        {"b", "[!A-C]", false, true},
        {"ab", "a[]b", true, true},
        {"aXb", "a[]b", false, false},
        {"Dupont 75001", "D* ##0##", true, true},
        {"dupont 75001", "D* ##0##", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fc_Ressemble(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), false), c.insensitive)
            << c.text << " / " << c.pattern;
        EXPECT_EQ(fc_Ressemble(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), true), c.sensitive)
            << c.text << " / " << c.pattern << " (casse respectée)";
    }
    for (bool sensitive : {false, true}) {
        // "x[z-a]*" fails on the reversed range even though "b" already differs from "x". So a bad
        // pattern is an error whatever the text.
        for (const char* bad : {"[ab", "[c-a]", "x[z-a]*"}) {
            try {
                fc_Ressemble(QStringLiteral("b"), QString::fromUtf8(bad), sensitive);
                ADD_FAILURE() << bad << " accepted";
            } catch (const AppError& e) {
                EXPECT_EQ(e.number(), 93) << bad;
                EXPECT_EQ(e.description(), QStringLiteral("Modèle de chaîne non valide")) << bad;
            }
        }
    }
}

TEST(DropDownLists, SelectionByItemData)
{
    QComboBox list;
    fc_Combo_Ajouter(&list, "Premier", 10);
    fc_Combo_Ajouter(&list, "Deuxième", 20);
    fc_Combo_Ajouter(&list, "Encore vingt", 20);
    // Two items hold 20. The first one, index 1, is selected.
    fc_Combo_Selectionner(&list, 20);
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(fc_Combo_ItemData(&list), 20);
    // A value no item holds clears the selection, and the item data then reads as 0.
    fc_Combo_Selectionner(&list, 99);
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(fc_Combo_ItemData(&list), 0);
}

TEST(WindowsVersion, NamingTable)
{
    // For platform 2, a major version of 6 reuses the names of 5 (6.0 gives "win2k"). For platform
    // 1, the trailing letter of csd picks "win95OSR2" for " C" and "win98SE" for " A".
    // Combinations outside the table fall back to "win9x" or "inconnu".
    const struct { int platform, major, minor; const char* csd; const char* name; } cases[] = {
        {2, 3, 51, "", "winNT3.5x"},
        {2, 4, 0, "Service Pack 6", "winNT4"},
        {2, 2, 0, "", "winNTinf"},
        {2, 5, 0, "", "win2k"},
        {2, 5, 1, "", "winXP"},
        {2, 5, 2, "", "winNTsup"},
        {2, 6, 0, "", "win2k"},
        {2, 6, 1, "", "winXP"},
        {2, 6, 2, "", "winNTsup"},
        {1, 3, 10, "", "win3.x"},
        {1, 4, 0, " C", "win95OSR2"},
        {1, 4, 0, "", "win95"},
        {1, 4, 10, " A", "win98SE"},
        {1, 4, 10, "", "win98"},
        {1, 4, 90, "", "winME"},
        {1, 4, 3, "", "win9x"},
        {1, 5, 0, "", "inconnu"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc_Nommer_version_Windows(c.platform, c.major, c.minor, QString::fromUtf8(c.csd)), c.name)
            << c.platform << " " << c.major << "." << c.minor;
    // The record's field is filled with NULs after the letter.
    EXPECT_EQ(fc_Nommer_version_Windows(1, 4, 10, QString(" A") + QChar(0) + QChar(0)), "win98SE");
    // The running system's version text is never empty.
    EXPECT_FALSE(fc_Version_Windows().isEmpty());
}
