// Expressions of computed fields: building the final text of the three kinds,
// the collection, and the "Expr"/"Lien" records.

#include "rules/ColExprs.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColChamps.h"
#include "platform/AppError.h"
#include "platform/DataFile.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// One parameter of an expression as the cases give it: its key such as "%1", its data type letter
// ("N" for the numeric values, "A" for the text ones) and its value as text.
struct Param {
    const char* key;
    const char* type;
    const char* value;
};

// Adds each parameter as a field of the expression's own Champs, under the variable "VAR", then
// sets its type and value. ASSERT_NE in this void helper returns only from the helper when Add
// gives null, so the calling test goes on and fails later on the text it expected.
void addParams(ClaExpr& e, std::initializer_list<Param> params)
{
    for (const Param& p : params) {
        ClaChamp* c = e.Champs().Add(QString::fromLatin1(p.key), QStringLiteral("VAR"));
        ASSERT_NE(c, nullptr);
        c->setDataType(QString::fromLatin1(p.type));
        c->setValue(QString::fromUtf8(p.value));
    }
}

// Built under an English and a French locale: numbers the program holds as
// text read the same under both, formatted results follow the locale.
class ExprBuild : public ::testing::TestWithParam<QLocale::Language>
{
protected:
    // Every QLocale() built while the test runs, inside ClaExpr and in marked, follows this
    // default. French uses "," as the decimal mark and US English uses ".".
    void SetUp() override
    {
        QLocale::setDefault(GetParam() == QLocale::French ? QLocale(QLocale::French, QLocale::France)
                                                           : QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Restores the system locale so that later suites, including the unparameterised ExprText
    // test, do not inherit the last parameter's locale.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    // The expected text with the locale's decimal mark.
    static QString marked(const char* text)
    {
        // Every '.' is replaced, so under French "12.50 - abc" becomes "12,50 - abc". Expected
        // texts passed through here must hold no dot other than a decimal mark.
        return QString::fromUtf8(text).replace(QLatin1Char('.'), QLocale().decimalPoint());
    }
};

// Each ExprBuild test runs once per language; the generator gives the instances the suffixes fr_FR
// and en_US.
INSTANTIATE_TEST_SUITE_P(Locales, ExprBuild, ::testing::Values(QLocale::English, QLocale::French),
                         [](const auto& info) { return info.param == QLocale::French ? "fr_FR" : "en_US"; });

// Kind "C" puts values in as held, and kind "I" rounds numeric values. Neither follows the locale:
// the expected texts are compared without marked, so "12.5" stays as written under French too.
TEST_P(ExprBuild, CalculatedAndImageTexts)
{
    struct Case {
        const char* kind;
        const char* expr;
        const char* out;
    };
    // Traces: "%3" has no parameter, so "%1*%2+%3" gives "2*12.5+". In "img/%2_%4.bmp", 12.5 gives
    // 12 and 13.5 gives 14, the even neighbour. "%5" is type "A", so "1.5" is kept unrounded even
    // in an image path.
    const Case cases[] = {
        {"C", "%1*%2+%3", "2*12.5+"},          // a missing parameter disappears
        {"C", "%1+%1", "2+2"},
        {"I", "img/%2_%4.bmp", "img/12_14.bmp"}, // numeric with "." rounded half to even
        {"I", "img/%1.bmp", "img/2.bmp"},
        {"I", "%5", "1.5"},                     // a text parameter is used as it is
    };
    for (const Case& c : cases) {
        // A fresh expression per case, so parameters and the final text of one case cannot leak
        // into the next.
        ClaExpr e;
        e.setDataType(QString::fromLatin1(c.kind));
        e.setParamExpr(QString::fromLatin1(c.expr));
        addParams(e, {{"%1", "N", "2"}, {"%2", "N", "12.5"}, {"%4", "N", "13.5"}, {"%5", "A", "1.5"}});
        e.BuildFinalExpr();
        EXPECT_EQ(e.FinalExpr(), QString::fromLatin1(c.out)) << c.expr;
    }
    // A numeric image parameter of 40000.5 makes BuildFinalExpr throw AppError instead of
    // producing a path.
    ClaExpr big;
    big.setDataType(QStringLiteral("I"));
    big.setParamExpr(QStringLiteral("%1"));
    addParams(big, {{"%1", "N", "40000.5"}});
    EXPECT_THROW(big.BuildFinalExpr(), AppError);
}

// In kind "T", a parameter may carry a brace format, and ASCII(x)/CHR(n) are replaced. Traces:
// "%1{0.00}" gives 12.50, CHR(45) gives "-", and 3.456 with "{0.00}" gives 3.46. "{{a}b}" shows a
// brace group runs to the first "}" and drops its text, leaving "b}". "{>}" upper-cases the value,
// and "{[2,3]}" keeps characters 2 to 3. ASCII and CHR match in any case, and ASCII is replaced
// inside CHR.
TEST_P(ExprBuild, Concatenations)
{
    struct Case {
        const char* expr;
        const char* out;
    };
    const Case cases[] = {
        {"%1{0.00} CHR(45) %2", "12.50 - abc"},
        {"%3{0} unités", "3 unités"},
        {"%3{0.00}", "3.46"},
        {"%1{0.0}/%1{0.000}", "12.5/12.5"},     // the first format serves every occurrence
        {"a%7{xx}b", "ab"},                      // missing parameter and its format
        {"ASCII(A)ascii(a)", "6597"},
        {"CHR(65)chr(66)", "AB"},
        {"CHR(ASCII(A))", "A"},
        {"{{a}b}", "b}"},
        {"%2{>}", "ABC"},
        {"%2{[2,3]}", "bc"},
        {"CHR(123)x}", "{x}"},                   // a produced brace is not a format
    };
    for (const Case& c : cases) {
        ClaExpr e;
        e.setDataType(QStringLiteral("T"));
        e.setParamExpr(QString::fromUtf8(c.expr));
        addParams(e, {{"%1", "N", "12.5"}, {"%2", "A", "abc"}, {"%3", "N", "3.456"}});
        // BuildFinalConcatExpr is the builder for kind "T". BuildFinalExpr above handles "C" and
        // "I".
        e.BuildFinalConcatExpr();
        EXPECT_EQ(e.FinalExpr(), marked(c.out)) << c.expr;
    }
    // Rounded in place when the format has no decimal point.
    ClaExpr e;
    e.setDataType(QStringLiteral("T"));
    e.setParamExpr(QStringLiteral("%1{0}"));
    addParams(e, {{"%1", "N", "3.5"}});
    e.BuildFinalConcatExpr();
    EXPECT_EQ(e.FinalExpr(), QStringLiteral("4"));
    // The parameter field's stored Value itself becomes "4", so the rounding outlives this build's
    // FinalExpr.
    EXPECT_EQ(e.Champs().Item(QStringLiteral("%1"))->Value(), QStringLiteral("4"));
}

// Every case must throw AppError. Number 13 is for a CHR argument that is not a number. Number 5
// is for unclosed braces, empty or unclosed calls, CHR codes below zero or from 256, and the
// format "{0%}".
TEST_P(ExprBuild, MalformedConcatenationsRaise)
{
    struct Case {
        const char* expr;
        int error;
    };
    const Case cases[] = {
        {"{abc", 5}, {"abc{", 5}, {"ASCII()", 5}, {"ASCII(a", 5}, {"CHR(65", 5},
        {"CHR(x)", 13}, {"CHR(300)", 5}, {"CHR(-1)", 5}, {"%1{0%}", 5},
    };
    for (const Case& c : cases) {
        ClaExpr e;
        e.setDataType(QStringLiteral("T"));
        e.setParamExpr(QString::fromLatin1(c.expr));
        addParams(e, {{"%1", "N", "1"}});
        try {
            e.BuildFinalConcatExpr();
            // ADD_FAILURE records the case without stopping the loop, so each malformed text is
            // checked.
            ADD_FAILURE() << c.expr << " did not raise";
        } catch (const AppError& err) {
            EXPECT_EQ(err.number(), c.error) << c.expr;
        }
    }
}

// The number inside CHR(...) is read as the user writes numbers: a comma is
// the decimal mark under French settings and a group separator under
// English ones, never both in turn.
TEST_P(ExprBuild, ChrReadsItsNumberAsTheUserWritesIt)
{
    // The fr and en columns give each language its own result. An error of 0 means the call must
    // not raise, and then the result is compared.
    struct Case {
        const char* expr;
        const char* fr;     // result, or "" when it raises
        int frError;
        const char* en;
        int enError;
    };
    // Under French "66,5" reads 66.5 and rounds to the even 66, "B", while English drops the comma
    // as grouping and reads 665, which raises 5. "66.5" under French is no number (13). "67,5"
    // goes to the even 68, "D". Blanks around the number are accepted.
    const Case cases[] = {
        {"CHR(66,5)", "B", 0, "", 5},         // 66.5 rounds to 66; 665 is no code
        {"CHR(6,5)", "\x06", 0, "A", 0},    // 6.5 rounds to 6, a control code; 65 is "A"
        {"CHR(66.5)", "", 13, "B", 0},
        {"CHR(67,5)", "D", 0, "", 5},         // halves go to the even code
        {"CHR( 66 )", "B", 0, "B", 0},
    };
    const bool french = GetParam() == QLocale::French;
    for (const Case& c : cases) {
        const QString expected = QString::fromLatin1(french ? c.fr : c.en);
        const int error = french ? c.frError : c.enError;
        ClaExpr e;
        e.setDataType(QStringLiteral("T"));
        e.setParamExpr(QString::fromLatin1(c.expr));
        // A case expecting an error that does not raise fails on the first EXPECT. A case raising
        // the wrong number fails in the catch.
        try {
            e.BuildFinalConcatExpr();
            EXPECT_EQ(error, 0) << c.expr << " did not raise";
            EXPECT_EQ(e.FinalExpr(), expected) << c.expr;
        } catch (const AppError& err) {
            EXPECT_EQ(err.number(), error) << c.expr;
        }
    }
}

// A parameter's value is put in as text: its braces, parentheses, function
// names and placeholders are never read as the expression's own.
TEST_P(ExprBuild, ParameterValuesStayText)
{
    // The substituted values are not parsed again. "{a%2)" stays literal, and the "%2" inside it
    // is not replaced. ASCII(%1) gives 123, the code of the value's first character "{". CHR(%3)
    // reads the text value "66" as the number it holds, "B".
    ClaExpr t;
    t.setDataType(QStringLiteral("T"));
    t.setParamExpr(QStringLiteral("%1|%2|ASCII(%1)|CHR(%3)"));
    addParams(t, {{"%1", "A", "{a%2)"}, {"%2", "A", "ASCII(B) CHR(65) {x}"}, {"%3", "A", "66"}});
    t.BuildFinalConcatExpr();
    EXPECT_EQ(t.FinalExpr(), QStringLiteral("{a%2)|ASCII(B) CHR(65) {x}|123|B"));

    // Kind "C" also substitutes once: %1's value "%2" is not scanned again for placeholders,
    // giving "%2*5".
    ClaExpr c;
    c.setDataType(QStringLiteral("C"));
    c.setParamExpr(QStringLiteral("%1*%2"));
    addParams(c, {{"%1", "N", "%2"}, {"%2", "N", "5"}});
    c.BuildFinalExpr();
    EXPECT_EQ(c.FinalExpr(), QStringLiteral("%2*5"));
}

// A numeric value written with a decimal comma, as a host under French
// settings sends it, enters a calculation as the number it is; any other
// text, and every value of a text parameter or of an image path, as sent.
TEST_P(ExprBuild, DecimalCommaOfANumericValueInACalculation)
{
    // Only a value of type "N" with a single comma and otherwise digits, an optional sign and
    // blanks is changed. "2,50" becomes "2.50", " ,5 " keeps its blanks as " .5 ", and "12,"
    // becomes "12.". "1,234.5" already has a dot, "1,2,3" has two commas, and "a,5" and "1 234,5"
    // are not plain numbers, so all stay as sent. The results do not depend on the locale.
    struct Case {
        const char* type;
        const char* value;
        const char* out;
    };
    const Case cases[] = {
        {"N", "2,50", "3*2.50"},   {"N", "-2,5", "3*-2.5"},   {"N", " ,5 ", "3* .5 "},
        {"N", "12,", "3*12."},     {"N", "2.50", "3*2.50"},   {"N", "1,234.5", "3*1,234.5"},
        {"N", "1,2,3", "3*1,2,3"}, {"N", "a,5", "3*a,5"},     {"N", "1 234,5", "3*1 234,5"},
        {"A", "2,50", "3*2,50"},
    };
    for (const Case& c : cases) {
        ClaExpr e;
        e.setDataType(QStringLiteral("C"));
        e.setParamExpr(QStringLiteral("%1*%2"));
        addParams(e, {{"%1", "N", "3"}, {"%2", c.type, c.value}});
        e.BuildFinalExpr();
        EXPECT_EQ(e.FinalExpr(), QString::fromLatin1(c.out)) << c.type << " " << c.value;
    }
    // Kind "I" keeps "12,5" as sent, neither rounding it as it rounds "12.5" nor turning the comma
    // into a dot.
    ClaExpr image;
    image.setDataType(QStringLiteral("I"));
    image.setParamExpr(QStringLiteral("img/%1.bmp"));
    addParams(image, {{"%1", "N", "12,5"}});
    image.BuildFinalExpr();
    EXPECT_EQ(image.FinalExpr(), QStringLiteral("img/12,5.bmp"));
}

// The text-level replacements, applied to a whole text on their own.
TEST(ExprText, AsciiAndChrReplacements)
{
    // The CHR argument is built with the current default locale's decimal mark, so it reads as
    // 66.5 whatever locale this unparameterised test runs under.
    const QString half = QStringLiteral("66") + QLocale().decimalPoint() + QStringLiteral("5");
    QString t = QStringLiteral("x ascii(Bé) CHR(") + half + QStringLiteral(") Chr(233)");
    // RemplaceAscii_FinalExpr leaves every CHR call as it is. "ascii(Bé)" becomes 66, the code of
    // its first character.
    EXPECT_EQ(ClaExpr::RemplaceAscii_FinalExpr(t), QStringLiteral("x 66 CHR(") + half + QStringLiteral(") Chr(233)"));
    // In this result CHR(66.5) gives "B", the even neighbour 66, and Chr(233) gives "é". The ASCII
    // call also appears replaced.
    EXPECT_EQ(ClaExpr::RemplaceChr_FinalExpr(t), QStringLiteral("x 66 B é"));
    for (const char* bad : {"ASCII()", "ASCII(A", "CHR(256)", "CHR(-1)", "CHR(x)"}) {
        QString b = QString::fromUtf8(bad);
        // The comma operator runs the two replacements in turn and stops at the first throw, so
        // each bad text must be refused by at least one of them.
        EXPECT_THROW((ClaExpr::RemplaceAscii_FinalExpr(b), ClaExpr::RemplaceChr_FinalExpr(b)), AppError) << bad;
    }
}

TEST(ColExprs, AddCloneDrainAndLookups)
{
    ClaDoc doc;
    ColExprs col;
    // The parent is set before Add so that each new expression gets the document as DocParent, as
    // checked just below.
    col.SetDocParent(&doc);
    ClaExpr* a = col.Add(QStringLiteral("TxIdx 1"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->DocParent(), &doc);
    // Keys compare regardless of case, so "txidx 1" duplicates "TxIdx 1" and Add returns null.
    EXPECT_EQ(col.Add(QStringLiteral("txidx 1")), nullptr);
    a->setDataType(QStringLiteral("C"));
    a->setParamExpr(QStringLiteral("%1*2"));
    a->setFinalExpr(QStringLiteral("3*2"));
    a->setObjectIndex(4);
    addParams(*a, {{"%1", "N", "3"}});

    // Clone copies the kind, the parameter text and the parameters. It leaves FinalExpr empty and
    // ObjectIndex at 0 rather than 4.
    ClaExpr* b = col.Clone(QStringLiteral("TxIdx 2"), a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->DataType(), QStringLiteral("C"));
    EXPECT_EQ(b->ParamExpr(), QStringLiteral("%1*2"));
    EXPECT_EQ(b->FinalExpr(), QString());
    EXPECT_EQ(b->ObjectIndex(), 0);
    ASSERT_EQ(b->Champs().Count(), 1);
    EXPECT_EQ(b->Champs().Item(1)->Key(), QStringLiteral("%1"));
    // GetItemByFieldIndex finds the expression keyed "TxIdx 2". An absent number gives null,
    // whereas Item with an unknown key or index throws AppError.
    EXPECT_EQ(col.GetItemByFieldIndex(2), b);
    EXPECT_EQ(col.GetItemByFieldIndex(3), nullptr);
    EXPECT_THROW(col.Item(QStringLiteral("TxIdx 3")), AppError);
    EXPECT_THROW(col.Item(3), AppError);

    col.Fill(QStringLiteral("VAR"), QStringLiteral("8"));
    a->Clear();
    // Clear resets the object index that was set to 4 earlier.
    EXPECT_EQ(a->ObjectIndex(), 0);

    doc.NeedUpdate(false);
    col.InitDrain();
    b->setExist(true);
    // After InitDrain, only expressions flagged by setExist(true) survive Drain. Here a is
    // removed, b moves to index 1, and the document reports Modified.
    col.Drain();
    EXPECT_EQ(col.Count(), 1);
    EXPECT_EQ(col.Item(1), b);
    EXPECT_TRUE(doc.Modified());
}

class ExprRecords : public ::testing::Test
{
protected:
    ClaDoc doc;
    // Closes quietly so that a test stopping at an ASSERT still releases the file number it
    // attached.
    void TearDown() override { datafile::closeQuietly(doc.FileNumber); }
};

TEST_F(ExprRecords, RecordsOfBothLayouts)
{
    ColExprs col;
    col.SetDocParent(&doc);
    ClaExpr* e = col.Add(QStringLiteral("TxIdx 3"));
    e->setDataType(QStringLiteral("T"));
    e->setParamExpr(QStringLiteral("Réf. \"%1\""));
    // The output goes to memory, and its buffer is read before the number is closed.
    doc.FileNumber = datafile::attachOutputMemory();
    col.WriteFile();
    ASSERT_EQ(doc.FileError, 0) << doc.FileDescription.toStdString();
    const QByteArray bytes = datafile::output(doc.FileNumber).buffer();
    datafile::close(doc.FileNumber);
    // The double quote cannot end the item: it is doubled, and reads back as written.
    EXPECT_EQ(bytes, QByteArray("\"Expr\",\"TxIdx 3\",\"T\",0,\"R\xE9" "f. \"\"%1\"\"\",\"\"\r\n"));
    {
        ColExprs back;
        back.SetDocParent(&doc);
        doc.FileNumber = datafile::attachInput(bytes);
        // The version set on the document chooses which record layout ReadFile expects.
        doc.setVersion(9);
        back.ReadFile();
        datafile::close(doc.FileNumber);
        ASSERT_EQ(doc.FileError, 0) << doc.FileDescription.toStdString();
        ASSERT_EQ(back.Count(), 1);
        EXPECT_EQ(back.Item(1)->ParamExpr(), QStringLiteral("Réf. \"%1\""));
    }

    struct Case {
        int version;
        const char* bytes;
        const char* kind;
        const char* expr;
    };
    // Versions 7 and 9 read "Expr" records with a kind. Version 6 reads "Lien" records, which have
    // no kind item, and gives kind "I". The doubled single quote of version 7 is kept as written.
    const Case cases[] = {
        {9, "\"Expr\",\"TxIdx 3\",\"C\",0,\"%1+%2\",\"\"\r\n", "C", "%1+%2"},
        {7, "\"Expr\",\"TxIdx 3\",\"T\",0,\"l''été\",\"\"\r\n", "T", "l''été"}, // read back unchanged
        {6, "\"Lien\",\"TxIdx 3\",0,\"c:\\img\\%1.bmp\",\"\"\r\n", "I", "c:\\img\\%1.bmp"},
    };
    for (const Case& c : cases) {
        ColExprs back;
        back.SetDocParent(&doc);
        doc.setVersion(c.version);
        // The document is shared across cases, so the error and the record counter are reset.
        // FileEnreg then counts only this case's single record.
        doc.FileError = 0;
        doc.FileEnreg = 0;
        // The UTF-8 "été" of the literal is replaced with its single-byte form, the form the
        // writer produces.
        doc.FileNumber = datafile::attachInput(QByteArray(c.bytes).replace("été", "\xE9t\xE9"));
        back.ReadFile();
        ASSERT_EQ(doc.FileError, 0) << c.version << doc.FileDescription.toStdString();
        EXPECT_EQ(doc.FileEnreg, 1);
        ASSERT_EQ(back.Count(), 1);
        EXPECT_EQ(back.Item(1)->DataType(), QString::fromLatin1(c.kind));
        EXPECT_EQ(back.Item(1)->ParamExpr(), QString::fromUtf8(c.expr));
        datafile::close(doc.FileNumber);
    }

    // Parameters travel as field records after their expression.
    {
        ColExprs out;
        out.SetDocParent(&doc);
        ClaExpr* p = out.Add(QStringLiteral("TxIdx 4"));
        p->setDataType(QStringLiteral("C"));
        p->setParamExpr(QStringLiteral("%1*%2"));
        addParams(*p, {{"%1", "N", "2"}, {"%2", "N", "3"}});
        doc.FileError = 0;
        doc.FileEnreg = 0;
        doc.FileNumber = datafile::attachOutputMemory();
        out.WriteFile();
        ASSERT_EQ(doc.FileError, 0) << doc.FileDescription.toStdString();
        // Three records: the expression followed by one field record per parameter.
        EXPECT_EQ(doc.FileEnreg, 3);
        const QByteArray written = datafile::output(doc.FileNumber).buffer();
        datafile::close(doc.FileNumber);
        ColExprs in;
        in.SetDocParent(&doc);
        doc.setVersion(9);
        doc.FileEnreg = 0;
        doc.FileNumber = datafile::attachInput(written);
        in.ReadFile();
        ASSERT_EQ(doc.FileError, 0) << doc.FileDescription.toStdString();
        EXPECT_EQ(doc.FileEnreg, 3);
        ASSERT_EQ(in.Count(), 1);
        const ClaExpr* r = in.Item(1);
        EXPECT_EQ(r->ParamExpr(), QStringLiteral("%1*%2"));
        ASSERT_EQ(r->Champs().Count(), 2);
        EXPECT_EQ(r->Champs().Item(2)->Key(), QStringLiteral("%2"));
        // The parameter keeps the variable "VAR" given by addParams and gets the reading document
        // as parent.
        EXPECT_EQ(r->Champs().Item(2)->Variable(), QStringLiteral("VAR"));
        EXPECT_EQ(r->Champs().Item(2)->DocParent(), &doc);
        datafile::close(doc.FileNumber);
    }

    struct Bad { int version; const char* bytes; const char* desc; };
    // A "Lien" record under version 9 and an "Expr" record under version 5 both fail with 10002.
    // The description names the type found and the type expected.
    const Bad bad[] = {
        {9, "\"Lien\",\"TxIdx 3\",\"C\",0,\"x\",\"\"\r\n", "Type enregistrement 'Lien' au lieu de 'Expr'"},
        {5, "\"Expr\",\"TxIdx 3\",0,\"x\",\"\"\r\n", "Type enregistrement 'Expr' au lieu de 'Lien'"},
    };
    for (const Bad& c : bad) {
        ColExprs back;
        back.SetDocParent(&doc);
        doc.setVersion(c.version);
        doc.FileError = 0;
        doc.FileNumber = datafile::attachInput(QByteArray(c.bytes));
        back.ReadFile();
        EXPECT_EQ(doc.FileError, 10002);
        EXPECT_EQ(doc.FileDescription, QString::fromLatin1(c.desc));
        // On failure ReadFile sets a non-zero FileLoc and adds no expression.
        EXPECT_GT(doc.FileLoc, 0);
        EXPECT_EQ(back.Count(), 0);
        datafile::close(doc.FileNumber);
    }
}

} // namespace
