#include "rules/ClaScript.h"

#include <QByteArray>

#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "services/ModFormat.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The evaluator splits the normalised text at its principal operator (the
// rightmost one of the lowest level outside parentheses) and evaluates both
// sides recursively. Decimal values are a signed 128-bit mantissa below 2^96
// with a scale of 0 to 28 decimal places; results are rounded half to even.

namespace {

using i128 = __int128;
using u128 = unsigned __int128;
using Value = ClaScript::Value;

constexpr int kMaxScale = 28;
constexpr int kMaxDepth = 3000;
// The longest expression evaluated: a longer one (a model's or a host's, far
// beyond any calculation) is refused as incorrect before it is read, since
// its evaluation would take minutes.
constexpr qsizetype kMaxLength = 50000;
const u128 kLimit = u128(1) << 96; // mantissas stay below this

struct Overflow {};      // a run-time overflow inside the evaluation
struct ZeroDivide {};    // a run-time division by zero (rounded divisor)
struct BadArgument {};   // invalid procedure call (negative ^ fractional)

const u128 kPow10[] = {
    u128(1ULL), u128(10ULL), u128(100ULL), u128(1000ULL), u128(10000ULL), u128(100000ULL),
    u128(1000000ULL), u128(10000000ULL), u128(100000000ULL), u128(1000000000ULL),
    u128(10000000000ULL), u128(100000000000ULL), u128(1000000000000ULL),
    u128(10000000000000ULL), u128(100000000000000ULL), u128(1000000000000000ULL),
    u128(10000000000000000ULL), u128(100000000000000000ULL), u128(1000000000000000000ULL),
    u128(1000000000000000000ULL) * 10, u128(1000000000000000000ULL) * 100,
    u128(1000000000000000000ULL) * 1000, u128(1000000000000000000ULL) * 10000,
    u128(1000000000000000000ULL) * 100000, u128(1000000000000000000ULL) * 1000000,
    u128(1000000000000000000ULL) * 10000000, u128(1000000000000000000ULL) * 100000000,
    u128(1000000000000000000ULL) * 1000000000, u128(1000000000000000000ULL) * 10000000000ULL,
};

inline u128 uabs(i128 v) { return v < 0 ? u128(-v) : u128(v); }

Value makeDec(i128 mant, int scale)
{
    Value v;
    v.kind = Value::Decimal;
    v.mant = mant;
    v.scale = int8_t(scale);
    return v;
}

Value makeDbl(double d)
{
    Value v;
    v.kind = Value::Double;
    v.dbl = d;
    return v;
}

// Divides an unsigned magnitude by 10^k, rounding half to even.
u128 roundDiv(u128 m, int k)
{
    if (k <= 0)
        return m;
    if (k > 38)
        return 0;
    u128 p = k <= 28 ? kPow10[k] : kPow10[28] * kPow10[k - 28];
    u128 q = m / p, r = m % p;
    u128 half = p / 2;
    if (r > half || (r == half && (q & 1)))
        ++q;
    return q;
}

// Brings a signed mantissa with a scale back within 96 bits and 28 places.
Value normalise(u128 mag, bool neg, int scale)
{
    if (scale > kMaxScale) {
        mag = roundDiv(mag, scale - kMaxScale);
        scale = kMaxScale;
    }
    while (mag >= kLimit) {
        if (scale == 0)
            throw Overflow{};
        // Drop as many digits as needed at once, then check again (the
        // rounding may carry into one more digit).
        int k = 1;
        while (k < scale && (mag / kPow10[k]) >= kLimit)
            ++k;
        mag = roundDiv(mag, k);
        scale -= k;
    }
    return makeDec(neg ? -i128(mag) : i128(mag), scale);
}

// A double converted to a decimal on its 15 significant digits.
Value fromDouble(double d)
{
    if (!std::isfinite(d))
        throw Overflow{};
    if (d == 0)
        return makeDec(0, 0);
    // Whole numbers of at most 15 digits are exact.
    if (std::fabs(d) < 1e15 && d == std::nearbyint(d))
        return makeDec(i128(static_cast<long long>(d)), 0);
    const std::string sci = ModFormat::Scientific15(d); // d.dddddddddddddde[+-]xx
    bool neg = sci[0] == '-';
    const char* p = sci.c_str() + (neg ? 1 : 0);
    u128 mant = 0;
    int digits = 0;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            mant = mant * 10 + u128(*p - '0');
            ++digits;
        }
    }
    int exp = std::atoi(p + 1);
    int scale = (digits - 1) - exp; // value = mant * 10^-scale
    if (scale < 0) {
        if (-scale > 28)
            throw Overflow{};
        u128 f = kPow10[-scale];
        if (mant > (kLimit - 1) / f)
            throw Overflow{};
        mant *= f;
        scale = 0;
    }
    if (scale > kMaxScale + 20)
        return makeDec(0, 0);
    while (scale > 0 && mant % 10 == 0) {
        mant /= 10;
        --scale;
    }
    return normalise(mant, neg, scale);
}

