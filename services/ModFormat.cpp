/*
 * Converts between text, numbers and dates and formats them with patterns. Dates are doubles that
 * count days from 30 December 1899, with the fraction as the time of day. Val, Str, IsNumeric and
 * IsDate read and write plain values, and CInt and CLng round half to even. Format reads a text
 * value and sends it on by KindOf: a number pattern goes to FormatNumber, a date pattern to
 * FormatDate, and a text pattern to formatText. FormatNumber and FormatDate hand a pattern of the
 * other kind back to each other. Every pattern is first cut into ";" sections by splitSections,
 * and out-of-range values raise apperr::Overflow.
 */
#include "services/ModFormat.h"

#include "platform/AppError.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace ModFormat {

namespace {

// Every out-of-range case in this file ends here, so callers see a single error code for all of
// them.
[[noreturn]] void overflow() { throw apperr::error(apperr::Overflow); }

// Reads "[+-]digits[.digits][e[+-]digits]", the form the readers below build,
// with "." as mark whatever the C library's locale: +-HUGE_VAL beyond a
// double, 0 below its smallest value.
double readPlainNumber(const std::string& num)
{
    // from_chars accepts no leading "+", so the sign is removed here and put back at the end; this
    // also gives "-0" as -0.0, which Val later turns into 0.
    const char* b = num.data();
    const char* e = b + num.size();
    const bool negative = b != e && *b == '-';
    if (b != e && (*b == '+' || *b == '-')) ++b;
    double v = 0;
    // On result_out_of_range, from_chars leaves v untouched, so the code works out the direction
    // itself.
    if (std::from_chars(b, e, v).ec == std::errc::result_out_of_range) {
        // Out of range one way or the other: the place of the first
        // significant digit against the decimal mark, plus the exponent.
        long long place = 0;
        bool point = false, seen = false;
        const char* p = b;
        for (; p != e && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') point = true;
            else if (*p != '0') seen = true;
            if (!seen && point && *p == '0') --place;
            if (seen && !point) ++place;
        }
        long long exponent = 0;
        if (p != e) {
            ++p;
            const bool down = p != e && *p == '-';
            if (p != e && (*p == '+' || *p == '-')) ++p;
            // The cap keeps exponent inside long long on very long digit strings. Any value this
            // large already decides the direction.
            for (; p != e && exponent < 100000; ++p) exponent = exponent * 10 + (*p - '0');
            if (down) exponent = -exponent;
        }
        v = place + exponent > 0 ? HUGE_VAL : 0.0;
    }
    return negative ? -v : v;
}

const QDate& origin()
{
    // Day 0 of every serial date in this file. It is static, so it is built once.
    static const QDate d(1899, 12, 30);
    return d;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// v divided by 10 to the power exponent. The smallest numbers (down to
// 5E-324) need a power of ten beyond a double's range: the division is then
// made in two steps.
double mantissa(double v, int exponent)
{
    // 10^300 is still a finite double (the limit is near 1.8E308). For example, an exponent of
    // -320 becomes v * 1E300 * 1E20, and neither factor overflows.
    constexpr int kStep = 300;
    if (exponent < -kStep)
        return (v * std::pow(10.0, kStep)) * std::pow(10.0, -(exponent + kStep));
    if (exponent > kStep)
        return (v / std::pow(10.0, kStep)) / std::pow(10.0, exponent - kStep);
    return v / std::pow(10.0, exponent);
}

// ---------------------------------------------------------------------------
// Decimal digits of a non-negative double: 15 significant digits, then
// rounded half away from zero at a given number of decimals.
// ---------------------------------------------------------------------------
struct Digits {
    // Empty for values below 1, so the pattern alone decides whether a "0" is shown.
    std::string intPart;   // no leading zeros ("" for 0)
    std::string fracPart;  // exactly the requested number of decimals
};

// The 15 digits of Scientific15 are moved into place by their exponent. Then one digit past the
// wanted decimals decides the rounding up, with carries to the left. For 0.125 at 2 decimals, kept
// is "12" and the next digit is '5', giving ".13". For 9.996 at 2 decimals, "999" carries to
// "1000", and intLen grows, giving "10" and "00".
Digits toDigits(double v, int decimals)
{
    Digits out;
    // Also catches NaN, because every comparison with NaN is false.
    if (!(v > 0)) {
        out.fracPart.assign(size_t(decimals), '0');
        return out;
    }
    const std::string sci = Scientific15(v);   // d.dddddddddddddde[+-]XX
    std::string mant;
    const char* p = sci.c_str();
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') mant.push_back(*p);
    const int pointPos = std::atoi(p + 1) + 1;     // digits before the point
    // A negative pointPos means zeros stand between the point and the first digit. For 0.00123,
    // pointPos is -2, so "00" is put in front of the digits.
    std::string full = pointPos < 0 ? std::string(size_t(-pointPos), '0') + mant : mant;
    int intLen = std::max(pointPos, 0);
    const int keep = intLen + decimals;
    // Pads so that full[keep], the rounding digit, always exists.
    if (int(full.size()) < keep + 1) full.append(size_t(keep + 1 - int(full.size())), '0');
    std::string kept = full.substr(0, size_t(keep));
    if (full[size_t(keep)] >= '5') {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (kept[size_t(i)] == '9') {
                kept[size_t(i)] = '0';
            } else {
                ++kept[size_t(i)];
                break;
            }
        }
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            ++intLen;
        }
    }
    out.intPart = kept.substr(0, size_t(intLen));
    out.fracPart = kept.substr(size_t(intLen));
    // An all-zero integer part becomes "" (for example, after rounding 0.4 to 0 decimals).
    const size_t nz = out.intPart.find_first_not_of('0');
    out.intPart = nz == std::string::npos ? std::string() : out.intPart.substr(nz);
    return out;
}

// ---------------------------------------------------------------------------
// Pattern helpers
// ---------------------------------------------------------------------------

