/*
 * Stateless conversions shared by the program: dates as a double counting days from kDateOrigine
 * with the time of day as the fraction, lengths in twips, zoom and operator code tables, boolean
 * words and rounded-up percentages. Range and format errors are raised as apperr::error numbers.
 * fa_App_String2Date is the only routine that traps them, showing a box and giving 0. An unknown
 * length unit goes through fm_Erreur_appel, which shows a box and ends the process without
 * returning.
 */
#include "services/ModApplication.h"

#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "services/ModComOutils1.h"
#include "services/ModFormat.h"
#include "services/global.h"

#include <QLocale>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Day 0 of every date value: 1 January 1900 is 2 and 29 December 1899 is -1.
const QDate kDateOrigine(1899, 12, 30);

[[noreturn]] void fm_Erreur_appel(const QString& routine)
{
    msgbox::show(QStringLiteral("Erreur appel de la fonction ") + routine + QStringLiteral("()"), msgbox::OKOnly);
    std::_Exit(EXIT_FAILURE);
}

// Half-to-even rounding of a double into 32 bits; overflow raised as error 6.
int32_t fm_Arrondir_long(double v)
{
    // The rounding mode is forced to nearest only for this call and then restored, so 2.5 gives 2
    // and 3.5 gives 4.
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(old);
    // Written as a negated range test so that a NaN, which fails both comparisons, also raises
    // error 6.
    if (!(r >= double(std::numeric_limits<int32_t>::min()) && r <= double(std::numeric_limits<int32_t>::max())))
        throw apperr::error(6);
    return int32_t(r);
}

// A part of a date text read as a 16-bit integer, blanks around allowed.
int fm_Partie_entiere(const QString& part)
{
    const QString t = part.trimmed();
    bool ok = false;
    // A part that is not a number raises 13; a number outside 16 bits raises 6.
    const int v = t.toInt(&ok);
    if (ok) {
        if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
            throw apperr::error(6);
        return v;
    }
    throw apperr::error(13);
}

int64_t fm_Produit_long(int32_t a, int32_t b)
{
    // Multiplied in 64 bits so that the overflow can be seen: 100000 * 100000 is 1e10 and raises
    // error 6.
    const int64_t p = int64_t(a) * int64_t(b);
    if (p < std::numeric_limits<int32_t>::min() || p > std::numeric_limits<int32_t>::max())
        throw apperr::error(6);
    return p;
}

int32_t fm_Plafond(double q)
{
    // Rounds towards plus infinity: 1.05 gives 2 and -1.05 gives -1.
    return int32_t(std::ceil(q));
}

} // namespace

// --- Version and dialog results ---

QString fa_App_Version()
{
    return QStringLiteral("Version %1.%2.%3").arg(kVersionMajeure).arg(kVersionMineure).arg(kVersionRevision);
}

double fa_App_Numero_version()
{
    // "1.8" read back as a number gives 1.8.
    return QStringLiteral("%1.%2").arg(kVersionMajeure).arg(kVersionMineure).toDouble();
}

void fa_App_Raz_retour_dialogue()
{
    g_Retour_OK = 0;
    g_Retour_Cle.clear();
}

// --- Dates ---