Value toDec(const Value& v)
{
    switch (v.kind) {
    case Value::Decimal: return v;
    case Value::Double: return fromDouble(v.dbl);
    default: return makeDec(0, 0);
    }
}

double toDouble(const Value& v)
{
    switch (v.kind) {
    case Value::Decimal: {
        double m = double(v.mant);
        return v.scale ? m / double(kPow10[v.scale]) : m;
    }
    case Value::Double: return v.dbl;
    default: return 0.0;
    }
}

// Largest magnitude that may be multiplied by 10^k and stay below 2^126.
struct ScaleLimits {
    u128 v[kMaxScale + 1];
    ScaleLimits()
    {
        for (int k = 0; k <= kMaxScale; ++k)
            v[k] = (u128(1) << 126) / kPow10[k];
    }
};
const ScaleLimits kScaleLimit;

// Mantissa of a at scale t (t >= a.scale), or false when it would not fit.
bool scaleUp(i128 m, int from, int to, i128& out)
{
    if (to == from) { out = m; return true; }
    u128 f = kPow10[to - from];
    u128 a = uabs(m);
    if (a > kScaleLimit.v[to - from])
        return false;
    i128 r = i128(a * f);
    out = m < 0 ? -r : r;
    return true;
}

Value decAdd(const Value& a, const Value& b)
{
    if (a.scale == b.scale) {
        const i128 s = a.mant + b.mant; // both below 2^96: no overflow here
        const u128 m = uabs(s);
        if (m < kLimit)
            return makeDec(s, a.scale);
        return normalise(m, s < 0, a.scale);
    }
    // Bring both to the higher scale t; when the lower one cannot go that
    // high, the higher one is rounded down a place.
    const Value& lo = a.scale < b.scale ? a : b;
    const Value& hi = a.scale < b.scale ? b : a;
    for (int t = hi.scale;; --t) {
        i128 ml;
        if (scaleUp(lo.mant, lo.scale, t, ml)) {
            i128 mh = hi.mant;
            if (hi.scale > t) {
                const u128 r = roundDiv(uabs(mh), hi.scale - t);
                mh = mh < 0 ? -i128(r) : i128(r);
            }
            const i128 s = ml + mh;
            return normalise(uabs(s), s < 0, t);
        }
        if (t == 0)
            throw Overflow{};
    }
}

Value decNeg(const Value& a)
{
    Value r = a;
    r.mant = -a.mant;
    return r;
}