// Splits a pattern at ";" outside quotes and escapes.
QStringList splitSections(const QString& pattern)
{
    // Quotes and backslashes are kept in each section so that the later tokenizers still see them
    // as literals. A trailing ";" gives an empty last section: "0;" yields "0" and "". Callers
    // check for that.
    QStringList out;
    QString cur;
    bool inQuote = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (inQuote) {
            cur += c;
            if (c == u'"') inQuote = false;
        } else if (c == u'"') {
            inQuote = true;
            cur += c;
        } else if (c == u'\\' && i + 1 < pattern.size()) {
            cur += c;
            cur += pattern[++i];
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// The characters of a pattern that are not quoted or escaped, lower-cased.
QString bareChars(const QString& section)
{
    // KindOf and the AM/PM test in FormatDate look only at these characters. Text such as "\"Date:
    // \"" or "\d" cannot change the kind of a pattern.
    QString out;
    bool inQuote = false;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (inQuote) {
            if (c == u'"') inQuote = false;
        } else if (c == u'"') {
            inQuote = true;
        } else if (c == u'\\') {
            ++i;
        } else {
            out += c.toLower();
        }
    }
    return out;
}

// isDateNamed depends on every date name coming after GeneralDate in this order.
enum class Named { None, GeneralNumber, Currency, Fixed, Standard, Percent, Scientific, YesNo, TrueFalse, OnOff,
                   GeneralDate, LongDate, MediumDate, ShortDate, LongTime, MediumTime, ShortTime };

Named namedOf(const QString& pattern)
{
    static const struct { const char* name; Named n; } table[] = {
        {"general number", Named::GeneralNumber}, {"currency", Named::Currency}, {"fixed", Named::Fixed},
        {"standard", Named::Standard}, {"percent", Named::Percent}, {"scientific", Named::Scientific},
        {"yes/no", Named::YesNo}, {"true/false", Named::TrueFalse}, {"on/off", Named::OnOff},
        {"general date", Named::GeneralDate}, {"long date", Named::LongDate}, {"medium date", Named::MediumDate},
        {"short date", Named::ShortDate}, {"long time", Named::LongTime}, {"medium time", Named::MediumTime},
        {"short time", Named::ShortTime},
    };
    // Names match whatever their case and surrounding blanks, so " Short Date " is ShortDate.
    const QString p = pattern.trimmed().toLower();
    for (const auto& e : table)
        if (p == QLatin1String(e.name)) return e.n;
    return Named::None;
}

bool isDateNamed(Named n) { return n >= Named::GeneralDate; }

bool isFrench(const QLocale& l) { return l.language() == QLocale::French; }

// Date and time separators of a locale, taken from its short forms.
QString separatorIn(const QString& fmt, const QString& fallback)
{
    // Takes the first character that is neither a letter nor a space, skipping single-quoted text
    // in Qt's format string. "dd/MM/yyyy" gives "/" and "HH:mm" gives ":".
    bool inQuote = false;
    for (QChar c : fmt) {
        if (c == u'\'') { inQuote = !inQuote; continue; }
        if (inQuote) continue;
        if (!c.isLetter() && !c.isSpace()) return QString(c);
    }
    return fallback;
}
QString dateSeparator(const QLocale& l) { return separatorIn(l.dateFormat(QLocale::ShortFormat), QStringLiteral("/")); }
QString timeSeparator(const QLocale& l) { return separatorIn(l.timeFormat(QLocale::ShortFormat), QStringLiteral(":")); }

// Order of day, month and year in the locale's short date: "dmy", "mdy" or "ymd".
QString dateOrder(const QLocale& l)
{
    // Keeps the first appearance of each letter, whatever its case: "dd/MM/yyyy" gives "dmy" and
    // "M/d/yy" gives "mdy".
    QString order;
    for (QChar c : l.dateFormat(QLocale::ShortFormat)) {
        const QChar k = c.toLower();
        if ((k == u'd' || k == u'm' || k == u'y') && !order.contains(k)) order += k;
    }
    // A format that lacks one of the three letters falls back to day first.
    if (order.size() != 3) order = QStringLiteral("dmy");
    return order;
}

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

struct NumTok {
    // Exp holds the letter and the sign as written in the pattern. ph tells '0', which always
    // shows a digit, from '#', which shows one only when needed.
    enum Kind { Lit, Digit, Point, Comma, Percent, Exp } kind;
    QString text;      // literal text; for Exp "E+", "E-", "e+", "e-"
    QChar ph;          // '0' or '#'
};

// Only the first "." before an exponent is the decimal point; later ones are literals. An 'E' or
// 'e' is an exponent only when "+" or "-" follows it, and commas after it are literals. An
// unclosed quote runs to the end of the section.
std::vector<NumTok> tokenizeNumber(const QString& s)
{
    std::vector<NumTok> t;
    bool seenPoint = false, seenExp = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"') {
            int j = s.indexOf(u'"', i + 1);
            if (j < 0) j = s.size();
            t.push_back({NumTok::Lit, s.mid(i + 1, j - i - 1), {}});
            i = j;
        } else if (c == u'\\') {
            if (i + 1 < s.size()) t.push_back({NumTok::Lit, QString(s[++i]), {}});
        } else if (c == u'0' || c == u'#') {
            t.push_back({NumTok::Digit, {}, c});
        } else if (c == u'.' && !seenPoint && !seenExp) {
            seenPoint = true;
            t.push_back({NumTok::Point, {}, {}});
        } else if (c == u',' && !seenExp) {
            t.push_back({NumTok::Comma, {}, {}});
        } else if (c == u'%') {
            t.push_back({NumTok::Percent, {}, {}});
        } else if ((c == u'E' || c == u'e') && !seenExp && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            seenExp = true;
            t.push_back({NumTok::Exp, s.mid(i, 2), {}});
            ++i;
        } else {
            t.push_back({NumTok::Lit, QString(c), {}});
        }
    }
    return t;
}