namespace appdate {

double dateSerial(int year, int month, int day)
{
    // Two-digit years: 0-29 are 2000-2029, 30-99 are 1930-1999.
    if (year >= 0 && year <= 29)
        year += 2000;
    else if (year >= 30 && year <= 99)
        year += 1900;
    // Months are counted from year 0 so that any month carries into the year; month 13 of 2024
    // becomes month index 0 of 2025, that is January. A negative remainder is moved back into
    // 0..11 by borrowing a year.
    const long long months = (long long)year * 12 + (month - 1);
    long long y = months / 12;
    long long m = months % 12;
    if (m < 0) {
        m += 12;
        --y;
    }
    // Checked before building the QDate, with one year of slack on each side for a day carry; the
    // exact range is checked on the result below.
    if (y < 100 - 1 || y > 9999 + 1)
        throw apperr::error(5);
    // Day 0 goes back one day from the 1st, which lands on the last day of the month before.
    const QDate d = QDate(int(y), int(m) + 1, 1).addDays(day - 1);
    if (!d.isValid() || d.year() < 100 || d.year() > 9999)
        throw apperr::error(5);
    return double(kDateOrigine.daysTo(d));
}

double timeSerial(int hour, int minute, int second)
{
    return (double(hour) * 3600.0 + double(minute) * 60.0 + double(second)) / 86400.0;
}

double fromDate(const QDate& d)
{
    return d.isValid() ? double(kDateOrigine.daysTo(d)) : 0.0;
}

double fromDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0.0;
    // Before the origin the time of day still counts away from zero
    // (-1.25 is 29 December 1899 at 06:00).
    const double days = fromDate(dt.date());
    // Milliseconds are dropped by the integer division, so the fraction holds whole seconds.
    const double frac = (dt.time().msecsSinceStartOfDay() / 1000) / 86400.0;
    return days < 0 ? days - frac : days + frac;
}

QDate toDate(double value)
{
    // Truncation goes towards zero, so -1.25 gives day -1, which is 29 December 1899.
    return kDateOrigine.addDays((long long)std::trunc(value));
}

QDateTime toDateTime(double value)
{
    // The fraction is the time of day, also for days before the origin.
    const double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    // For -1.25 the whole part is -1, the fraction 0.25 and the seconds 21600, which is 06:00 on
    // 29 December 1899.
    long long secs = (long long)std::llround(frac * 86400.0);
    long long days = (long long)whole;
    // A fraction that rounds up to a full day is carried into the day away from zero: 0.9999999
    // gives day 1 at 00:00.
    if (secs >= 86400) {
        secs -= 86400;
        days += value < 0 ? -1 : 1;
    }
    return QDateTime(kDateOrigine.addDays(days), QTime(0, 0).addSecs(int(secs)));
}

} // namespace appdate

double fa_App_String2Date(const QString& text)
{
    return trapErrors(QStringLiteral("fa_App_String2Date"), 0.0, [&]() -> double {
        // Positions are 1-based and inclusive: part(7, 10) reads the 7th to 10th characters.
        const auto part = [&](int from, int to) { return fm_Partie_entiere(text.mid(from - 1, to - from + 1)); };
        // A slash as the third character tells the day-first forms from "hh:mm:ss" and
        // "yyyy-mm-dd".
        const bool slash = text.size() >= 3 && text.at(2) == QLatin1Char('/');
        double date = 0.0;
        double time = 0.0;
        switch (text.size()) {
        case 8:
            if (slash)
                date = appdate::dateSerial(part(7, 8), part(4, 5), part(1, 2));
            else
                time = appdate::timeSerial(part(1, 2), part(4, 5), part(7, 8));
            break;
        case 10:
        case 19:
            if (slash)
                date = appdate::dateSerial(part(7, 10), part(4, 5), part(1, 2));
            else
                date = appdate::dateSerial(part(1, 4), part(6, 7), part(9, 10));
            // In "2024-03-15 14:30:00" the time is read from positions 12-13, 15-16 and 18-19.
            if (text.size() == 19)
                time = appdate::timeSerial(part(12, 13), part(15, 16), part(18, 19));
            break;
        default:
            return 0.0;
        }
        return date + time;
    }, msgbox::Information);
}

// --- Lengths ---

int32_t fa_App_String2Twips(const QString& text, int16_t unit)
{
    const double n = fc_Val_decimal(text);
    switch (unit) {
    case kUnitePouce:
        // There are 1440 twips to the inch and 567 to the centimetre.
        return fm_Arrondir_long(n * 1440.0);
    case kUniteCm:
        // For the A4 sizes, the product alone would give 11907 and 16840.
        if (n == 21.0)
            return 11906;
        if (n == 29.7)
            return 16837;
        return fm_Arrondir_long(n * 567.0);
    default:
        fm_Erreur_appel(QStringLiteral("fa_App_String2Twips"));
    }
}

