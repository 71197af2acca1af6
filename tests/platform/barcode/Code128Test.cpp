// Code 128 texts: the set B coding of coded fields and the automatic coder.

#include "edition/ModCodeBarre.h"
#include "platform/Cp1252.h"
#include "platform/barcode/Code128Encoder.h"
#include "tests/platform/barcode/BarcodeTestSupport.h"

#include <gtest/gtest.h>

#include <QList>
#include <QSet>
#include <QRandomGenerator>
#include <QString>

using barcode::Code128Encoder;

namespace {

// Builds a string from code page bytes through cp1252::decode, so the cases can name characters by
// byte value.
QString latin(std::initializer_list<int> codes)
{
    QByteArray b;
    for (int c : codes)
        b.append(char(c));
    return cp1252::decode(b);
}

} // namespace

TEST(Code128B, TextsOfTheCoding)
{
    struct Cas { const char* nom; QString texte; QString attendu; };
    // A value v below 95 prints as character v + 32, and the check is (104 + Σ position × value)
    // mod 103: for "A", 104 + 33 = 137, remainder 34, printed 'B'; for "A B", 104 + 33 + 2 × 0 + 3
    // × 34 = 239, remainder 33, printed 'A'.
    const QString start(QChar(182)), stop(QChar(196)), blanc(QChar(206));
    const Cas cas[] = {
        {"empty text: check of 104 alone", "", start + "!" + stop},
        {"one letter", "A", start + "AB" + stop},
        {"space prints as 206, weighs 0", "A B", start + "A" + blanc + "BA" + stop},
        {"remainder 0 gives 206", latin({134}), start + latin({134}) + blanc + stop},
        {"remainder 94 gives 197", "}", start + "}" + QChar(197) + stop},
        {"code above 200 shifts by 35", QString(QChar(233)), start + QChar(198) + QChar(202) + stop},
        {"code 174 weighs nothing", QString(QChar(174)) + "A", start + QChar(174) + "Ac" + stop},
        {"outside the code page counts as '?'", QString(QChar(0x3A9)), start + "?@" + stop},
        {"long text", QString(300, QChar('Z')), start + QString(300, QChar('Z')) + QChar(29 + 32) + stop},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(fa_App_Encoder_code128B(c.texte), c.attendu) << c.nom;
        EXPECT_EQ(fa_App_Coder_code128B(c.texte), c.attendu) << c.nom;
    }
}

TEST(Code128B, NegativeRemainderFallsBackToThePlainText)
{
    const QString texte = latin({1, 1, 1}); // 104 - 31 x 6 = -82
    // With a negative sum the encoder returns a null string and the coder hands back the text
    // unchanged.
    EXPECT_EQ(fa_App_Encoder_code128B(texte), QString());
    EXPECT_EQ(fa_App_Coder_code128B(texte), texte);
    // -206 is a multiple of 103: a negative sum with remainder 0 still codes.
    EXPECT_EQ(fa_App_Encoder_code128B(latin({1, 1, 1, 1})),
              QString(QChar(182)) + latin({1, 1, 1, 1}) + QChar(206) + QChar(196));
}

TEST(Code128B, PrintableTextsAreValidSymbolsInTheFontMap)
{
    const QString textes[] = {"Brivalin", "Facture n 2026-0042", "~{|}", "a b  c", QString(95, QChar('}'))};
    for (const QString& t : textes) {
        const QString code = fa_App_Encoder_code128B(t);
        QList<int> v;
        // Each font character is mapped back to its symbol value, so the scanner reader checks the
        // start, check and stop characters of the whole code.
        for (QChar c : code)
            v.append(Code128Encoder::charValue(c));
        EXPECT_EQ(bctest::lire(v), t) << t.toStdString();
    }
}