// 96 x 96 bit product into 192 bits, then rounded back.
Value decMul(const Value& a, const Value& b)
{
    bool neg = (a.mant < 0) != (b.mant < 0);
    u128 x = uabs(a.mant), y = uabs(b.mant);
    int scale = a.scale + b.scale;
    if (x == 0 || y == 0)
        return makeDec(0, 0);
    if ((x >> 63) == 0 && (y >> 63) == 0)
        return normalise(x * y, neg, scale);
    // Limbs of 64 bits: x = x1:x0, y = y1:y0 (x1, y1 < 2^32).
    uint64_t x0 = uint64_t(x), x1 = uint64_t(x >> 64);
    uint64_t y0 = uint64_t(y), y1 = uint64_t(y >> 64);
    u128 p00 = u128(x0) * y0;
    u128 p01 = u128(x0) * y1;
    u128 p10 = u128(x1) * y0;
    u128 p11 = u128(x1) * y1;
    uint64_t l[3];
    l[0] = uint64_t(p00);
    u128 mid = (p00 >> 64) + uint64_t(p01) + uint64_t(p10);
    l[1] = uint64_t(mid);
    u128 hi = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + p11;
    l[2] = uint64_t(hi); // hi < 2^64 since the product is below 2^192
    // Divide by 10 until it fits 128 bits, tracking the rounding.
    int last = 0;
    bool sticky = false;
    while (l[2] != 0) {
        if (scale == 0)
            throw Overflow{};
        u128 rem = 0;
        for (int i = 2; i >= 0; --i) {
            u128 cur = (rem << 64) | l[i];
            l[i] = uint64_t(cur / 10);
            rem = cur % 10;
        }
        sticky = sticky || last != 0;
        last = int(rem);
        --scale;
    }
    u128 m = (u128(l[1]) << 64) | l[0];
    if (last > 5 || (last == 5 && (sticky || (m & 1))))
        ++m;
    return normalise(m, neg, scale);
}

// Decimal quotient rounded half to even on as many places as fit.
Value decDiv(const Value& a, const Value& b)
{
    bool neg = (a.mant < 0) != (b.mant < 0);
    u128 x = uabs(a.mant), y = uabs(b.mant);
    int scale = a.scale - b.scale;
    u128 q = x / y, r = x % y;
    // Mandatory digits while the scale is negative, then optional ones.
    while (scale < 0 || (r != 0 && scale < kMaxScale)) {
        int room = 0; // digits that keep q below 2^96 and r*10^k within 128 bits
        u128 qq = q;
        while (room < 9 && qq <= (kLimit - 1) / 10) {
            qq *= 10;
            ++room;
        }
        int need = scale < 0 ? -scale : kMaxScale - scale;
        int k = std::min(room, need);
        if (k == 0) {
            if (scale < 0)
                throw Overflow{};
            break;
        }
        u128 p = kPow10[k];
        u128 rr = r * p; // r < y < 2^96, p <= 10^9 < 2^30
        u128 d = rr / y;
        r = rr % y;
        q = q * p + d;
        scale += k;
        if (r == 0 && scale >= 0)
            break;
    }
    if (r != 0) {
        // Round on the next digit and what remains after it.
        u128 rr = r * 10;
        u128 d = rr / y;
        bool sticky = (rr % y) != 0;
        if (d > 5 || (d == 5 && (sticky || (q & 1))))
            ++q;
    }
    return normalise(q, neg, scale);
}

// Half-to-even rounding into a 32-bit integer; overflow beyond.
int32_t toLong(const Value& v)
{
    if (v.kind == Value::Double) {
        double r = std::nearbyint(v.dbl);
        if (!(r >= -2147483648.0 && r <= 2147483647.0))
            throw Overflow{};
        return int32_t(r);
    }
    if (v.kind == Value::None)
        return 0;
    u128 m = roundDiv(uabs(v.mant), v.scale);
    if (m > u128(2147483648ULL) || (m == u128(2147483648ULL) && v.mant > 0))
        throw Overflow{};
    i128 s = v.mant < 0 ? -i128(m) : i128(m);
    return int32_t(s);
}

bool isZero(const Value& v)
{
    switch (v.kind) {
    case Value::Decimal: return v.mant == 0;
    case Value::Double: return v.dbl == 0;
    default: return true;
    }
}

// A token of the normalised text: an operator, a parenthesis, or a run of
// other characters (a number, or whatever a leaf will reject).
struct Token {
    char op;        // 0 for a run; otherwise ( ) + - * / \\ m(od) N P ^
    int start, end; // characters [start, end) of the text
};

class Evaluator
{
public:
    int16_t err = ErreurScript::Succes;