// One section applied to a value that is already >= 0.
QString formatSection(double v, const QString& section, const QLocale& loc)
{
    // intEnd and fracEnd bound the integer and fraction placeholders. Without a point, the integer
    // part runs up to the exponent or to the end.
    const std::vector<NumTok> toks = tokenizeNumber(section);
    const int n = int(toks.size());
    int pointAt = -1, expAt = -1;
    for (int i = 0; i < n; ++i) {
        if (toks[size_t(i)].kind == NumTok::Point && pointAt < 0) pointAt = i;
        if (toks[size_t(i)].kind == NumTok::Exp && expAt < 0) expAt = i;
    }
    const int intEnd = pointAt >= 0 ? pointAt : (expAt >= 0 ? expAt : n);
    const int fracEnd = expAt >= 0 ? expAt : n;

    // Integer placeholders, grouping and scaling commas.
    int firstIntDigit = -1, lastIntDigit = -1;
    for (int i = 0; i < intEnd; ++i)
        if (toks[size_t(i)].kind == NumTok::Digit) {
            if (firstIntDigit < 0) firstIntDigit = i;
            lastIntDigit = i;
        }
    // A comma between the first and last integer placeholder turns grouping on. Each comma after
    // the last one divides by 1000, and commas before the first one are ignored. "#,##0,," on
    // 1234567890 groups and scales by 1E6, giving 1235 and then "1,235".
    bool grouping = false;
    int scale = 0;
    for (int i = 0; i < intEnd; ++i) {
        if (toks[size_t(i)].kind != NumTok::Comma) continue;
        if (firstIntDigit >= 0 && i > firstIntDigit && i < lastIntDigit) grouping = true;
        else if (lastIntDigit >= 0 && i > lastIntDigit) ++scale;
    }
    int percents = 0;
    for (const auto& t : toks)
        if (t.kind == NumTok::Percent) ++percents;
    int fracCount = 0;
    if (pointAt >= 0)
        for (int i = pointAt + 1; i < fracEnd; ++i)
            if (toks[size_t(i)].kind == NumTok::Digit) ++fracCount;
    // intZeros counts the placeholders from the first '0' on, which is the least number of integer
    // digits shown when grouping. "#,#00" gives 2.
    int intCount = 0, intZeros = 0;
    bool zeroSeen = false;
    for (int i = 0; i < intEnd; ++i)
        if (toks[size_t(i)].kind == NumTok::Digit) {
            ++intCount;
            if (toks[size_t(i)].ph == u'0') zeroSeen = true;
            if (zeroSeen) ++intZeros;
        }

    // One "%" multiplies by 100 for each occurrence.
    for (int i = 0; i < percents; ++i) v *= 100.0;
    for (int i = 0; i < scale; ++i) v /= 1000.0;

    // Scientific form: the mantissa fills the integer placeholders.
    int exponent = 0;
    // The exponent is chosen so that the mantissa has lead integer digits. The probe catches
    // rounding that adds a digit: with "0.00E+00", 9.999 first rounds to "10.00", so the exponent
    // moves up to 1 and the output is "1.00E+01". A zero value keeps exponent 0.
    if (expAt >= 0 && v > 0) {
        const int lead = std::max(1, intCount);
        exponent = int(std::floor(std::log10(v))) - (lead - 1);
        double m = mantissa(v, exponent);
        Digits probe = toDigits(m, fracCount);
        if (int(probe.intPart.size()) > lead) {
            ++exponent;
            m = mantissa(v, exponent);
        }
        v = m;
    }
    // A huge value can become infinite through the "%" scaling.
    if (!std::isfinite(v)) overflow();

    const Digits dg = toDigits(v, fracCount);
    QString intDigits = QString::fromStdString(dg.intPart);
    const QString fracDigits = QString::fromStdString(dg.fracPart);

    // Integer text assigned to each integer placeholder.
    std::vector<QString> intOut(static_cast<size_t>(n));
    // The whole grouped text goes into the first integer placeholder, and the other placeholders
    // stay empty. "1234567" becomes "1,234,567" with the locale's separator.
    if (grouping) {
        QString s = intDigits;
        if (s.size() < intZeros) s = QString(intZeros - s.size(), u'0') + s;
        QString g;
        const QString sep = loc.groupSeparator();
        for (int i = 0; i < s.size(); ++i) {
            if (i > 0 && (s.size() - i) % 3 == 0) g += sep;
            g += s[i];
        }
        if (firstIntDigit >= 0) intOut[size_t(firstIntDigit)] = g;
    } else {
        // Digits are handed out from the right, one per placeholder, and the leftmost placeholder
        // takes all that remain. With "00", 12345 gives "1234" and "5". With no digits left, a '0'
        // shows "0" and a '#' shows nothing, so "#0" on 0.3 gives "0".
        int remaining = intDigits.size();
        for (int i = lastIntDigit; i >= 0 && i >= firstIntDigit; --i) {
            if (toks[size_t(i)].kind != NumTok::Digit) continue;
            QString& slot = intOut[size_t(i)];
            if (i == firstIntDigit) {
                if (remaining > 0) slot = intDigits.left(remaining);
                else if (toks[size_t(i)].ph == u'0') slot = QStringLiteral("0");
                remaining = 0;
            } else if (remaining > 0) {
                slot = intDigits.mid(remaining - 1, 1);
                --remaining;
            } else if (toks[size_t(i)].ph == u'0') {
                slot = QStringLiteral("0");
            }
        }
    }

    // Fraction: a "#" shows nothing once every digit left is a zero.
    std::vector<QString> fracOut(static_cast<size_t>(n));
    // The test starts at the current digit. With "0.0#", 1.5 has the digits "50": the '0' shows 5,
    // and the '#' is left empty, giving "1.5".
    if (pointAt >= 0) {
        int k = 0;
        for (int i = pointAt + 1; i < fracEnd; ++i) {
            if (toks[size_t(i)].kind != NumTok::Digit) continue;
            const QChar d = fracDigits[k];
            bool restZero = true;
            for (int j = k; j < fracDigits.size(); ++j)
                if (fracDigits[j] != u'0') { restZero = false; break; }
            if (toks[size_t(i)].ph == u'0' || !restZero) fracOut[size_t(i)] = QString(d);
            ++k;
        }
    }

    QString out;
    for (int i = 0; i < n; ++i) {
        const NumTok& t = toks[size_t(i)];
        switch (t.kind) {
        case NumTok::Lit: out += t.text; break;
        case NumTok::Percent: out += u'%'; break;
        // The separators, where they appear, are already in intOut.
        case NumTok::Comma: break;
        case NumTok::Point:
            // A pattern without integer placeholders still shows the integer digits.
            if (firstIntDigit < 0) out += intDigits;
            out += loc.decimalPoint();
            break;
        case NumTok::Digit: out += i < intEnd ? intOut[size_t(i)] : fracOut[size_t(i)]; break;
        // The letter keeps the pattern's case. A negative exponent always shows "-", and a
        // positive one shows "+" only for "E+". The width comes from the '0' placeholders after
        // it, so "0.00E+00" with exponent 3 ends in "E+03".
        case NumTok::Exp: {
            out += t.text[0];
            if (exponent < 0) out += u'-';
            else if (t.text[1] == u'+') out += u'+';
            int zeros = 0;
            for (int j = i + 1; j < n; ++j)
                if (toks[size_t(j)].kind == NumTok::Digit && toks[size_t(j)].ph == u'0') ++zeros;
            QString e = QString::number(std::abs(exponent));
            if (e.size() < zeros) e = QString(zeros - e.size(), u'0') + e;
            out += e;
            // the exponent's placeholders are consumed
            for (++i; i < n && toks[size_t(i)].kind == NumTok::Digit; ++i) {}
            --i;
            break;
        }
        }
    }
    return out;
}

