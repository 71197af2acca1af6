/*
 * Fills a field's shown value from a code and value pair. Fill checks the bound variable, formats
 * by data type (number, date, boolean, otherwise text), may then replace the result with a barcode
 * encoding, and always passes the pair on to Conds. Errors in the number, date and text paths are
 * caught: they leave the value empty and are shown as an information message. The other methods
 * copy or clear run-time values, clone conditions, turn colour texts into numbers, pack the option
 * digits into text and keep the parent frame, expression and document.
 */
#include "document/ClaChamp.h"

#include "document/ClaCadre.h"
#include "edition/ModCodeBarre.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "rules/ClaCond.h"
#include "services/ModApplication.h"
#include "services/ModComOutils1.h"
#include "services/ModFormat.h"

#include <QStringList>
#include <cmath>

namespace {

// Empty or made of blanks only.
bool isBlank(const QString& s)
{
    // Only the space character counts as blank, not tabs. The empty string gives true because the
    // loop never runs.
    for (QChar c : s)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

QString trimLeft(const QString& s)
{
    int i = 0;
    // Only spaces are stripped, so a text of spaces alone gives an empty result.
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString trimRight(const QString& s)
{
    int n = s.size();
    // Removes only trailing spaces, walking n back from the end.
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// A text that holds a colour number: trailing blanks removed, read as a
// number and rounded into 32 bits.
int32_t colourFromText(const QString& text)
{
    double v = 0;
    // IsNumeric writes the parsed number into v. A text that is not numeric raises error 13, so a
    // colour setter given such a text throws before it assigns anything, and the stored colour
    // stays as it was.
    if (!ModFormat::IsNumeric(trimRight(text), QLocale(), &v))
        throw apperr::error(13);
    return ModFormat::CLng(v);
}

// A number formatted by one section of a field's pattern.
QString formatBySection(double x, const QString& section, const ModFormat::Options& opt)
{
    // A date pattern formats x as a date serial. Text and named patterns format the number's
    // string form. Any other kind goes to the numeric formatter.
    switch (ModFormat::KindOf(section)) {
    case ModFormat::PatternKind::Date:
        return ModFormat::FormatDate(x, section, opt);
    case ModFormat::PatternKind::Text:
    case ModFormat::PatternKind::Named:
        return ModFormat::Format(ModFormat::Str(x, opt.locale), section, opt);
    default:
        return ModFormat::FormatNumber(x, section, opt);
    }
}

// The sections of a pattern, cut at each ";" outside double quotes and
// after a backslash.
QStringList splitSections(const QString& pattern)
{
    QStringList sections;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // Quote characters stay in the section text; they only switch the splitting state.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char('\\') && !quoted && i + 1 < pattern.size()) {
            cur += c;
            cur += pattern.at(++i);
            continue;
        } else if (c == QLatin1Char(';') && !quoted) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last piece is always added, so a pattern without ";" gives one section. For example
    // "0;\"a;b\"" gives two sections: "0" and "\"a;b\"".
    sections << cur;
    return sections;
}

} // namespace

ClaChamp::ClaChamp()
{
    // Sets the option digits from an empty text and makes this field the parent of its conditions.
    setOptions(QString());
    Conds.SetChampParent(this);
}

ClaChamp::~ClaChamp() = default;

// ---------------------------------------------------------------------------
// Filling
// ---------------------------------------------------------------------------

void ClaChamp::Fill(const QString& p_Code, const QString& p_Valeur)
{
    // The match is exact and case-sensitive. A field bound to another code keeps its value, but
    // its conditions still receive the pair.
    if (m_variable == p_Code) {
        if (m_dataType == QLatin1String("N"))
            FillNum(p_Valeur);
        else if (m_dataType == QLatin1String("D"))
            FillDate(p_Valeur);
        else if (m_dataType == QLatin1String("B"))
            FillBool(p_Valeur);
        else
            FillAlpha(p_Valeur);

        // A barcode coding overwrites the value just formatted with the encoding of the raw input.
        // If encoding throws or gives an empty text, the raw input is used instead.
        if (m_codage == QLatin1String("code128auto"))
            FillCode128Auto(p_Valeur);
        else if (m_codage == QLatin1String("codeDataMatrix"))
            FillDataMatrix(p_Valeur);
        else if (m_codage == QLatin1String("code128B"))
            FillCode128B(p_Valeur);

        // Only a row field marks its frame as filled, and only when a frame is attached.
        if (IsRow() && m_cadre)
            m_cadre->setIsFilled(true);
    }
    Conds.Fill(p_Code, p_Valeur);
}

void ClaChamp::FillNum(const QString& p_Valeur)
{
    try {
        // Without a pattern the raw text is kept, with only its leading spaces removed.
        if (isBlank(m_formatStr)) {
            m_value = trimLeft(p_Valeur);
            return;
        }
        if (m_formatStr == QLatin1String("HH:MM")) {
            m_value = trimLeft(conversion_Heuresminutes(p_Valeur));
            return;
        }
        // The host and the calculated fields write "." as decimal mark; a
        // "," is read as the same mark.
        double x = fc_Val_decimal(p_Valeur);
        // More than three sections is reported as an incorrect format and trapped below.
        const QStringList sections = splitSections(m_formatStr);
        if (sections.size() > 3)
            throw AppError(5, QStringLiteral("Format incorrect : ") + m_formatStr);
        // The field's own order: positive; zero; negative.
        QString section;
        // With one section, every sign uses it. With two sections, zero and negatives both use the
        // second. With three, a negative uses the third. For "0.0;\"-\";(0.0)", x = -2 picks
        // "(0.0)"; for "0.0;\"-\"", it picks "\"-\"".
        if (x > 0)
            section = sections.at(0);
        else if (x == 0)
            section = sections.at(sections.size() >= 2 ? 1 : 0);
        else
            section = sections.at(sections.size() == 3 ? 2 : sections.size() - 1);
        // When a negative number picks a section that is a literal zero ("0" quoted or escaped),
        // the sign is dropped before formatting.
        if (x < 0 && (section == QLatin1String("\"0\"") || section == QLatin1String("\\0")))
            x = std::fabs(x);
        // Number patterns count weeks from Sunday with the first full week as week 1, while
        // FillDate uses Monday and four-day weeks.
        ModFormat::Options opt;
        opt.firstDayOfWeek = ModFormat::Dimanche;
        opt.firstWeekOfYear = ModFormat::SemaineComplete;
        m_value = formatBySection(x, section, opt);
    } catch (const std::exception& e) {
        m_value.clear();
        msgbox::showTrapped(QStringLiteral("FillNum"), e, msgbox::Information);
    }
}

QString ClaChamp::conversion_Heuresminutes(const QString& p_Valeur)
{
    // The hours are scaled to hundredths and held in 16 bits. For 1.5: a = 150, h = 1, rest = 50,
    // m = 30, giving "01:30". For -1.25: a = -125, h = -1, rest = -25, m = -15, giving "-01:15".
    // The fraction is a decimal part of an hour, not minutes.
    const int16_t a = ModFormat::CInt(fc_Val_decimal(p_Valeur) * 100.0);
    const int h = a / 100;                 // towards zero
    const int rest = a - 100 * h;          // same sign as a
    const int m = int(ModFormat::RoundHalfEven(double(rest) * 60.0 / 100.0));
    // One sign in front of the whole duration.
    const QString sign = a < 0 ? QStringLiteral("-") : QString();
    return sign + ModFormat::FormatNumber(std::abs(h), QStringLiteral("00")) + QLatin1Char(':')
           + ModFormat::FormatNumber(std::abs(m), QStringLiteral("00"));
}

void ClaChamp::FillDate(const QString& v)
{
    try {
        // A text that converts to serial 0 counts as no date and leaves the value empty.
        const double d = fa_App_String2Date(v);
        if (d == 0) {
            m_value.clear();
            return;
        }
        if (isBlank(m_formatStr)) {
            // The short date alone, whatever time of day the value carries.
            m_value = ModFormat::FormatDate(d, QStringLiteral("Short Date"));
            return;
        }
        ModFormat::Options opt;
        opt.firstDayOfWeek = ModFormat::Lundi;
        opt.firstWeekOfYear = ModFormat::SemaineDe4Jours;
        // A numeric pattern prints the date's serial number, not a calendar date.
        if (ModFormat::KindOf(m_formatStr) == ModFormat::PatternKind::Number)
            m_value = ModFormat::FormatNumber(d, m_formatStr, opt);
        else
            m_value = ModFormat::FormatDate(d, m_formatStr, opt);
        // A week number above 52 is shown as 1 when the date one week later is in week 2. In that
        // case the date already belongs to week 1 of the next year under the four-day rule.
        if (m_formatStr == QLatin1String("ww") && ModFormat::Val(m_value) > 52
            && ModFormat::WeekOfYear(d + 7, opt.firstDayOfWeek, opt.firstWeekOfYear) == 2)
            m_value = QStringLiteral("1");
    } catch (const std::exception& e) {
        m_value.clear();
        msgbox::showTrapped(QStringLiteral("FillDate"), e, msgbox::Information);
    }
}

void ClaChamp::FillBool(const QString& v)
{
    // A text that fa_App_Est_booleen rejects is stored as "O".
    m_value = fa_App_Est_booleen(v) ? v : QStringLiteral("O");
}

QString ClaChamp::formatPiece(const QString& t) const
{
    // The pattern is applied only when one is set. The result is then cut or padded to the field
    // length.
    QString s = t;
    if (!isBlank(m_formatStr))
        s = fc_Formater_valeur(s, m_formatStr);
    return FillLength(s);
}

void ClaChamp::FillAlpha(const QString& v)
{
    try {
        const QString p = v.left(2);
        const bool continues = p == QLatin1String("//");
        const bool replaces = p == QLatin1String("*/");
        if (m_value.isEmpty()) {
            m_value = formatPiece(continues || replaces ? v.mid(2) : v);
        } else if (replaces) {
            m_value = formatPiece(v.mid(2));
        } else if (continues) {
            m_value = m_value + QLatin1Char(' ') + formatPiece(v.mid(2));
        } else {
            m_value = m_value + QStringLiteral("\r\n") + formatPiece(v);
        }
    } catch (const std::exception& e) {
        m_value.clear();
        msgbox::showTrapped(QStringLiteral("FillAlpha"), e, msgbox::Information);
    }
}

QString ClaChamp::FillLength(const QString& t) const
{
    // A length of zero or less leaves the text as it is. With length 5 and CtLength set, "abcdefg"
    // becomes "abcde" and "ab" becomes "ab" plus three spaces.
    if (m_length <= 0)
        return t;
    QString s = t.left(m_length);
    if (CtLength() && s.size() < m_length)
        s += QString(m_length - s.size(), QLatin1Char(' '));
    return s;
}

namespace {
template <class F>
QString codedOrPlain(const QString& v, F&& coder)
{
    QString coded;
    // Any exception from the coder is swallowed, so a barcode failure never reaches Fill.
    try {
        coded = coder(v);
    } catch (...) {
        coded.clear();
    }
    return coded.isEmpty() ? v : coded;
}
} // namespace

void ClaChamp::FillCode128Auto(const QString& v)
{
    m_value = codedOrPlain(v, fa_App_Coder_code128auto);
}

void ClaChamp::FillDataMatrix(const QString& v)
{
    m_value = codedOrPlain(v, fa_App_Coder_DataMatrix);
}

void ClaChamp::FillCode128B(const QString& v)
{
    m_value = codedOrPlain(v, fa_App_Coder_code128B);
}

// ---------------------------------------------------------------------------
// Run-time values and conditions
// ---------------------------------------------------------------------------

void ClaChamp::CarbonCopy(ClaChamp* p_champSource)
{
    // A null source is ignored. A row field keeps its own value and condition expression; only its
    // conditions are copied.
    if (!p_champSource)
        return;
    if (!IsRow()) {
        m_value = p_champSource->Value();
        m_condExpr = p_champSource->CondExpr();
    }
    // Conditions are paired by position in collection order.
    for (int i = 1; i <= Conds.Count(); ++i)
        Conds.Item(i)->CarbonCopy(p_champSource->Conds.Item(i));
}

void ClaChamp::Clear()
{
    // Unlike ClearRow, this empties the value whatever the row option says, and clears all
    // condition values.
    m_value.clear();
    m_condExpr.clear();
    Conds.Clear();
}

void ClaChamp::ClearRow()
{
    if (IsRow()) {
        m_value.clear();
        m_condExpr.clear();
    }
    Conds.ClearRow();
}

void ClaChamp::Clone(ClaChamp* p_champSource)
{
    // Only the conditions are cloned; the value and the formatting items are left as they are.
    CloneConds(p_champSource);
}

void ClaChamp::CloneConds(ClaChamp* p_champSource)
{
    // A null source or the field itself is ignored.
    if (!p_champSource || p_champSource == this)
        return;
    Conds.CloneAll(p_champSource->Conds);
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------

int16_t ClaChamp::TxFieldIndex() const
{
    double v = 0;
    // Reads the key from its seventh character on (index 6). The number IsNumeric parses is then
    // rounded by CInt into 16 bits.
    if (!ModFormat::IsNumeric(m_key.mid(6), QLocale(), &v))
        throw apperr::error(13);
    return ModFormat::CInt(v);
}

bool ClaChamp::WithExpr() const
{
    return m_dataType == QLatin1String("C") || m_dataType == QLatin1String("I")
           || m_dataType == QLatin1String("T");
}

void ClaChamp::setFormatStr(const QString& v) { m_formatStr = trimRight(v); }
void ClaChamp::setCodage(const QString& v) { m_codage = trimRight(v); }
void ClaChamp::setTextBkColor(const QString& v) { m_textBkColor = colourFromText(v); }
void ClaChamp::setForeColor(const QString& v) { m_foreColor = colourFromText(v); }

QString ClaChamp::Options()
{
    QString digits;
    // Slot 0 of m_options is skipped: only slots 1 to 3 (CtLength, CanModify, IsRow) are written
    // as digits.
    fc_Tableau2Chaine(digits, std::span<int16_t>(m_options.data() + 1, m_options.size() - 1));
    return digits;
}

void ClaChamp::setOptions(const QString& digits)
{
    // Fills only slots 1 to 3 from the text; slot 0 is never set here.
    fc_Chaine2Tableau(digits, std::span<int16_t>(m_options.data() + 1, m_options.size() - 1));
}

void ClaChamp::SetCadreParent(ClaCadre* cadre)
{
    if (!m_cadre)
        m_cadre = cadre;
    Conds.SetCadreParent(cadre);
}

void ClaChamp::SetExprParent(ClaExpr* expr)
{
    if (!m_expr)
        m_expr = expr;
}

void ClaChamp::SetDocParent(ClaDoc* doc)
{
    if (!m_doc)
        m_doc = doc;
    Conds.SetDocParent(doc);
}
