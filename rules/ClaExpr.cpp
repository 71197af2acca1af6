#include "rules/ClaExpr.h"

#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColChamps.h"
#include "platform/AppError.h"
#include "platform/Excerpt.h"
#include "platform/Cp1252.h"
#include "platform/DataFile.h"
#include "services/ModComOutils1.h"
#include "services/ModFormat.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

AppError invalidArgument()
{
    return apperr::error(5);
}

QString placeholder(int i)
{
    return QLatin1Char('%') + QString::number(i);
}

// The number that a numeric parameter's text holds, "." as decimal mark.
double numberOf(const QString& value)
{
    return fc_Val_decimal(value);
}

// Markers standing for the parameters %1 to %9 while an expression's text is
// worked on: Unicode noncharacters, which no text exchanged holds.
constexpr char16_t kMarker0 = 0xFDD0;

// The expression with each "%1".."%9" as its marker.
QString withMarkers(const QString& expr)
{
    QString out;
    out.reserve(expr.size());
    for (qsizetype k = 0; k < expr.size(); ++k) {
        const QChar c = expr[k];
        if (c == QLatin1Char('%') && k + 1 < expr.size() && expr[k + 1] >= QLatin1Char('1')
            && expr[k + 1] <= QLatin1Char('9')) {
            out += QChar(char16_t(kMarker0 + (expr[k + 1].unicode() - u'0')));
            ++k;
        } else {
            out += c;
        }
    }
    return out;
}

// The text with each marker replaced by its parameter's value.
QString expandMarkers(const QString& text, const QString (&values)[10])
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const int d = c.unicode() - kMarker0;
        if (d >= 1 && d <= 9)
            out += values[d];
        else
            out += c;
    }
    return out;
}

// Every "NAME(argument)" of the text (name without regard to case, argument
// up to the next ")") replaced by fn(the argument with its values put in).
template <typename Expand, typename Fn>
void replaceFunction(QString& text, const QString& name, const Expand& expand, const Fn& fn)
{
    for (;;) {
        const qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype inner = at + name.size();
        const qsizetype close = text.indexOf(QLatin1Char(')'), inner);
        if (close < 0)
            throw invalidArgument();
        const QString token = text.mid(at, close - at + 1);
        text.replace(token, fn(expand(text.mid(inner, close - inner))), Qt::CaseSensitive);
    }
}

const QString kAscii = QStringLiteral("ASCII(");
const QString kChr = QStringLiteral("CHR(");

QString telQuel(const QString& argument)
{
    return argument;
}

// ASCII(x): the code of the first character of x in the file's character set.
QString codeAscii(const QString& arg)
{
    if (arg.isEmpty())
        throw invalidArgument();
    const int code = cp1252::fromUnicode(arg[0]);
    return QString::number(code < 0 ? int('?') : code);
}

// CHR(n): the character of code n (0 to 255, rounded half to even). The
// number is read as the user writes numbers: under French settings "66,5"
// is 66.5 (the letter B), never 665.
QString caractere(const QString& arg)
{
    double number = 0;
    if (!ModFormat::IsNumeric(arg, QLocale(), &number))
        throw apperr::error(13);
    const double n = ModFormat::RoundHalfEven(number);
    if (!(n >= 0 && n <= 255))
        throw invalidArgument();
    return QString(cp1252::toUnicode(static_cast<unsigned char>(int(n))));
}

// A numeric value written with a comma as decimal mark ("2,50", "-3,5",
// ",5"), as a host under French settings sends it, with the point the
// calculation reads: it means the same number in a calculated field as in
// the numeric field that prints it. Any other text is left as it is.
QString withDecimalPoint(const QString& value)
{
    static const QRegularExpression comma(QStringLiteral(R"(^\s*[+-]?([0-9]+,[0-9]*|,[0-9]+)\s*$)"));
    if (!comma.match(value).hasMatch())
        return value;
    QString v = value;
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    return v;
}

// A number in the program's own text form: digits with "." as decimal mark,
// no group separator ("3.456", "-12.5", "1E-07"), whatever the locale.
bool programNumber(const QString& value, double* out)
{
    static const QRegularExpression plain(QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?\s*$)"));
    if (!plain.match(value).hasMatch())
        return false;
    bool ok = false;
    *out = QLocale::c().toDouble(value.trimmed(), &ok);
    return ok;
}

} // namespace

ClaExpr::ClaExpr() : m_Champs(std::make_unique<ColChamps>())
{
    m_Champs->SetExprParent(this);
}

