// The arithmetic evaluator: values, precedence, error codes and boxes.

#include "rules/ClaScript.h"
#include "../common/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct EvalCase {
    const char* text;
    const char* value;   // ResultText(); "none" for no value
    int err;
};

// Names the case by its text in the test list.
void PrintTo(const EvalCase& c, std::ostream* os)
{
    *os << '"' << c.text << "\" -> " << c.value << " (" << c.err << ')';
}

// Tables of typed expressions with their value and outcome code.
const EvalCase kCases[] = {
    // precedence and associativity
    {"10-2-3", "5", 1},
    {"8/2/2", "2", 1},
    {"10-2*3", "4", 1},
    {"((1+2))*3", "9", 1},
    {"(1+2)*(3+4)", "21", 1},
    {"2-(-3)", "5", 1},
    {"1+2 mod 2", "1", 1},
    {"7 mod 3*2", "1", 1},
    {"7 MOD 2", "1", 1},
    {"2^3^2", "64", 1},
    {"-2^2", "-4", 1},
    {"2*-3", "-6", 1},
    {"2^-1", "0.5", 1},
    {"2^-1*4", "2", 1},
    {"10\\3*2", "1", 1},
    // integer division and remainder: halves to even, sign of the dividend
    {"7.5 mod 2", "0", 1},
    {"-7 mod 2", "-1", 1},
    {"-7 \\ 2", "-3", 1},
    {"6.5 \\ 2", "3", 1},
    // decimal arithmetic
    {"1/3", "0.3333333333333333333333333333", 1},
    {"2/3", "0.6666666666666666666666666667", 1},
    {"0.1+0.2", "0.3", 1},
    {"1.25*4", "5", 1},
    {"0.000001*0.000001", "0.000000000001", 1},
    {"79228162514264337593543950335/10", "7922816251426430000000000000", 1},
    {"2^0.5", "1.4142135623731", 1},
    {"2^0.5*1", "1.4142135623731", 1},
    {"0^0", "1", 1},
    {".", "0", 1},
    {"1 2", "12", 1},
    {"1\t+2", "3", -1},       // only blanks are removed
    // division by zero keeps the rest of the evaluation
    {"7 mod 0", "0", 0},
    {"5/0", "0", 0},
    {"5 \\ 0", "0", 0},
    {"0^-1", "0", 0},
    {"1/0+5", "5", 0},
    // malformed texts
    {"2 - -3", "2", -1},
    {"2--3", "2", -1},
    {"--3", "none", -1},
    {"7 mod", "0", -1},
    {"3+", "3", -1},
    {"1.2.3", "1.2", -1},
    {"1,5+1", "2", -1},
    {"1e3", "1", -1},
    {"(2+3", "0", -1},
    {"2+3)", "5", -1},
    {"()", "none", -1},
    // unbalanced or side-by-side parentheses, counted as the depth goes
    {"(1)(2)", "1", -1},
    {"((1+2)", "0", -1},
    {"(1+2))", "3", -1},
    {"(1)+(2", "1", -1},
    {"(2)*(3))+1", "0", -1},
    {"((2))^((3))", "8", 1},
    {"   ", "none", -1},
    {"", "0", -1},
    {"abc", "0", -1},
    // an operator without its left operand never reports success
    {"+3", "3", -1},
    {"*3", "3", -1},
    {"2.-3", "none", -1},
    // overflow of a sum or a product
    {"79228162514264337593543950335*10", "0", -2},
    {"50000000000000000000000000000+50000000000000000000000000000", "0", -2},
};

class ScriptTable : public ::testing::TestWithParam<EvalCase> {};

TEST_P(ScriptTable, ValueAndOutcome)
{
    testsupport::MsgBoxRecorder boxes;
    const EvalCase& c = GetParam();
    ClaScript s;
    const bool ok = s.ExpressionEval(QString::fromUtf8(c.text));
    EXPECT_EQ(s.ErrNum(), c.err) << c.text;
    EXPECT_EQ(ok, c.err == 1) << c.text;
    if (QString::fromLatin1(c.value) == QLatin1String("none"))
        EXPECT_FALSE(s.HasResult()) << c.text;
    else
        EXPECT_EQ(s.ResultText(), QString::fromLatin1(c.value)) << c.text;
    EXPECT_EQ(s.ErrDesc(), ClaScript::Describe(s.ErrNum()));
    EXPECT_TRUE(boxes.boxes.isEmpty()) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Evaluator, ScriptTable, ::testing::ValuesIn(kCases));

TEST(ClaScript, ErrorTexts)
{
    EXPECT_EQ(ClaScript::Describe(1), QString());
    EXPECT_EQ(ClaScript::Describe(0), QStringLiteral("Division par zéro"));
    EXPECT_EQ(ClaScript::Describe(-1), QStringLiteral("Expression incorrecte"));
    EXPECT_EQ(ClaScript::Describe(-2), QStringLiteral("Dépassement de capacité"));
}