// Any non-zero value, NaN included, chooses the first text of the pair.
QString yesNo(double v, const QLocale& l, const char* yesFr, const char* noFr, const char* yesEn, const char* noEn)
{
    if (isFrench(l)) return QString::fromUtf8(v != 0 ? yesFr : noFr);
    return QString::fromUtf8(v != 0 ? yesEn : noEn);
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

QString formatText(const QString& value, const QString& pattern)
{
    // A second section, when present, is used only for an empty value.
    const QStringList sections = splitSections(pattern);
    QString section = sections.value(0);
    if (value.isEmpty() && sections.size() >= 2) section = sections[1];

    // '@' shows a space where there is no character, and '&' shows nothing there. '!' fills from
    // the left, and '<' and '>' change the case of the whole value; the last case marker wins.
    struct Tok { bool placeholder; QChar ph; QString text; };
    std::vector<Tok> toks;
    bool leftFill = false;
    int caseMode = 0;   // 1 lower, 2 upper
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            int j = section.indexOf(u'"', i + 1);
            if (j < 0) j = section.size();
            toks.push_back({false, {}, section.mid(i + 1, j - i - 1)});
            i = j;
        } else if (c == u'\\') {
            if (i + 1 < section.size()) toks.push_back({false, {}, QString(section[++i])});
        } else if (c == u'@' || c == u'&') {
            toks.push_back({true, c, {}});
        } else if (c == u'!') {
            leftFill = true;
        } else if (c == u'<') {
            caseMode = 1;
        } else if (c == u'>') {
            caseMode = 2;
        } else {
            toks.push_back({false, {}, QString(c)});
        }
    }
    QString v = value;
    if (caseMode == 1) v = v.toLower();
    else if (caseMode == 2) v = v.toUpper();

    int count = 0;
    for (const auto& t : toks)
        if (t.placeholder) ++count;
    QString out;
    // With no placeholders, the literals come before the whole value, so ">" alone just
    // upper-cases it.
    if (count == 0) {
        for (const auto& t : toks) out += t.text;
        return out + v;
    }
    const int len = v.size();
    int ord = 0;   // placeholder ordinal from the left
    for (const auto& t : toks) {
        if (!t.placeholder) {
            out += t.text;
            continue;
        }
        QString piece;
        // The last placeholder also takes the extra characters. "!@@" on "abcd" gives "a" + "bcd",
        // and on "a" gives "a ".
        if (leftFill) {
            if (ord < len) piece = v.mid(ord, 1);
            if (ord == count - 1 && len > count) piece += v.mid(count);
        } else {
            // Right-aligned: the first placeholder takes every extra leading character. "@@@" on
            // "ab" gives " ab", and "(@@)" on "abcde" gives "(abcd" + "e)".
            const int idx = len - count + ord;   // character shown by this placeholder
            if (ord == 0 && idx > 0) piece = v.left(idx + 1);
            else if (idx >= 0) piece = v.mid(idx, 1);
        }
        if (piece.isEmpty() && t.ph == u'@') piece = QStringLiteral(" ");
        out += piece;
        ++ord;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------

int vbWeekday(const QDate& d) { return d.dayOfWeek() % 7 + 1; }   // 1 Sunday .. 7 Saturday

// The time is dropped after SplitDate's rounding, so 0.9999999 already counts as 31 December.
QDate dateOf(double date) { const DateParts p = SplitDate(date); return QDate(p.year, p.month, p.day); }

// offset is the number of days from the week's first day to 1 January. SemaineDe4Jours starts week
// one at the first week with at least four days in the new year, SemaineComplete at the first full
// week, and any other rule at the week that holds 1 January. With Monday first and 1 January a
// Thursday, offset is 3, so the four-day rule starts on the previous Monday, 29 December.
QDate weekOneStart(int year, int firstDay, int rule)
{
    const QDate jan1(year, 1, 1);
    const int offset = (vbWeekday(jan1) - firstDay + 7) % 7;   // days of jan1's week before it
    switch (rule) {
    case SemaineDe4Jours: return offset <= 3 ? jan1.addDays(-offset) : jan1.addDays(7 - offset);
    case SemaineComplete: return offset == 0 ? jan1 : jan1.addDays(7 - offset);
    default: return jan1.addDays(-offset);
    }
}

// Longer numbers are not cut: 123 stays "123".
QString pad2(int v) { return QString::number(v).rightJustified(2, u'0'); }

QString shortDate(const QDate& d, const QLocale& l) { return l.toString(d, l.dateFormat(QLocale::ShortFormat)); }
QString longDate(const QDate& d, const QLocale& l) { return l.toString(d, QLocale::LongFormat); }

// The time always uses two digits on a 24-hour clock with the locale's separator. 0.5 gives only
// the time and 2.0 only the date.
QString generalDate(double date, const QLocale& l)
{
    // The date alone when there is no time, the time alone on day 0.
    const DateParts p = SplitDate(date);
    const QString ts = timeSeparator(l);
    const QString time = pad2(p.hour) + ts + pad2(p.minute) + ts + pad2(p.second);
    const bool hasTime = p.hour || p.minute || p.second;
    if (p.year == 1899 && p.month == 12 && p.day == 30) return time;
    const QString ds = shortDate(QDate(p.year, p.month, p.day), l);
    return hasTime ? ds + u' ' + time : ds;
}

} // namespace

