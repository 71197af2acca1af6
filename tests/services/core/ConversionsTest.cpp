/*
 * Pins the application's value conversions: lengths between text and twips under two unit
 * constants and the French locale, date text to day numbers with carries and a message box on
 * unreadable text, Qt date round trips, zoom codes, operator and boolean words, rounded
 * percentages, and the version text. Most tests are a table of cases checked in a loop, streaming
 * the failing input into the message. Errors surface as AppError numbers, or as the process ending
 * with code 1 for an undefined unit.
 */
#include "platform/AppError.h"
#include "services/ModApplication.h"
#include "services/global.h"
#include "tests/common/TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

// Either '.' or ',' is read as the decimal mark, trailing zeros change nothing, empty text gives
// 0, and a sign is kept. With kUnitePouce the value is multiplied by 1440, so 0.5 gives 720 and 21
// gives 30240.
TEST(Longueurs, TextToTwips)
{
    struct Case { const char* text; int16_t unit; int32_t twips; };
    const Case cases[] = {
        {"21", kUniteCm, 11906},      {"21.0", kUniteCm, 11906},   {"21,00", kUniteCm, 11906},
        {"29.7", kUniteCm, 16837},    {"29,7", kUniteCm, 16837},   {"29.70", kUniteCm, 16837},
        {"10", kUniteCm, 5670},       {"1.5", kUniteCm, 850},      {"2.5", kUniteCm, 1418},
        {"", kUniteCm, 0},            {"-1", kUniteCm, -567},      {"29.69", kUniteCm, 16834},
        {"1", kUnitePouce, 1440},     {"8,27", kUnitePouce, 11909}, {"0.5", kUnitePouce, 720},
        {"21", kUnitePouce, 30240},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fa_App_String2Twips(QString::fromUtf8(c.text), c.unit), c.twips) << c.text << " unit " << c.unit;
}

TEST(Longueurs, TwipsToTextAndBack)
{
    // The text is written with the current locale's decimal mark, so each expected '.' is swapped
    // for it before comparing.
    const QChar mark = QLocale().decimalPoint().at(0);
    struct Case { float twips; int16_t unit; const char* text; };
    // Every length is shown with one decimal, so 0 twips gives "0.0" and 5670 twips gives "10.0".
    const Case cases[] = {
        {11906, kUniteCm, "21.0"}, {16837, kUniteCm, "29.7"}, {5670, kUniteCm, "10.0"},
        {0, kUniteCm, "0.0"},      {1440, kUnitePouce, "1.0"}, {720, kUnitePouce, "0.5"},
    };
    for (const auto& c : cases) {
        QString expected = QString::fromLatin1(c.text);
        expected.replace(QLatin1Char('.'), mark);
        const QString shown = fa_App_Twips2String(c.twips, c.unit);
        EXPECT_EQ(shown, expected) << c.twips;
        // What is shown reads back to the same length.
        EXPECT_EQ(fa_App_String2Twips(shown, c.unit), int32_t(c.twips)) << c.twips;
    }
}

TEST(Longueurs, FrenchDecimalMarkWithoutThousandsSeparator)
{
    // The default locale is saved here and put back after the loop so later tests see it again;
    // EXPECT failures do not leave the test early.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    struct Case { float twips; int16_t unit; const char* text; };
    const Case cases[] = {
        {16837, kUniteCm, "29,7"}, {1440000, kUnitePouce, "1000,0"}, {5670000, kUniteCm, "10000,0"},
    };
    for (const auto& c : cases) {
        const QString shown = fa_App_Twips2String(c.twips, c.unit);
        EXPECT_EQ(shown, QString::fromUtf8(c.text)) << c.twips;
        EXPECT_EQ(fa_App_String2Twips(shown, c.unit), int32_t(c.twips)) << c.twips;
    }
    QLocale::setDefault(previous);
}

TEST(Longueurs, OverflowIsRaisedToTheCaller)
{
    try {
        // Under kUnitePouce, 5000000 × 1440 = 7200000000, beyond the 32-bit range, so the
        // conversion raises Overflow instead of returning a wrapped value.
        fa_App_String2Twips(QStringLiteral("5000000"), kUnitePouce);
        FAIL() << "no overflow";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), apperr::Overflow);
    }
}