// Failing guarded operations show one box each, titled after their routine,
// and only the first failure is kept.
TEST(ClaScript, GuardedFailuresShowTheirBox)
{
    struct Case { const char* text; const char* title; };
    const Case cases[] = {
        {"(-8)^(1/3)", "Fonction : ExpressionEval_Exp"},
        {"10^400", "Fonction : ExpressionEval_Exp"},
        {"3000000000 \\ 2", "Fonction : ExpressionEval_Vid"},
        {"5 mod 0.4", "Fonction : ExpressionEval_Mod"},
        {"10/0.0000000000000000000000000001", "Fonction : ExpressionEval_Div"},
        // a divisor that no decimal can hold becomes 0 on the way
        {"7/(0.5^100)", "Fonction : ExpressionEval_Div"},
        {"1/(0.5^200)", "Fonction : ExpressionEval_Div"},
        {"100000000000000000000000000000000", "Fonction : ExpressionEval_String2Variant"},
    };
    for (const Case& c : cases) {
        testsupport::MsgBoxRecorder boxes;
        ClaScript s;
        EXPECT_FALSE(s.ExpressionEval(QString::fromLatin1(c.text))) << c.text;
        EXPECT_EQ(s.ErrNum(), -2) << c.text;
        EXPECT_EQ(s.ErrDesc(), QStringLiteral("Dépassement de capacité"));
        ASSERT_EQ(boxes.boxes.size(), 1) << c.text;
        EXPECT_EQ(boxes.boxes[0].title, QString::fromLatin1(c.title));
    }
    testsupport::MsgBoxRecorder boxes;
    ClaScript s;
    EXPECT_FALSE(s.ExpressionEval(QStringLiteral("1/0 + (-8)^0.5")));
    EXPECT_EQ(s.ErrNum(), 0); // the first failure wins
    EXPECT_EQ(boxes.boxes.size(), 1);
}

TEST(ClaScript, EachCallStartsAfresh)
{
    ClaScript s;
    EXPECT_FALSE(s.ExpressionEval(QStringLiteral("5/0")));
    EXPECT_TRUE(s.ExpressionEval(QStringLiteral("1.5*2")));
    EXPECT_EQ(s.ErrNum(), 1);
    EXPECT_EQ(s.ErrDesc(), QString());
    EXPECT_DOUBLE_EQ(s.Result(), 3.0);
    EXPECT_FALSE(s.ResultIsDouble());
    EXPECT_TRUE(s.ExpressionEval(QStringLiteral("2^0.5")));
    EXPECT_TRUE(s.ResultIsDouble());
    EXPECT_TRUE(s.ExpressionEval(QStringLiteral("-(2^0.5)")));
    EXPECT_TRUE(s.ResultIsDouble()); // a negation keeps the double
}

TEST(ClaScript, DeepTextsDoNotCrash)
{
    ClaScript s;
    QString sum = QStringLiteral("1");
    for (int i = 0; i < 2000; ++i)
        sum += QStringLiteral("+1");
    EXPECT_TRUE(s.ExpressionEval(sum));
    EXPECT_EQ(s.ResultText(), QStringLiteral("2001"));
    QString deep = QString(20000, QLatin1Char('(')) + QStringLiteral("1") + QString(20000, QLatin1Char(')'));
    EXPECT_TRUE(s.ExpressionEval(deep));
    EXPECT_EQ(s.ResultText(), QStringLiteral("1"));
    QString chain;
    for (int i = 0; i < 10000; ++i)
        chain += QStringLiteral("1-");
    chain += QStringLiteral("1");
    EXPECT_FALSE(s.ExpressionEval(chain)); // too deep: refused, not a crash
    EXPECT_EQ(s.ErrNum(), -1);
}

} // namespace

// An expression of more than 50,000 characters (hundreds of thousands of
// terms took minutes) is refused as incorrect at once; up to that length it
// is evaluated.
TEST(ClaScript, AnExpressionBeyondFiftyThousandCharactersIsRefused)
{
    ClaScript s;
    EXPECT_TRUE(s.ExpressionEval(QStringLiteral("1") + QStringLiteral("+1").repeated(1999)));
    EXPECT_EQ(s.ResultText(), QStringLiteral("2000"));
    EXPECT_TRUE(s.ExpressionEval(QStringLiteral("7") + QString(49999, QLatin1Char(' '))));
    EXPECT_EQ(s.ResultText(), QStringLiteral("7"));
    for (const QString& e : {QStringLiteral("7") + QString(50000, QLatin1Char(' ')),
                             QStringLiteral("1") + QStringLiteral("+1").repeated(100000),
                             QString(300000, QLatin1Char('-')) + QStringLiteral("1")}) {
        EXPECT_FALSE(s.ExpressionEval(e)) << e.size();
        EXPECT_EQ(s.ErrNum(), ErreurScript::ExpressionIncorrecte) << e.size();
    }
}

// The host's value that found it (a sum of 60,000 characters, a fixture of
// the conditions fuzz target, whose search now stops at 8 KB) is refused
// the same way.
TEST(ClaScript, TheLongSumFoundByTheFuzzerIsRefused)
{
    QFile f(QStringLiteral(BRIVALIN_FIXTURES "/faults/somme-60000.cond"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    ASSERT_EQ(lines[0].trimmed(), QByteArray("[Valeurs]"));
    const QString sum = QString::fromLatin1(lines[1].trimmed());
    ASSERT_GT(sum.size(), 50000);
    ClaScript s;
    EXPECT_FALSE(s.ExpressionEval(sum));
    EXPECT_EQ(s.ErrNum(), ErreurScript::ExpressionIncorrecte);
}
