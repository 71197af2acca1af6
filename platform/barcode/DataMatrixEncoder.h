#pragma once
// Data Matrix (ECC 200) barcode text. The symbol, with a one-module quiet
// zone around it, is written as lines of characters separated by CR LF; each
// character is one module wide and four modules tall and is drawn by the
// program's Data Matrix font (BarcodeFonts.h): the character 'A' + bits,
// bit 0 the top module, bit 3 the bottom one, a set bit a dark module.

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <vector>

namespace barcode {

class DataMatrixEncoder
{
public:
    // Dark (true) and light modules of the symbol without quiet zone,
    // row 0 at the top. Empty when the text cannot be coded (empty text, a
    // character outside Windows-1252, or too long for the largest symbol).
    static std::vector<std::vector<bool>> modules(const QString& p_Texte);

    // The font text of modules() with its quiet zone ("" when it is empty).
    QString encode(const QString& p_Texte) const;

    // Module rows drawn by one line of font text.
    static constexpr int RangsParLigne = 4;
    static QChar cellChar(int p_Bits);
    // The bits of a font character: 0 for a blank and for a character the
    // font draws empty.
    static int cellBits(QChar p_Car);

    // The dark modules that one line of font text draws, as the font draws
    // them: the line's baseline starting at `origine`, each character
    // `avance` wide, the font `em` high (its size in the same units): a
    // character's modules stand from 3/4 em above the baseline down to 1/4
    // em below it, a quarter of an em each. Runs of dark modules in a
    // column are one rectangle.
    static QPainterPath modulesOfLine(const QString& p_Ligne, QPointF origine, double avance, double em);
};

} // namespace barcode