    void fail(int16_t code)
    {
        if (err == ErreurScript::Succes)
            err = code;
    }

    // Evaluates the whole normalised text.
    Value run(std::string_view text);

private:
    // The node made of tokens [b, e), preceded by a unary minus when withN
    // (the right operand of a binary minus is evaluated as "N" + operand).
    Value node(int b, int e, bool withN, int depth);
    Value leaf(std::string_view t);
    Value combine(char op, const Value& a, const Value& b);
    Value guarded(char op, const Value& a, const Value& b);

    std::string_view m_text;
    std::vector<Token> m_tokens;
    // For each "(" token, the index of the ")" that closes it; -1 when none
    // (and for every other token).
    std::vector<int> m_match;
};

Value Evaluator::leaf(std::string_view t)
{
    if (t.empty()) {
        fail(ErreurScript::ExpressionIncorrecte);
        return Value{};
    }
    bool dot = false;
    bool bad = false;
    for (char c : t) {
        if (c >= '0' && c <= '9')
            continue;
        if (c == '.' && !dot) {
            dot = true;
            continue;
        }
        bad = true;
        break;
    }
    if (bad)
        fail(ErreurScript::ExpressionIncorrecte);
    // The digits at the start with at most one ".".
    size_t n = 0;
    bool seenDot = false;
    int sig = 0, scale = 0;
    uint64_t mant = 0; // at most 15 digits
    bool exact = true;
    while (n < t.size()) {
        char c = t[n];
        if (c >= '0' && c <= '9') {
            if (mant != 0 || c != '0') {
                if (sig < 15) {
                    mant = mant * 10 + uint64_t(c - '0');
                    ++sig;
                } else {
                    exact = false;
                }
            }
            if (seenDot)
                ++scale;
            ++n;
        } else if (c == '.' && !seenDot) {
            seenDot = true;
            ++n;
        } else {
            break;
        }
    }
    // Up to 15 significant digits are read exactly as the double gives them.
    if (exact && scale <= kMaxScale) {
        while (scale > 0 && mant % 10 == 0) {
            mant /= 10;
            --scale;
        }
        return makeDec(i128(mant), scale);
    }
    // Read without the C library, whose decimal mark follows the locale.
    const QByteArray digits(t.data(), qsizetype(n));
    bool ok = false;
    double d = digits.isEmpty() || digits == "." ? 0.0 : digits.toDouble(&ok);
    if (!ok && !digits.isEmpty() && digits != ".")
        d = HUGE_VAL; // beyond a double
    try {
        return fromDouble(d);
    } catch (const Overflow&) {
        fail(ErreurScript::Depassement);
        msgbox::show(QStringLiteral("Dépassement de capacité"), msgbox::Information,
                     QStringLiteral("Fonction : ExpressionEval_String2Variant"));
        return makeDec(0, 0);
    }
}

Value Evaluator::combine(char op, const Value& a, const Value& b)
{
    // Two doubles (or a double and no value) stay double; a decimal wins.
    bool dbl = (a.kind == Value::Double || b.kind == Value::Double) && a.kind != Value::Decimal
               && b.kind != Value::Decimal;
    if (dbl) {
        double x = toDouble(a), y = toDouble(b);
        double r = op == '+' ? x + y : x * y;
        if (!std::isfinite(r))
            throw Overflow{};
        return makeDbl(r);
    }
    if (a.kind == Value::Decimal && b.kind == Value::Decimal)
        return op == '+' ? decAdd(a, b) : decMul(a, b);
    const Value x = toDec(a), y = toDec(b);
    return op == '+' ? decAdd(x, y) : decMul(x, y);
}