ClaExpr::~ClaExpr() = default;

void ClaExpr::SetCadreParent(ClaCadre* p)
{
    if (!m_CadreParent)
        m_CadreParent = p;
    m_Champs->SetCadreParent(p);
}

void ClaExpr::SetDocParent(ClaDoc* p)
{
    if (!m_DocParent)
        m_DocParent = p;
    m_Champs->SetDocParent(p);
}

void ClaExpr::Clone(const ClaExpr* p_ExprSource)
{
    if (!p_ExprSource)
        return;
    for (const auto& champ : p_ExprSource->Champs())
        m_Champs->Clone(champ->Key(), champ.get());
}

void ClaExpr::CarbonCopy(const ClaExpr* p_ExprSource)
{
    if (!p_ExprSource)
        return;
    for (const auto& champ : *m_Champs) {
        try {
            ClaChamp* source = p_ExprSource->Champs().Item(champ->Key());
            if (source)
                champ->CarbonCopy(source);
        } catch (...) {
            // a parameter the source lacks, or differs from: the next one follows
        }
    }
}

void ClaExpr::Clear()
{
    m_Champs->Clear();
    m_ObjectIndex = 0;
}

void ClaExpr::ClearRow()
{
    m_Champs->ClearRow();
}

void ClaExpr::Fill(const QString& p_Code, const QString& p_Valeur)
{
    m_Champs->Fill(p_Code, p_Valeur);
}

void ClaExpr::BuildFinalExpr()
{
    const bool image = m_DataType == QLatin1String("I");
    QString values[10];
    for (int i = 1; i <= 9; ++i) {
        const ClaChamp* champ = m_Champs->Item(placeholder(i));
        if (!champ)
            continue;
        values[i] = champ->Value();
        if (image && champ->DataType() == QLatin1String("N") && values[i].contains(QLatin1Char('.')))
            values[i] = QString::number(ModFormat::CInt(numberOf(values[i])));
        else if (!image && champ->DataType() == QLatin1String("N"))
            values[i] = withDecimalPoint(values[i]);
    }
    // One pass over the expression: a value is never read again for a placeholder.
    m_FinalExpr = expandMarkers(withMarkers(m_ParamExpr), values);
}

QString ClaExpr::GetParamFormat(const QString& text, int i)
{
    const QString ph = placeholder(i);
    const qsizetype at = text.indexOf(ph, 0, Qt::CaseSensitive);
    if (at < 0)
        return QString();
    const qsizetype start = at + ph.size();
    qsizetype end = text.indexOf(QLatin1Char('%'), start);
    if (end < 0)
        end = text.size();
    const QString zone = text.mid(start, end - start);
    const qsizetype open = zone.indexOf(QLatin1Char('{'));
    if (open < 0)
        return QString();
    const qsizetype close = zone.indexOf(QLatin1Char('}'), open + 1);
    if (close < 0)
        throw invalidArgument();
    return zone.mid(open + 1, close - open - 1);
}

void ClaExpr::BuildFinalConcatExpr()
{
    ModFormat::Options options;
    options.firstDayOfWeek = ModFormat::Dimanche;
    options.firstWeekOfYear = ModFormat::SemaineDu1erJanvier;
    QString values[10];
    for (int i = 1; i <= 9; ++i) {
        ClaChamp* champ = m_Champs->Item(placeholder(i));
        if (!champ)
            continue;
        const QString format = GetParamFormat(m_ParamExpr, i);
        if (format.isEmpty()) {
            values[i] = champ->Value();
        } else if (champ->DataType() == QLatin1String("A")) {
            values[i] = fc_Formater_valeur(champ->Value(), format);
        } else {
            if (champ->DataType() == QLatin1String("N") && champ->Value().contains(QLatin1Char('.'))
                && !format.contains(QLatin1Char('.')))
                champ->setValue(QString::number(ModFormat::CLng(numberOf(champ->Value()))));
            // A number the program holds as text reads the same under every
            // locale; its formatted form follows the locale.
            double x = 0;
            if (programNumber(champ->Value(), &x))
                values[i] = ModFormat::Format(ModFormat::Str(x, options.locale), format, options);
            else
                values[i] = ModFormat::Format(champ->Value(), format, options);
        }
    }
    // Formats, ASCII( ) and CHR( ) are read in the expression's own text,
    // the parameters standing as markers; a value goes in only as the
    // argument of a function or in the final text, so whatever it holds
    // (braces, parentheses, function names, placeholders) stays its text.
    QString text = withMarkers(m_ParamExpr);
    Nettoyage_FinalExpr(text);
    const auto expand = [&values](const QString& part) { return expandMarkers(part, values); };
    replaceFunction(text, kAscii, expand, codeAscii);
    replaceFunction(text, kChr, expand, caractere);
    m_FinalExpr = expand(text);
}