// ===========================================================================
// Number reader and general conversion
// ===========================================================================

std::string Scientific15(double value)
{
    // A precision of 14 after the point gives 15 significant digits whatever the locale: 1234.5
    // gives "1.23450000000000e+03".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    return std::string(buf, r.ptr);
}

// Blanks anywhere are removed first, so "1 2 3" reads 123. A non-ASCII character becomes '\x01',
// which ends the scan. Reading stops at the first other character ("12abc" gives 12), and text
// with no digits gives 0.
double Val(const QString& text)
{
    std::string s;
    s.reserve(size_t(text.size()));
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n') continue;
        s.push_back(c.unicode() < 128 ? char(c.unicode()) : '\x01');
    }
    size_t i = 0;
    // "&H" and "&O" read hex and octal. Results up to 0xFFFF are taken as signed 16-bit and larger
    // ones as signed 32-bit: "&HFFFF" is -1, "&H10000" is 65536 and "&HFFFFFFFF" is -1. More than
    // 32 bits overflows.
    if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        const bool hex = s[1] == 'H' || s[1] == 'h';
        uint64_t v = 0;
        int digits = 0;
        for (i = 2; i < s.size(); ++i) {
            const char c = s[i];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else break;
            if (!hex && d > 7) break;
            v = v * (hex ? 16 : 8) + uint64_t(d);
            if (v > 0xFFFFFFFFull) overflow();
            ++digits;
        }
        if (digits == 0) return 0;
        if (v <= 0xFFFF) return double(int16_t(uint16_t(v)));
        return double(int32_t(uint32_t(v)));
    }
    std::string num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) num.push_back(s[i++]);
    bool any = false, point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') { num.push_back(c); any = true; }
        else if (c == '.' && !point) { num.push_back(c); point = true; }
        else break;
    }
    if (!any) return 0;
    // 'D' is accepted as the exponent letter like 'E'. An exponent without digits is dropped, so
    // "1e" reads 1.
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        size_t j = i + 1;
        std::string e = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) e.push_back(s[j++]);
        bool expDigits = false;
        for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j) { e.push_back(s[j]); expDigits = true; }
        if (expDigits) num += e;
    }
    const double v = readPlainNumber(num);
    if (!std::isfinite(v)) overflow();
    return v == 0 ? 0.0 : v;
}

// Writes at most 15 significant digits, without trailing zeros and with the locale's mark.
// Exponents from -5 to 14 stay in fixed form: 100 gives "100" and 0.00001 gives "0.00001". Others
// use "dE±XX": 1E15 gives "1E+15" and 0.0000015 gives "1.5E-06".
QString Str(double value, const QLocale& locale)
{
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) overflow();
    if (value == 0) return QStringLiteral("0");
    const std::string sci = Scientific15(std::fabs(value));
    std::string mant;
    const char* p = sci.c_str();
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') mant.push_back(*p);
    const int exp10 = std::atoi(p + 1);
    while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
    const QString mark = locale.decimalPoint();
    QString out = value < 0 ? QStringLiteral("-") : QString();
    const QString m = QString::fromStdString(mant);
    if (exp10 >= -5 && exp10 < 15) {
        if (exp10 >= 0) {
            QString ip = m.left(exp10 + 1);
            if (ip.size() < exp10 + 1) ip += QString(exp10 + 1 - ip.size(), u'0');
            const QString fp = m.mid(exp10 + 1);
            out += ip;
            if (!fp.isEmpty()) out += mark + fp;
        } else {
            out += u'0' + mark + QString(-exp10 - 1, u'0') + m;
        }
    } else {
        out += m.left(1);
        if (m.size() > 1) out += mark + m.mid(1);
        out += u'E';
        out += exp10 < 0 ? u'-' : u'+';
        out += QString::number(std::abs(exp10)).rightJustified(2, u'0');
    }
    return out;
}

// The whole trimmed text must be one number. The locale's decimal mark may appear once, and its
// group separator only after a digit and before the mark. When that separator is a space, any
// space, U+202F or U+00A0 is accepted, so "1 234,5" reads 1234.5 in such a locale. *out is written
// only on success.
bool IsNumeric(const QString& text, const QLocale& locale, double* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const QString mark = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    const bool spaceGroup = group.size() == 1 && (group[0].isSpace() || group[0] == QChar(0x202F) || group[0] == QChar(0xA0));
    std::string num;
    int i = 0;
    if (t[i] == u'+' || t[i] == u'-') num.push_back(char(t[i++].unicode()));
    bool any = false, point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isAsciiDigit(c)) { num.push_back(char(c.unicode())); any = true; }
        else if (!point && t.mid(i, mark.size()) == mark) { num.push_back('.'); point = true; i += mark.size() - 1; }
        else if (!point && any && (t.mid(i, group.size()) == group || (spaceGroup && (c.isSpace() || c == QChar(0x202F) || c == QChar(0xA0))))) {
            // Skips the full separator when it matched, or one character for an accepted space.
            i += (t.mid(i, group.size()) == group ? group.size() : 1) - 1;
        } else break;
    }
    if (!any) return false;
    if (i < t.size() && (t[i] == u'E' || t[i] == u'e')) {
        num.push_back('e');
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) num.push_back(char(t[i++].unicode()));
        bool expDigits = false;
        for (; i < t.size() && isAsciiDigit(t[i]); ++i) { num.push_back(char(t[i].unicode())); expDigits = true; }
        // An "E" without exponent digits makes the text non-numeric, unlike Val.
        if (!expDigits) return false;
    }
    if (i != t.size()) return false;
    const double v = readPlainNumber(num);
    if (!std::isfinite(v)) return false;
    if (out) *out = v;
    return true;
}

