#pragma once
// Conversions and code tables shared by every subsystem (dates, lengths, zoom
// codes, condition operators, boolean words, percentages), the program's
// version and the reset of the dialog results. No state is kept here.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

// --- Program version ---
constexpr int16_t kVersionMajeure = 1;
constexpr int16_t kVersionMineure = 8;
constexpr int16_t kVersionRevision = 8;

// "Version " + major + "." + minor + "." + revision.
QString fa_App_Version();
// The version number major.minor read as a decimal number (1.8).
double fa_App_Numero_version();

// g_Retour_OK := 0, g_Retour_Cle := "".
void fa_App_Raz_retour_dialogue();

// --- Date-time values: days since 30 December 1899, time as the fraction;
// 0 means no date. ---
namespace appdate {
// Date composition with carry (month 13 = January of the next year, day 0 =
// last day of the previous month). Raises AppError(5) when the year ends up
// outside 100..9999.
double dateSerial(int year, int month, int day);
// Time composition with carry (minute 60 = next hour...); may exceed one day
// or be negative.
double timeSerial(int hour, int minute, int second);
// Conversions with Qt values; an invalid QDate/QDateTime gives 0.
double fromDate(const QDate& d);
double fromDateTime(const QDateTime& dt);
QDate toDate(double value);
QDateTime toDateTime(double value);
}

// Reads "dd/mm/yy", "hh:mm:ss", "dd/mm/yyyy", "yyyy-mm-dd" and the two
// 19-character date + time forms; 0 for any other length. A part that is not a
// number or a year out of range shows the trapped-error box and gives 0.
double fa_App_String2Date(const QString& text);

// --- Lengths in twips; unit 0 centimetres, 1 inches ---
constexpr int16_t kUniteCm = 0;
constexpr int16_t kUnitePouce = 1;

// Text to twips (half to even); 21 cm = 11906, 29.7 cm = 16837. A product
// beyond 32 bits raises AppError(6). Any other unit ends the program.
int32_t fa_App_String2Twips(const QString& text, int16_t unit);
// Twips to text with one decimal and the system's decimal mark. Any other
// unit ends the program.
QString fa_App_Twips2String(float twips, int16_t unit);

// --- Zoom codes: "P", "L", "25", "50", "75", "100", "200" ---
QString fa_App_Code_zoom(int16_t index);
int16_t fa_App_Index_zoom(const QString& code);
QString fa_App_Libelle_zoom(const QString& code);

// --- Condition operators 0..6: "=", "<>", "<", "<=", ">", ">=", "ressemble à" ---
QString fa_App_Libelle_operateur(int16_t code);

// --- Boolean words (trimmed, case-insensitive) ---
bool fa_App_Est_booleen(const QString& text);
bool fa_App_Booleen_vrai(const QString& text);

// --- Percentages: smallest integer not below a*b/100 (or a*100/b).
// A 32-bit overflow raises AppError(6); b = 0 raises AppError(11). ---
int32_t fa_App_Appliquer_pourcentage(int32_t a, int32_t b);
int32_t fa_App_Calculer_pourcentage(int32_t a, int32_t b);