Value Evaluator::guarded(char op, const Value& a, const Value& b)
{
    const char* routine = op == '/' ? "ExpressionEval_Div"
                        : op == '\\' ? "ExpressionEval_Vid"
                        : op == 'm' ? "ExpressionEval_Mod" : "ExpressionEval_Exp";
    QString description;
    try {
        switch (op) {
        case '/': {
            if (isZero(b)) {
                fail(ErreurScript::DivisionParZero);
                return makeDec(0, 0);
            }
            bool dbl = (a.kind == Value::Double || b.kind == Value::Double)
                       && a.kind != Value::Decimal && b.kind != Value::Decimal;
            if (dbl) {
                double r = toDouble(a) / toDouble(b);
                if (!std::isfinite(r))
                    throw Overflow{};
                return makeDbl(r);
            }
            // A divisor too small for a decimal becomes 0 on the way: the
            // run-time division by zero, not the evaluator's own.
            const Value x = toDec(a), y = toDec(b);
            if (y.mant == 0)
                throw ZeroDivide{};
            return decDiv(x, y);
        }
        case '\\':
        case 'm': {
            if (isZero(b)) {
                fail(ErreurScript::DivisionParZero);
                return makeDec(0, 0);
            }
            int64_t x = toLong(a), y = toLong(b);
            if (y == 0)
                throw ZeroDivide{};
            int64_t r = op == '\\' ? x / y : x % y;
            if (r > 2147483647LL || r < -2147483648LL)
                throw Overflow{};
            return makeDec(i128(r), 0);
        }
        default: { // '^'
            double x = toDouble(a), y = toDouble(b);
            if (x == 0 && y < 0) {
                fail(ErreurScript::DivisionParZero);
                return makeDec(0, 0);
            }
            if (x < 0 && y != std::floor(y))
                throw BadArgument{};
            double r = std::pow(x, y);
            if (!std::isfinite(r))
                throw Overflow{};
            return makeDbl(r);
        }
        }
    } catch (const Overflow&) {
        description = QStringLiteral("Dépassement de capacité");
    } catch (const ZeroDivide&) {
        description = QStringLiteral("Division par zéro");
    } catch (const BadArgument&) {
        description = QStringLiteral("Argument ou appel de procédure incorrect");
    }
    fail(ErreurScript::Depassement);
    msgbox::show(description, msgbox::Information, QStringLiteral("Fonction : ") + QLatin1String(routine));
    return makeDec(0, 0);
}

// Characters that are tokens of their own ("mod" aside).
struct OperatorChars {
    bool v[256] = {};
    constexpr OperatorChars()
    {
        for (char c : {'(', ')', '+', '-', '*', '/', '\\', 'N', 'P', '^'})
            v[uint8_t(c)] = true;
    }
    constexpr bool operator[](uint8_t c) const { return v[c]; }
};
constexpr OperatorChars kOperatorChar;

// Operator levels: the principal operator of a node is the rightmost one of
// the lowest level outside parentheses.
inline int levelOf(char op)
{
    switch (op) {
    case '+': case '-': return 0;
    case 'm': return 1;
    case '\\': return 2;
    case '*': case '/': return 3;
    case 'N': return 4;
    case '^': return 5;
    case 'P': return 6;
    default: return -1;
    }
}

Value Evaluator::run(std::string_view text)
{
    m_text = text;
    const int n = int(text.size());
    // At most one token per character; written in place.
    if (m_tokens.size() < size_t(n))
        m_tokens.resize(size_t(n));
    if (m_match.size() < size_t(n))
        m_match.resize(size_t(n));
    Token* out = m_tokens.data();
    int* mt = m_match.data();
    int count = 0;
    int open = -1; // innermost unclosed "(", chained through mt
    const char* p = text.data();
    auto isMod = [&](int at) { return p[at] == 'm' && at + 2 < n && p[at + 1] == 'o' && p[at + 2] == 'd'; };
    int i = 0;
    while (i < n) {
        const char c = p[i];
        mt[count] = -1;
        if (kOperatorChar[uint8_t(c)]) {
            if (c == '(') {
                mt[count] = open; // provisional link to the enclosing one
                open = count;
            } else if (c == ')' && open >= 0) {
                const int outer = mt[open];
                mt[open] = count;
                open = outer;
            }
            out[count++] = {c, i, i + 1};
            ++i;
            continue;
        }
        if (isMod(i)) {
            out[count++] = {'m', i, i + 3};
            i += 3;
            continue;
        }
        const int start = i;
        while (i < n && !kOperatorChar[uint8_t(p[i])] && !isMod(i))
            ++i;
        out[count++] = {0, start, i};
    }
    while (open >= 0) { // never closed
        const int outer = mt[open];
        mt[open] = -1;
        open = outer;
    }
    return node(0, count, false, 0);
}