namespace {

// Reads "h:m[:s]" with an optional AM/PM; false when it is not a time.
bool parseTime(const QString& s, double* out)
{
    // With AM/PM the hour must be 1..12: 12 AM becomes 0 and 1 PM becomes 13. Without it, "25:00"
    // fails the range check. The result is a fraction of a day.
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?$)"));
    const auto m = re.match(s);
    if (!m.hasMatch()) return false;
    int h = m.captured(1).toInt(), mi = m.captured(2).toInt(), se = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString ap = m.captured(4).toUpper();
    if (!ap.isEmpty()) {
        if (h < 1 || h > 12) return false;
        if (ap == u"PM" && h != 12) h += 12;
        if (ap == u"AM" && h == 12) h = 0;
    }
    if (h > 23 || mi > 59 || se > 59) return false;
    *out = TimeSerial(h, mi, se);
    return true;
}

bool parseDate(const QString& s, const QLocale& l, double* out)
{
    // The backreference makes both separators the same character, so "1/2-2020" fails. A first
    // part of three or four digits means year-month-day; otherwise the locale's order decides, and
    // every order but "mdy" reads day first.
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,4})([/.\-])(\d{1,2})\2(\d{1,4})$)"));
    const auto m = re.match(s);
    if (!m.hasMatch()) return false;
    const QString a = m.captured(1), b = m.captured(3), c = m.captured(4);
    int y, mo, d;
    QString yText;
    if (a.size() >= 3) {
        y = a.toInt(); mo = b.toInt(); d = c.toInt(); yText = a;
        if (c.size() > 2) return false;
    } else {
        const QString order = dateOrder(l);
        if (c.size() == 3) return false;
        if (order == u"mdy") { mo = a.toInt(); d = b.toInt(); }
        else { d = a.toInt(); mo = b.toInt(); }
        y = c.toInt(); yText = c;
    }
    // Years of one or two digits get a century: below 30 gives 20xx, so "29" is 2029, "30" is 1930
    // and "5" is 2005. An impossible date such as 31/02 fails.
    if (yText.size() <= 2) y += y < 30 ? 2000 : 1900;
    const QDate date(y, mo, d);
    if (!date.isValid()) return false;
    *out = double(origin().daysTo(date));
    return true;
}

} // namespace

// A time alone gives a day fraction and a date alone a whole day count. Otherwise the text is
// split at the first space into a date and a time.
bool IsDate(const QString& text, const QLocale& locale, double* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    double v = 0;
    if (parseTime(t, &v) || parseDate(t, locale, &v)) {
        if (out) *out = v;
        return true;
    }
    const int sp = t.indexOf(u' ');
    if (sp > 0) {
        double d = 0, tm = 0;
        if (parseDate(t.left(sp), locale, &d) && parseTime(t.mid(sp + 1).trimmed(), &tm)) {
            // For negative days the time is subtracted, which matches SplitDate, since it reads
            // the time from |date - trunc(date)|: day -1 at 06:00 gives -1.25.
            if (out) *out = d + (d < 0 ? -tm : tm);
            return true;
        }
    }
    return false;
}

// ===========================================================================
// Rounding
// ===========================================================================