QString ClaExpr::Nettoyage_FinalExpr(QString& text)
{
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('{'));
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            throw invalidArgument();
        const QString token = text.mid(open, close - open + 1);
        text.replace(token, QString(), Qt::CaseSensitive);
    }
    return text;
}

QString ClaExpr::RemplaceAscii_FinalExpr(QString& text)
{
    replaceFunction(text, kAscii, telQuel, codeAscii);
    return text;
}

QString ClaExpr::RemplaceChr_FinalExpr(QString& text)
{
    replaceFunction(text, kChr, telQuel, caractere);
    return text;
}

// ---------------------------------------------------------------- records

// "Expr", key, kind, number of parameters, expression, option digits (none),
// then the parameter fields. The expression is stored as typed (a double
// quote inside is doubled by the writer and read back as one).
void ClaExpr::WriteFile()
{
    ClaDoc* doc = m_DocParent;
    if (!doc)
        return;
    try {
        doc->FileEnreg += 1;
        const QString& expr = m_ParamExpr;
        datafile::output(doc->FileNumber)
            .str(QStringLiteral("Expr"))
            .str(m_Key)
            .str(m_DataType)
            .num(m_Champs->Count())
            .str(expr)
            .str(QString())
            .endRecord();
    } catch (const std::exception& e) {
        doc->FileError = apperr::numberOf(e);
        doc->FileDescription = apperr::describe(e);
        return;
    }
    m_Champs->WriteFile();
}

void ClaExpr::ReadFile_v7()
{
    ClaDoc* doc = m_DocParent;
    int16_t nbParams = 0;
    try {
        DataFileReader& in = datafile::input(doc->FileNumber);
        const QString word = in.readString();
        m_Key = in.readString();
        m_DataType = in.readString();
        nbParams = in.readInt16();
        m_ParamExpr = in.readString();
        in.readString(); // option digits: expressions have none
        if (word != QLatin1String("Expr"))
            throw AppError(apperr::BadRecord,
                           QStringLiteral("Type enregistrement '") + apperr::excerpt(word) + QStringLiteral("' au lieu de 'Expr'"));
    } catch (const std::exception& e) {
        doc->FileError = apperr::numberOf(e);
        doc->FileLoc = datafile::isOpen(doc->FileNumber) ? int32_t(datafile::input(doc->FileNumber).pos()) : 0;
        doc->FileDescription = apperr::describe(e);
        return;
    }
    readParams(nbParams);
}

void ClaExpr::ReadFile_v1()
{
    ClaDoc* doc = m_DocParent;
    int16_t nbParams = 0;
    try {
        DataFileReader& in = datafile::input(doc->FileNumber);
        const QString word = in.readString();
        m_Key = in.readString();
        nbParams = in.readInt16();
        m_ParamExpr = in.readString();
        in.readString();
        m_DataType = QStringLiteral("I");
        if (word != QLatin1String("Lien"))
            throw AppError(apperr::BadRecord,
                           QStringLiteral("Type enregistrement '") + apperr::excerpt(word) + QStringLiteral("' au lieu de 'Lien'"));
    } catch (const std::exception& e) {
        doc->FileError = apperr::numberOf(e);
        doc->FileLoc = datafile::isOpen(doc->FileNumber) ? int32_t(datafile::input(doc->FileNumber).pos()) : 0;
        doc->FileDescription = apperr::describe(e);
        return;
    }
    readParams(nbParams);
}

void ClaExpr::readParams(int16_t nbParams)
{
    for (int i = 0; i < nbParams; ++i) {
        m_Champs->ReadFile();
        if (m_DocParent->FileError != 0)
            return;
    }
}

void ClaExpr::ReadFile()
{
    ClaDoc* doc = m_DocParent;
    if (!doc)
        throw AppError(datafile::ErrBadFileNumber, datafile::describeError(datafile::ErrBadFileNumber));
    doc->FileEnreg += 1;
    if (doc->version() >= 7)
        ReadFile_v7();
    else
        ReadFile_v1();
}