Value Evaluator::node(int b, int e, bool withN, int depth)
{
    if (depth > kMaxDepth) {
        fail(ErreurScript::ExpressionIncorrecte);
        return Value{};
    }
    const Token* tk = m_tokens.data();
    if (e - b == 1 && tk[b].op == 0 && !withN) // a lone number
        return leaf(m_text.substr(size_t(tk[b].start), size_t(tk[b].end - tk[b].start)));
    const int* mt = m_match.data();
    // Enclosing parentheses go, as often as possible.
    while (!withN && e - b >= 2 && tk[b].op == '(' && tk[e - 1].op == ')') {
        int d = 0;
        bool ok = true;
        for (int i = b; i < e - 1; ++i) {
            const char op = tk[i].op;
            if (op == '(') {
                if (d == 0) {
                    // Everything up to its closing parenthesis lies deeper.
                    const int j = mt[i];
                    if (j < 0 || j >= e - 1)
                        break;
                    i = j;
                    continue;
                }
                ++d;
            } else if (op == ')')
                --d;
            else if (d == 0) {
                ok = false;
                break;
            }
        }
        if (!ok)
            break;
        ++b;
        --e;
    }
    // Principal operator; the leading "N" of withN stands before every token.
    int best = -2; // -1: the leading "N"
    int bestLevel = 99;
    if (withN && e > b) {
        best = -1;
        bestLevel = 4;
    }
    int d = 0;
    for (int i = b; i < e; ++i) {
        const char op = tk[i].op;
        if (op == 0)
            continue;
        if (op == '(') {
            if (d == 0) {
                // Nothing up to its closing parenthesis is a candidate; an
                // unclosed one leaves none after it.
                const int j = mt[i];
                if (j < 0 || j >= e)
                    break;
                i = j;
                continue;
            }
            ++d;
            continue;
        }
        if (op == ')') { --d; continue; }
        if (d != 0)
            continue;
        if (i == e - 1 && op != 'm')
            continue; // the last character is never an operator
        if (op == '-' && i == b && !withN)
            continue;
        const int level = levelOf(op);
        if (level <= bestLevel) {
            bestLevel = level;
            best = i;
        }
    }
    if (best == -2) {
        // A leaf: the whole text of the node.
        if (withN) {
            fail(ErreurScript::ExpressionIncorrecte); // "N" alone, or "N" before a bare text
            return makeDec(0, 0);
        }
        if (b == e)
            return leaf(std::string_view());
        return leaf(m_text.substr(size_t(tk[b].start), size_t(tk[e - 1].end - tk[b].start)));
    }
    if (best == -1) {
        // The leading "N" is principal: the negation of the rest.
        Value v = node(b, e, false, depth + 1);
        if (v.kind == Value::Double)
            return makeDbl(-v.dbl);
        if (v.kind == Value::None)
            return makeDec(0, 0);
        return decNeg(v);
    }
    const char op = tk[best].op;
    if (best + 1 >= e) {
        // An operator that ends the text ("7 mod").
        fail(ErreurScript::ExpressionIncorrecte);
        return makeDec(0, 0);
    }
    if (best == b && !withN) {
        Value v = node(best + 1, e, false, depth + 1);
        if (op == 'N' || op == 'P') {
            if (v.kind == Value::Double)
                return makeDbl(-v.dbl);
            if (v.kind == Value::None)
                return makeDec(0, 0);
            return decNeg(v);
        }
        // "+3", "*3": an operator without its left operand.
        fail(ErreurScript::ExpressionIncorrecte);
        return v;
    }
    Value a = node(b, best, withN, depth + 1);
    Value r = node(best + 1, e, op == '-', depth + 1);
    try {
        switch (op) {
        case '+': case '-': return combine('+', a, r);
        case '*': return combine('*', a, r);
        case '/': case '\\': case 'm': case '^': return guarded(op, a, r);
        default:
            // A unary minus after a complete number ("2.-3").
            fail(ErreurScript::ExpressionIncorrecte);
            return Value{};
        }
    } catch (const Overflow&) {
        fail(ErreurScript::Depassement);
        return makeDec(0, 0);
    }
}