TEST(LongueursDeathTest, UndefinedUnitEndsTheProgram)
{
    // The threadsafe style runs each death statement in a freshly started copy of the test
    // program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Units 2 and -1 match neither constant. Both calls end the process with code 1, and the empty
    // pattern accepts any error output.
    EXPECT_EXIT(fa_App_String2Twips(QStringLiteral("1"), 2), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(fa_App_Twips2String(1.0f, -1), testing::ExitedWithCode(1), "");
}

// Out-of-range parts carry over instead of failing: 30 February gives 1 March, month 13 the next
// January, day 0 the last day of the previous month, and 23:60 the next midnight. A time is a
// fraction of a day, so 18:00 adds 0.75 to day 45487. Texts of no known length give 0 without a
// box.
TEST(Dates, TextToDateValue)
{
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"31/12/99", 36525.0},                  // 1999-12-31
        {"01/02/24", 45323.0},                  // 2024-02-01
        {"12:00:00", 0.5},
        {"00:00:00", 0.0},                      // same as no date
        {"06:00:60", 0.25 + 60.0 / 86400.0},    // second 60 carries
        {"14/07/2024", 45487.0},
        {"2024-07-14", 45487.0},
        {"2024-02-30", 45352.0},                // 1 March 2024
        {"2024-13-01", 45658.0},                // January 2025
        {"2024-03-00", 45351.0},                // last day of February
        {"30/12/1899", 0.0},
        {"14/07/2024 18:00:00", 45487.75},
        {"2024-07-14 06:00:00", 45487.25},
        {"2024-07-14 23:60:00", 45488.0},       // minute 60 carries into the next day
        {"01/01/202", 0.0},                     // 9 characters: no form, no message
        {"", 0.0},
        {"2024-07-14T06:00", 0.0},              // length 16
    };
    // The recorder collects every box raised during the loop, and none may be raised.
    testsupport::MsgBoxRecorder rec;
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(fa_App_String2Date(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_TRUE(rec.boxes.isEmpty());
}

TEST(Dates, UnreadableTextShowsTheBoxAndGivesZero)
{
    const char* texts[] = {"ab/cd/efgh", "2024-xx-01", "12:zz:00", "01/13/9999 00:00:00"};
    for (const char* t : texts) {
        // A new recorder is made for each text, so each text is shown to raise exactly one box of
        // its own.
        testsupport::MsgBoxRecorder rec;
        EXPECT_EQ(fa_App_String2Date(QString::fromUtf8(t)), 0.0) << t;
        ASSERT_EQ(rec.boxes.size(), 1) << t;
        EXPECT_EQ(rec.boxes[0].title, QStringLiteral("Fonction : fa_App_String2Date"));
        EXPECT_EQ(rec.boxes[0].style & 0x70, int(msgbox::Information));
        EXPECT_FALSE(rec.boxes[0].prompt.isEmpty());
    }
}

TEST(Dates, ConversionsWithQtValuesRoundTrip)
{
    const QDateTime dt(QDate(2026, 12, 13), QTime(16, 31, 5));
    const double v = appdate::fromDateTime(dt);
    EXPECT_EQ(appdate::toDateTime(v), dt);
    EXPECT_EQ(appdate::toDate(45487.75), QDate(2024, 7, 14));
    // Before day 0 the whole part counts back while the fraction still counts forward. 29/12/1899
    // 06:00 is day -1 plus 0.25, so -1.25 rather than -0.75.
    const QDateTime before(QDate(1899, 12, 29), QTime(6, 0));
    EXPECT_DOUBLE_EQ(appdate::fromDateTime(before), -1.25);
    EXPECT_EQ(appdate::toDateTime(-1.25), before);
    EXPECT_EQ(appdate::toDate(-1.25), before.date());
    // An invalid QDate gives 0.
    EXPECT_EQ(appdate::fromDate(QDate()), 0.0);
}

TEST(Zoom, CodesIndexesAndLabels)
{
    struct Case { int16_t index; const char* code; const char* label; };
    const Case cases[] = {
        {0, "P", "Feuille entière"}, {1, "L", "Largeur feuille"}, {2, "25", "25 %"}, {3, "50", "50 %"},
        {4, "75", "75 %"},           {5, "100", "100 %"},         {6, "200", "200 %"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fa_App_Code_zoom(c.index), QString::fromUtf8(c.code));
        EXPECT_EQ(fa_App_Index_zoom(QString::fromUtf8(c.code)), c.index);
        EXPECT_EQ(fa_App_Libelle_zoom(QString::fromUtf8(c.code)), QString::fromUtf8(c.label));
    }
    // An index outside 0 to 6 gives code P.
    for (int16_t other : {int16_t(-1), int16_t(7), int16_t(100)})
        EXPECT_EQ(fa_App_Code_zoom(other), QStringLiteral("P"));
    // Codes are matched exactly, so a lower-case letter, a leading space, an unlisted percentage
    // or empty text falls back to index 0 and the label of P.
    for (const char* other : {"l", "p", " 50", "150", ""}) {
        EXPECT_EQ(fa_App_Index_zoom(QString::fromUtf8(other)), 0) << other;
        EXPECT_EQ(fa_App_Libelle_zoom(QString::fromUtf8(other)), QStringLiteral("Feuille entière")) << other;
    }
}

TEST(Operateurs, Words)
{
    const char* words[] = {"=", "<>", "<", "<=", ">", ">=", "ressemble à"};
    for (int16_t i = 0; i <= 6; ++i)
        EXPECT_EQ(fa_App_Libelle_operateur(i), QString::fromUtf8(words[i]));
    // Outside 0 to 6 the word is a single space, not empty text.
    EXPECT_EQ(fa_App_Libelle_operateur(7), QStringLiteral(" "));
    EXPECT_EQ(fa_App_Libelle_operateur(-1), QStringLiteral(" "));
}

TEST(Booleens, Words)
{
    // booleen tells whether the text is a known word, and vrai whether it is a true one. Spaces
    // around the word and letter case are ignored, and text that is not a known word is never
    // true.
    struct Case { const char* text; bool booleen; bool vrai; };
    const Case cases[] = {
        {"1", true, true},      {"vrai", true, true},  {" oui ", true, true}, {"Yes", true, true},
        {"TRUE", true, true},   {"0", true, false},    {"non", true, false},  {"Faux", true, false},
        {"false", true, false}, {"NO", true, false},   {"Y", false, false},   {"", false, false},
        {"-1", false, false},   {"o ui", false, false}, {"2", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fa_App_Est_booleen(QString::fromUtf8(c.text)), c.booleen) << c.text;
        EXPECT_EQ(fa_App_Booleen_vrai(QString::fromUtf8(c.text)), c.vrai) << c.text;
    }
}

TEST(Pourcentages, RoundedUp)
{
    struct Case { int32_t a, b, appliquer, calculer; };
    // Results round up toward plus infinity. Applying 50 to 3 gives 1.5, so 2, and applying it to
    // -3 gives -1.5, so -1. Computing 1 against 3 gives 33.3, so 34, and -1 against 3 gives -33.
    const Case cases[] = {
        {3, 50, 2, 6},      {-3, 50, -1, -6},  {300, 100, 300, 300}, {1, 3, 1, 34},
        {16837, 25, 4210, 67348}, {0, 75, 0, 0}, {-1, 3, 0, -33},   {100, 200, 200, 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fa_App_Appliquer_pourcentage(c.a, c.b), c.appliquer) << c.a << "," << c.b;
        EXPECT_EQ(fa_App_Calculer_pourcentage(c.a, c.b), c.calculer) << c.a << "," << c.b;
    }
}

TEST(Pourcentages, OverflowAndDivisionAreRaised)
{
    using testsupport::errorOf;
    // 50000 × 50000 = 2500000000 and 30000000 × 100 = 3000000000 are both past the 32-bit range,
    // so both calls raise Overflow. A zero divisor raises error 11.
    EXPECT_EQ(errorOf([] { fa_App_Appliquer_pourcentage(50000, 50000); }), apperr::Overflow);
    EXPECT_EQ(errorOf([] { fa_App_Calculer_pourcentage(30000000, 7); }), apperr::Overflow);
    EXPECT_EQ(errorOf([] { fa_App_Calculer_pourcentage(5, 0); }), 11);
}

TEST(Version, TextNumberAndDialogReset)
{
    EXPECT_EQ(fa_App_Version(), QStringLiteral("Version 1.8.8"));
    // The number keeps only the first two parts of the text's 1.8.8.
    EXPECT_DOUBLE_EQ(fa_App_Numero_version(), 1.8);
    // Both return globals are given other values first, so the reset is seen to change them.
    g_Retour_OK = -1;
    g_Retour_Cle = QStringLiteral("Cat 3");
    fa_App_Raz_retour_dialogue();
    EXPECT_EQ(g_Retour_OK, 0);
    EXPECT_EQ(g_Retour_Cle, QString());
}
