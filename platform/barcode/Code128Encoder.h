#pragma once
// Code 128 barcode text with automatic choice of the code sets A, B and C.
// The result is the text that the program's Code 128 font (BarcodeFonts.h)
// draws as the symbol: a start character, one character per symbol value,
// the check character and the stop character. The font's character map:
//   value 0        -> U+00CE (206)
//   values 1..93   -> the character 32 + value
//   values 94..102 -> the character 103 + value (197..205)
//   start A, B, C  -> 181, 182, 183; stop -> 196
// The same font also draws the texts of fa_App_Encoder_code128B (space as
// 206, '~' and DEL as values 94 and 95).

#include <QList>
#include <QString>

namespace barcode {

class Code128Encoder
{
public:
    // Symbol values of the code (start value first, then data values, then
    // the check value; the stop value 106 last). Empty when the text cannot
    // be coded: empty text, or a character outside Windows-1252.
    static QList<int> values(const QString& p_Texte);

    // The font text of values() (or "" when values() is empty).
    QString encode(const QString& p_Texte) const;

    // Font character of a symbol value 0..106.
    static QChar valueChar(int p_Valeur);
    // Symbol value drawn by a font character, -1 when the font has none.
    static int charValue(QChar p_Car);
    // Bar/space pattern of a symbol value: module widths, bar first
    // (6 widths, 7 for the stop), e.g. "212222" for value 0.
    static const char* pattern(int p_Valeur);
};

} // namespace barcode