double RoundHalfEven(double x)
{
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    // Non-finite values pass through unchanged, so the range tests of CInt and CLng reject them.
    if (!std::isfinite(x)) return x;
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5) return f + 1;
    if (diff < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

int16_t CInt(double x)
{
    const double r = RoundHalfEven(x);
    // Written as a negated range test so that NaN fails it too.
    if (!(r >= -32768.0 && r <= 32767.0)) overflow();
    return int16_t(r);
}

int32_t CLng(double x)
{
    const double r = RoundHalfEven(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) overflow();
    return int32_t(r);
}

// ===========================================================================
// Dates
// ===========================================================================

double DateSerial(int year, int month, int day)
{
    // Months and days out of range roll over: month 13 is January of the next year, and
    // DateSerial(2024, 3, 0) is 29 February 2024.
    const QDate d = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    return double(origin().daysTo(d));
}

double TimeSerial(int hour, int minute, int second)
{
    // No range check is made: 36 hours gives 1.5.
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

DateParts SplitDate(double date)
{
    // The time comes from the absolute fraction, rounded to the nearest second. A result of 86400
    // seconds carries into the day count, so 0.9999999 becomes day 1 at 00:00:00.
    if (!std::isfinite(date) || std::fabs(date) > 3e6) overflow();
    double day = std::trunc(date);
    double secs = std::floor(std::fabs(date - day) * 86400.0 + 0.5);
    if (secs >= 86400) {
        secs -= 86400;
        day += 1;
    }
    const QDate d = origin().addDays(qint64(day));
    const int s = int(secs);
    return {d.year(), d.month(), d.day(), s / 3600, (s / 60) % 60, s % 60};
}

double FromDateTime(const QDateTime& dt)
{
    // Milliseconds are kept in the fraction. Negative days subtract it, so SplitDate reads the
    // same time back: 29 December 1899 at 06:00 gives -1.25.
    const double day = double(origin().daysTo(dt.date()));
    const double t = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return day < 0 ? day - t : day + t;
}

QDateTime ToDateTime(double date)
{
    const DateParts p = SplitDate(date);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

int Weekday(double date, int firstDayOfWeek)
{
    // A first day outside 1..7 counts as 1 (Sunday). The result is 1 on that first day: a Monday
    // with 2 gives 1.
    const int fd = (firstDayOfWeek >= 1 && firstDayOfWeek <= 7) ? firstDayOfWeek : 1;
    return (vbWeekday(dateOf(date)) - fd + 7) % 7 + 1;
}

int WeekOfYear(double date, int firstDayOfWeek, int firstWeekOfYear)
{
    const int fd = (firstDayOfWeek >= 1 && firstDayOfWeek <= 7) ? firstDayOfWeek : 1;
    const QDate d = dateOf(date);
    QDate start = weekOneStart(d.year(), fd, firstWeekOfYear);
    // A date before its own year's week one counts in the previous year's weeks. The next year's
    // week one is never considered.
    if (d < start) start = weekOneStart(d.year() - 1, fd, firstWeekOfYear);
    return int(start.daysTo(d) / 7) + 1;
}

// ===========================================================================
// Formatting
// ===========================================================================

PatternKind KindOf(const QString& pattern)
{
    // The kind is taken from the bare characters of the first section that has any. Text markers
    // win, then "0" or "#", then date letters. "am/pm" counts as a date through its 'm'. A pattern
    // of literals only, such as "\"x\"", falls through to Number.
    if (pattern.isEmpty()) return PatternKind::Empty;
    if (namedOf(pattern) != Named::None) return PatternKind::Named;
    const QStringList sections = splitSections(pattern);
    QString bare;
    for (const QString& s : sections) {
        bare = bareChars(s);
        if (!bare.isEmpty()) break;
    }
    for (QChar c : bare)
        if (c == u'@' || c == u'&' || c == u'<' || c == u'>' || c == u'!') return PatternKind::Text;
    if (bare.contains(u'0') || bare.contains(u'#')) return PatternKind::Number;
    for (QChar c : bare)
        if (QStringLiteral("dmyhnswqc").contains(c)) return PatternKind::Date;
    if (bare.contains(QLatin1String("ttttt"))) return PatternKind::Date;
    return PatternKind::Number;
}

// Named patterns are replaced by fixed ones or routed to FormatDate. Other patterns go to KindOf,
// which may hand date and text patterns on.
QString FormatNumber(double value, const QString& pattern, const Options& opt)
{
    const QLocale& l = opt.locale;
    if (pattern.isEmpty()) return Str(value, l);
    const Named named = namedOf(pattern);
    switch (named) {
    case Named::None: break;
    case Named::GeneralNumber: return Str(value, l);
    // Uses the absolute value so the minus sign can go in front of the symbol. French puts the
    // symbol after the amount with a space; other locales put it before.
    case Named::Currency: {
        const QString sym = l.currencySymbol();
        const QString body = FormatNumber(std::fabs(value), QStringLiteral("#,##0.00"), opt);
        const QString s = isFrench(l) ? body + u' ' + sym : sym + body;
        return value < 0 ? u'-' + s : s;
    }
    case Named::Fixed: return FormatNumber(value, QStringLiteral("0.00"), opt);
    case Named::Standard: return FormatNumber(value, QStringLiteral("#,##0.00"), opt);
    case Named::Percent: return FormatNumber(value, QStringLiteral("0.00%"), opt);
    case Named::Scientific: return FormatNumber(value, QStringLiteral("0.00E+00"), opt);
    case Named::YesNo: return yesNo(value, l, "Oui", "Non", "Yes", "No");
    case Named::TrueFalse: return yesNo(value, l, "Vrai", "Faux", "True", "False");
    case Named::OnOff: return yesNo(value, l, "Actif", "Inactif", "On", "Off");
    default: return FormatDate(value, pattern, opt);
    }
    const PatternKind kind = KindOf(pattern);
    if (kind == PatternKind::Date) return FormatDate(value, pattern, opt);
    if (kind == PatternKind::Text) return formatText(Str(value, l), pattern);
    if (!std::isfinite(value)) overflow();

    // The second section gets the absolute value, so any sign must be written into it: "0;(0)" on
    // -5 gives "(5)". A third section is used for zero. Empty sections fall back to the first one,
    // with a "-" in front of negatives. Sections past the third are not used here.
    const QStringList sections = splitSections(pattern);
    const int n = std::min<int>(int(sections.size()), 4);
    if (value < 0 && n >= 2 && !sections[1].isEmpty())
        return formatSection(-value, sections[1], l);
    if (value == 0 && n >= 3 && !sections[2].isEmpty())
        return formatSection(0, sections[2], l);
    if (sections[0].isEmpty()) return Str(value, l);
    if (value < 0) return u'-' + formatSection(-value, sections[0], l);
    return formatSection(value, sections[0], l);
}

// Named non-date patterns and number-kind patterns go to FormatNumber. A text pattern formats the
// general date as a string. Only the first section is used for dates.
QString FormatDate(double date, const QString& pattern, const Options& opt)
{
    const QLocale& l = opt.locale;
    if (pattern.isEmpty()) return generalDate(date, l);
    switch (namedOf(pattern)) {
    case Named::None: break;
    case Named::GeneralDate: return generalDate(date, l);
    case Named::LongDate: return longDate(dateOf(date), l);
    case Named::MediumDate: return FormatDate(date, QStringLiteral("dd-mmm-yy"), opt);
    case Named::ShortDate: return shortDate(dateOf(date), l);
    case Named::LongTime: return FormatDate(date, QStringLiteral("hh:nn:ss"), opt);
    case Named::MediumTime: return FormatDate(date, QStringLiteral("hh:nn AM/PM"), opt);
    case Named::ShortTime: return FormatDate(date, QStringLiteral("hh:nn"), opt);
    default: return FormatNumber(date, pattern, opt);
    }

    const PatternKind kind = KindOf(pattern);
    if (kind == PatternKind::Number) return FormatNumber(date, pattern, opt);
    if (kind == PatternKind::Text) return formatText(generalDate(date, l), pattern);

    const QString section = splitSections(pattern).value(0);
    const DateParts p = SplitDate(date);
    const QDate d(p.year, p.month, p.day);
    const int fd = opt.firstDayOfWeek;

    // Twelve-hour clock when the pattern holds an AM/PM marker.
    const QString lowerSec = bareChars(section);
    // Any of the three markers switches the hours to 1..12: 0 shows 12 and 13 shows 1.
    const bool twelve = lowerSec.contains(QLatin1String("am/pm")) || lowerSec.contains(QLatin1String("a/p"))
                        || lowerSec.contains(QLatin1String("ampm"));
    const int hour = twelve ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;

    QString out;
    bool lastWasHour = false;
    const int n = section.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = section[i];
        const QChar k = c.toLower();
        auto run = [&](QChar letter) {
            int j = i;
            while (j < n && section[j].toLower() == letter) ++j;
            const int len = j - i;
            i = j - 1;
            return len;
        };
        if (c == u'"') {
            int j = section.indexOf(u'"', i + 1);
            if (j < 0) j = n;
            out += section.mid(i + 1, j - i - 1);
            i = j;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < n) out += section[++i];
            continue;
        }
        // The marker's own letters are copied, so "am/pm" writes "am" or "pm" and "AM/PM" writes
        // "AM" or "PM". "A/P" uses the first or third character, and "AMPM" uses the locale's
        // texts.
        if (section.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            const bool pm = p.hour >= 12;
            const QString mark = pm ? section.mid(i + 3, 2) : section.mid(i, 2);
            out += mark;
            i += 4;
            continue;
        }
        if (section.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            out += p.hour >= 12 ? section[i + 2] : section[i];
            i += 2;
            continue;
        }
        if (section.mid(i, 4).compare(QLatin1String("AMPM"), Qt::CaseInsensitive) == 0) {
            out += p.hour >= 12 ? l.pmText() : l.amText();
            i += 3;
            continue;
        }
        // Letters are read in runs whose length picks the form. ':' and '/' become the locale's
        // separators; quoting or "\" keeps them literal. Separators and literals leave lastWasHour
        // as it is, so the "mm" in "hh:mm" still follows the hour.
        switch (k.unicode()) {
        case u'd': {
            const int len = run(u'd');
            if (len == 1) out += QString::number(p.day);
            else if (len == 2) out += pad2(p.day);
            else if (len == 3) out += l.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else if (len == 4) out += l.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (len == 5) out += shortDate(d, l);
            else out += longDate(d, l);
            lastWasHour = false;
            break;
        }
        case u'w': {
            const int len = run(u'w');
            out += QString::number(len == 1 ? Weekday(date, fd) : WeekOfYear(date, fd, opt.firstWeekOfYear));
            lastWasHour = false;
            break;
        }
        case u'm': {
            const int len = run(u'm');
            // "m" or "mm" right after an hour means minutes, not the month.
            if (len <= 2 && lastWasHour) out += len == 1 ? QString::number(p.minute) : pad2(p.minute);
            else if (len == 1) out += QString::number(p.month);
            else if (len == 2) out += pad2(p.month);
            else if (len == 3) out += l.monthName(p.month, QLocale::ShortFormat);
            else out += l.monthName(p.month, QLocale::LongFormat);
            lastWasHour = false;
            break;
        }
        case u'q':
            out += QString::number((p.month - 1) / 3 + 1);
            lastWasHour = false;
            break;
        case u'y': {
            const int len = run(u'y');
            // A single 'y' is the day of the year: 1 January gives 1.
            if (len == 1) out += QString::number(QDate(p.year, 1, 1).daysTo(d) + 1);
            else if (len <= 3) out += pad2(p.year % 100);
            else out += QString::number(p.year).rightJustified(4, u'0');
            lastWasHour = false;
            break;
        }
        case u'h': {
            const int len = run(u'h');
            out += len == 1 ? QString::number(hour) : pad2(hour);
            lastWasHour = true;
            break;
        }
        case u'n': {
            const int len = run(u'n');
            out += len == 1 ? QString::number(p.minute) : pad2(p.minute);
            lastWasHour = false;
            break;
        }
        case u's': {
            const int len = run(u's');
            out += len == 1 ? QString::number(p.second) : pad2(p.second);
            lastWasHour = false;
            break;
        }
        case u'c':
            out += generalDate(date, l);
            lastWasHour = false;
            break;
        case u't':
            // Only a run of five 't' has a meaning; a shorter run is copied as it stands.
            if (section.mid(i, 5).compare(QLatin1String("ttttt"), Qt::CaseInsensitive) == 0) {
                const QString ts = timeSeparator(l);
                out += pad2(hour) + ts + pad2(p.minute) + ts + pad2(p.second);
                i += 4;
            } else {
                out += c;
            }
            break;
        case u':':
            out += timeSeparator(l);
            break;
        case u'/':
            out += dateSeparator(l);
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// The text value is read according to the pattern's kind. Text that cannot be read that way is
// returned unchanged. A date pattern also accepts a plain number as a day count, so "45000"
// formats as a date. A text pattern gets the string as it is.
QString Format(const QString& value, const QString& pattern, const Options& opt)
{
    if (pattern.isEmpty()) return value;
    double x = 0;
    switch (KindOf(pattern)) {
    case PatternKind::Empty:
        return value;
    case PatternKind::Named: {
        const Named n = namedOf(pattern);
        if (isDateNamed(n)) {
            if (IsDate(value, opt.locale, &x) || IsNumeric(value, opt.locale, &x)) return FormatDate(x, pattern, opt);
            return value;
        }
        if (IsNumeric(value, opt.locale, &x)) return FormatNumber(x, pattern, opt);
        return value;
    }
    case PatternKind::Number:
        if (IsNumeric(value, opt.locale, &x)) return FormatNumber(x, pattern, opt);
        return value;
    case PatternKind::Date:
        if (IsDate(value, opt.locale, &x) || IsNumeric(value, opt.locale, &x)) return FormatDate(x, pattern, opt);
        return value;
    case PatternKind::Text:
        return formatText(value, pattern);
    }
    return value;
}

} // namespace ModFormat
