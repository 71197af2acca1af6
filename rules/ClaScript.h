#pragma once
// The arithmetic evaluator of calculated fields: numbers, "+", "-", "*",
// "/", "\" (integer division), "mod", "^", unary minus and parentheses, in
// 96-bit decimal arithmetic with up to 28 decimal places ("^" in double
// precision). Failures never raise: they are reported by ErrNum/ErrDesc.

#include <QString>
#include <cstdint>

// Outcome codes of an evaluation.
namespace ErreurScript {
constexpr int16_t Succes = 1;
constexpr int16_t DivisionParZero = 0;
constexpr int16_t ExpressionIncorrecte = -1;
constexpr int16_t Depassement = -2;
}

class ClaScript
{
public:
    // A value of the evaluator: none, a decimal (mantissa / 10^scale) or a double.
    struct Value {
        enum Kind : uint8_t { None, Decimal, Double } kind = None;
        int8_t scale = 0;
        __int128 mant = 0;
        double dbl = 0;
    };

    ClaScript() = default;

    // Evaluates the text; true exactly when ErrNum is 1.
    bool ExpressionEval(const QString& p_Expression);

    // The value of the last evaluation as a double (no value reads 0).
    double Result() const;
    // The exact text of the value ("." as decimal mark, no trailing zeros;
    // a double with 15 significant digits); "0" for no value.
    QString ResultText() const;
    bool HasResult() const { return m_Result.kind != Value::None; }
    bool ResultIsDouble() const { return m_Result.kind == Value::Double; }
    const Value& ResultValue() const { return m_Result; }

    int16_t ErrNum() const { return m_ErrNum; }
    const QString& ErrDesc() const { return m_ErrDesc; }
    static QString Describe(int16_t errNum);

private:
    Value m_Result{Value::Decimal, 0, 0, 0};
    int16_t m_ErrNum = ErreurScript::Succes;
    QString m_ErrDesc;
};