// Lower case, blanks removed, unary minus marked "N" ("P" after "^").
void normaliseText(const QString& text, std::string& out)
{
    out.resize(size_t(text.size()));
    char* w = out.data();
    char prev = ' ';
    for (const QChar qc : text) {
        const char16_t u = qc.unicode();
        char c;
        if (u < 0x80) {
            c = char(u);
            if (c == ' ') // blanks only: a tab stays and spoils its number
                continue;
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        } else {
            c = '\x01'; // never a digit, an operator or a parenthesis
        }
        const char orig = c;
        if (c == '-' && !((prev >= '0' && prev <= '9') || prev == ')'))
            c = prev == '^' ? 'P' : 'N';
        *w++ = c;
        prev = orig;
    }
    out.resize(size_t(w - out.data()));
}

} // namespace

QString ClaScript::Describe(int16_t errNum)
{
    switch (errNum) {
    case ErreurScript::Succes: return QString();
    case ErreurScript::DivisionParZero: return QStringLiteral("Division par zéro");
    case ErreurScript::ExpressionIncorrecte: return QStringLiteral("Expression incorrecte");
    default: return QStringLiteral("Dépassement de capacité");
    }
}

bool ClaScript::ExpressionEval(const QString& p_Expression)
{
    m_Result = makeDec(0, 0);
    m_ErrNum = ErreurScript::Succes;
    if (p_Expression.isEmpty() || p_Expression.size() > kMaxLength) {
        m_ErrNum = ErreurScript::ExpressionIncorrecte;
    } else {
        // The buffers are kept between calls; a call made while another one
        // is under way (from a message box's event loop) uses its own.
        thread_local std::string cachedText;
        thread_local Evaluator cachedEv;
        thread_local bool busy = false;
        std::string ownText;
        std::unique_ptr<Evaluator> ownEv;
        const bool reuse = !busy;
        std::string& text = reuse ? cachedText : ownText;
        if (!reuse)
            ownEv = std::make_unique<Evaluator>();
        Evaluator& ev = reuse ? cachedEv : *ownEv;
        busy = true;
        try {
            normaliseText(p_Expression, text);
            ev.err = ErreurScript::Succes;
            m_Result = ev.run(text);
            m_ErrNum = ev.err;
        } catch (...) {
            m_Result = makeDec(0, 0);
            m_ErrNum = ErreurScript::Depassement;
        }
        if (reuse)
            busy = false;
    }
    m_ErrDesc = Describe(m_ErrNum);
    return m_ErrNum == ErreurScript::Succes;
}

double ClaScript::Result() const
{
    return toDouble(m_Result);
}

QString ClaScript::ResultText() const
{
    switch (m_Result.kind) {
    case Value::Double: {
        return QString::fromLatin1(QByteArray::number(m_Result.dbl, 'g', 15));
    }
    case Value::Decimal: {
        u128 m = uabs(m_Result.mant);
        std::string digits;
        do {
            digits.insert(digits.begin(), char('0' + int(m % 10)));
            m /= 10;
        } while (m != 0);
        int scale = m_Result.scale;
        while (int(digits.size()) <= scale)
            digits.insert(digits.begin(), '0');
        std::string s = digits;
        if (scale > 0) {
            s.insert(s.size() - size_t(scale), 1, '.');
            while (s.back() == '0')
                s.pop_back();
            if (s.back() == '.')
                s.pop_back();
        }
        if (m_Result.mant < 0 && s != "0")
            s.insert(s.begin(), '-');
        return QString::fromLatin1(s.data(), qsizetype(s.size()));
    }
    default:
        return QStringLiteral("0");
    }
}
