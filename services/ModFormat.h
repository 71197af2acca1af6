#pragma once
// Value formats: the number reader, the general number-to-text conversion and
// the pattern-driven formatting of numbers, dates and texts that fields,
// expressions, file names and lengths use.
//
// Dates are doubles counting days from 30 December 1899 (the fraction is the
// time of day; 0 means "no date").
//
// Patterns:
//  - numbers: "0" digit or zero, "#" digit or nothing, "." decimal mark,
//    "," thousands (between placeholders) or divide by 1000 (before the mark),
//    "%" times 100, "E+0"/"E-0"/"e+0"/"e-0" scientific, "\x" literal x,
//    "text" literal, other characters shown as they are; up to four sections
//    positive;negative;zero;null. Halves are rounded away from zero on the
//    number's 15 significant digits.
//  - dates: d dd ddd dddd ddddd dddddd w ww m mm mmm mmmm q y yy yyyy h hh
//    n nn s ss ttttt c AM/PM am/pm A/P a/p AMPM, ":" and "/" the locale's
//    separators; letters regardless of case; m/mm after an hour is minutes.
//  - texts: "@" a character or a blank, "&" a character or nothing, filled
//    from the right unless the pattern holds "!"; "<" lower case, ">" upper
//    case; a second section serves the empty text.
//  - named: "General Number", "Fixed", "Standard", "Percent", "Scientific",
//    "General Date", "Long Date", "Medium Date", "Short Date", "Long Time",
//    "Medium Time", "Short Time", "Yes/No", "True/False", "On/Off".
// Output follows the locale passed (decimal mark, group separator, date and
// time separators, French day and month names under a French locale).

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <string>

namespace ModFormat {

// First day of the week (1 Sunday ... 7 Saturday).
enum JourSemaine : int { Dimanche = 1, Lundi = 2, Mardi = 3, Mercredi = 4, Jeudi = 5, Vendredi = 6, Samedi = 7 };
// Which week is week 1 of a year.
enum PremiereSemaine : int {
    SemaineDu1erJanvier = 1,   // the week that holds 1 January
    SemaineDe4Jours = 2,       // the first week with at least four days in the year
    SemaineComplete = 3        // the first full week
};

struct Options {
    int firstDayOfWeek = Dimanche;
    int firstWeekOfYear = SemaineDu1erJanvier;
    QLocale locale = QLocale();   // regional settings in force
};

// ---- Number reader and general conversion ----

// Reads the number at the start of a text: blanks, tabs and line feeds are
// skipped anywhere, optional sign, digits, one "." mark, optional exponent
// ("E" or "D"); "&H"/"&O" hexadecimal/octal. Stops at the first character that
// does not fit; no number gives 0. Locale-independent ("," is NOT a mark).
// Raises AppError 6 when the number is beyond a double.
double Val(const QString& text);

// The 15 significant digits of a double and its exponent,
// "d.dddddddddddddde[+-]XX" (printf's "%.14e"), with "." whatever the C
// library's locale.
std::string Scientific15(double value);

// General number-to-text conversion: no leading blank, "-" when negative,
// up to 15 significant digits, no grouping, scientific form ("1E+15",
// "1.5E-07") outside 1e-5 <= |x| < 1e15; decimal mark of the locale.
QString Str(double value, const QLocale& locale = QLocale());

// True when the text is a number under the locale (its decimal mark and group
// separator, optional sign and exponent, surrounding blanks allowed); *out
// receives it.
bool IsNumeric(const QString& text, const QLocale& locale = QLocale(), double* out = nullptr);

// True when the text is a date, a date and time or a time under the locale
// (day/month order of its short date form, or "yyyy-mm-dd"; time hh:mm[:ss]);
// *out receives the date value.
bool IsDate(const QString& text, const QLocale& locale = QLocale(), double* out = nullptr);

// ---- Rounding and integer conversions ----

// Rounds to the nearest whole number, a tie to the even one.
double RoundHalfEven(double x);
// Half-to-even rounding into 16/32 bits; AppError 6 "Dépassement de capacité"
// when out of range (or not a number).
int16_t CInt(double x);
int32_t CLng(double x);

// ---- Dates ----

// Date value of a calendar date and a time (no range check beyond QDate's).
double DateSerial(int year, int month, int day);
double TimeSerial(int hour, int minute, int second);
// Calendar parts of a date value (times rounded to the second).
struct DateParts { int year, month, day, hour, minute, second; };
DateParts SplitDate(double date);
// Conversions with Qt's date-time at the edge (local time, no time zone).
double FromDateTime(const QDateTime& dt);
QDateTime ToDateTime(double date);
// The number of the week holding the date, by the given rules.
int WeekOfYear(double date, int firstDayOfWeek, int firstWeekOfYear);
// 1..7, counted from the first day of the week.
int Weekday(double date, int firstDayOfWeek);

// ---- Formatting ----

// A number by a pattern ("" = general conversion).
QString FormatNumber(double value, const QString& pattern, const Options& opt = Options());
// A date value by a pattern ("" = general date: short date, and the time
// when it is not midnight).
QString FormatDate(double date, const QString& pattern, const Options& opt = Options());
// A text by a pattern: read as a number when the pattern is a number pattern
// and the text a number under the locale; as a date when the pattern is a
// date pattern and the text a date (or a number, taken as a date value);
// otherwise formatted as a text (a pattern without text placeholders then
// leaves the text unchanged).
QString Format(const QString& value, const QString& pattern, const Options& opt = Options());

// What a pattern formats (its first section, outside quotes and escapes).
enum class PatternKind { Empty, Number, Date, Text, Named };
PatternKind KindOf(const QString& pattern);

} // namespace ModFormat