TEST(Code128Auto, ChoosesTheCodeSets)
{
    struct Cas { const char* texte; QList<int> valeurs; };
    const Cas cas[] = {
        {"ABC", {104, 33, 34, 35, 1, 106}},
        {"123456", {105, 12, 34, 56, 44, 106}},
        {"AB123456", {104, 33, 34, 99, 12, 34, 56, 26, 106}},
        {"X1234567890Y", {104, 56, 99, 12, 34, 56, 78, 90, 100, 57, 28, 106}},
        {"\tA", {103, 73, 33, 36, 106}},
        {"a\tb", {104, 65, 98, 73, 66, 24, 106}},
    };
    for (const Cas& c : cas) {
        const QList<int> v = Code128Encoder::values(QString::fromLatin1(c.texte));
        EXPECT_EQ(v, c.valeurs) << c.texte;
        EXPECT_EQ(bctest::lire(v), QString::fromLatin1(c.texte)) << c.texte;
    }
    // Accented letters go through FNC4 in set B.
    EXPECT_EQ(Code128Encoder::values(QString(QChar(233))), (QList<int>{104, 100, 73, 41, 106}));
}

TEST(Code128Auto, RoundTripAndMinimalLength)
{
    QStringList textes = {"0", "12", "123", "1234A", "A1234", "AB12", "00000000000000000001",
                          "ref:20260412-77/B", "é€ŠŒ", QString(QChar(0)) + "x" + QChar(127)};
    // A fixed seed gives the same 300 random texts, 1 to 25 characters each, on every run.
    QRandomGenerator gen(20261214);
    const QString alphabet = QStringLiteral("0123456789AZaz \t-éÿ");
    for (int k = 0; k < 300; ++k) {
        QString t;
        const int n = 1 + gen.bounded(25);
        for (int i = 0; i < n; ++i)
            t.append(alphabet.at(gen.bounded(alphabet.size())));
        textes << t;
    }
    for (const QString& t : textes) {
        const QList<int> v = Code128Encoder::values(t);
        ASSERT_EQ(bctest::lire(v), t) << t.toStdString();
        // Never longer than set B alone, with a shift before a control
        // character and FNC4 before an accented letter.
        int seulB = 0;
        bool enB = true;
        for (QChar c : t) {
            const int b = cp1252::fromUnicode(c);
            // The set-B length counts one value for a byte from 32 to 127 and two for any other,
            // the shift or FNC4 before it; texts with a byte from 128 to 159 are left out of the
            // bound.
            seulB += (b >= 32 && b < 128) ? 1 : 2;
            enB = enB && (b < 128 || b >= 160);
        }
        if (enB) {
            // v.size() − 3 leaves out the start, check and stop values.
            EXPECT_LE(v.size() - 3, seulB) << t.toStdString();
        }
    }
}

TEST(Code128Auto, CodingContract)
{
    struct Cas { const char* nom; QString texte; bool code; };
    const Cas cas[] = {
        {"empty value stays empty", "", false},
        {"character outside the code page", QString(QChar(0x3A9)) + "12", false},
        {"digits", "0042", true},
    };
    for (const Cas& c : cas) {
        const QString r = fa_App_Coder_code128auto(c.texte);
        if (c.code) {
            EXPECT_NE(r, c.texte) << c.nom;
            EXPECT_EQ(r, Code128Encoder().encode(c.texte)) << c.nom;
            // For this digit-only value the coder opens with 183, not with the 182 that starts the
            // set B codes.
            EXPECT_EQ(r.front(), QChar(183)) << c.nom;
            EXPECT_EQ(r.back(), QChar(196)) << c.nom;
        } else {
            EXPECT_EQ(r, c.texte) << c.nom;
        }
    }
}

TEST(Code128Auto, PatternTableIsConsistent)
{
    QSet<QByteArray> vus;
    for (int v = 0; v <= 106; ++v) {
        const QByteArray m(Code128Encoder::pattern(v));
        // The stop pattern alone has seven widths over 13 modules; every other pattern has six
        // widths over 11.
        ASSERT_EQ(m.size(), v == 106 ? 7 : 6) << v;
        int total = 0, barres = 0;
        for (int k = 0; k < m.size(); ++k) {
            total += m[k] - '0';
            if (k % 2 == 0)
                barres += m[k] - '0';
        }
        EXPECT_EQ(total, v == 106 ? 13 : 11) << v;
        EXPECT_EQ(barres % 2, 0) << v; // bars take an even number of modules
        EXPECT_FALSE(vus.contains(m)) << v;
        vus.insert(m);
        // valueChar and charValue undo each other for every value from 0 to 106.
        EXPECT_EQ(Code128Encoder::charValue(Code128Encoder::valueChar(v)), v) << v;
    }
}