QString fa_App_Twips2String(float twips, int16_t unit)
{
    double q = 0.0;
    switch (unit) {
    case kUnitePouce:
        // 567 twips in centimetres gives 1.0000009, which prints as "1.0".
        q = (double(twips) + 0.0005) / 1440.0;
        break;
    case kUniteCm:
        q = (double(twips) + 0.0005) / 567.0;
        break;
    default:
        fm_Erreur_appel(QStringLiteral("fa_App_Twips2String"));
    }
    // Pattern "0.0": no thousands separator, so the text always reads back.
    return ModFormat::FormatNumber(q, QStringLiteral("0.0"));
}

// --- Zoom codes ---

namespace {
struct Zoom { const char* code; const char* label; };
const Zoom kZooms[] = {
    {"P", "Feuille entière"}, {"L", "Largeur feuille"}, {"25", "25 %"}, {"50", "50 %"},
    {"75", "75 %"}, {"100", "100 %"}, {"200", "200 %"},
};
}

QString fa_App_Code_zoom(int16_t index)
{
    // Index 0 is "P", which is also what any index out of 1..6 gives.
    if (index >= 1 && index <= 6)
        return QString::fromLatin1(kZooms[index].code);
    return QStringLiteral("P");
}

int16_t fa_App_Index_zoom(const QString& code)
{
    // "P" is not searched and gives 0, which Libelle_zoom uses to reach the first entry.
    for (int16_t i = 1; i <= 6; ++i)
        if (code == QLatin1String(kZooms[i].code))
            return i;
    return 0;
}

QString fa_App_Libelle_zoom(const QString& code)
{
    return QString::fromUtf8(kZooms[fa_App_Index_zoom(code)].label);
}

// --- Condition operators ---

QString fa_App_Libelle_operateur(int16_t code)
{
    static const char* const words[] = {"=", "<>", "<", "<=", ">", ">=", "ressemble à"};
    // Any code outside 0..6 gives a single space.
    if (code >= 0 && code <= 6)
        return QString::fromUtf8(words[code]);
    return QStringLiteral(" ");
}

// --- Boolean words ---

namespace {
const char* const kVrais[] = {"1", "VRAI", "TRUE", "OUI", "YES"};
const char* const kFaux[] = {"0", "FAUX", "FALSE", "NON", "NO"};

bool fm_Parmi(const QString& t, const char* const (&words)[5])
{
    for (const char* w : words)
        if (t == QLatin1String(w))
            return true;
    return false;
}
}

bool fa_App_Est_booleen(const QString& text)
{
    // A text is boolean when it is found in either word list after trimming and upper-casing.
    const QString t = text.trimmed().toUpper();
    return fm_Parmi(t, kVrais) || fm_Parmi(t, kFaux);
}

bool fa_App_Booleen_vrai(const QString& text)
{
    // Only the true list is searched, so "NON" and a non-boolean text both give false.
    return fm_Parmi(text.trimmed().toUpper(), kVrais);
}

// --- Percentages ---

int32_t fa_App_Appliquer_pourcentage(int32_t a, int32_t b)
{
    // 7 % of 15: 7 * 15 = 105, and 105 / 100 = 1.05 rounds up to 2.
    return fm_Plafond(double(fm_Produit_long(a, b)) / 100.0);
}

int32_t fa_App_Calculer_pourcentage(int32_t a, int32_t b)
{
    // The product is checked before b, so an overflow raises 6 even when b is 0. 3 as a percentage
    // of 7 is 300 / 7 = 42.86, which gives 43.
    const int64_t p = fm_Produit_long(a, 100);
    if (b == 0)
        throw apperr::error(11);
    return fm_Plafond(double(p) / double(b));
}
