/*
 * Makes Data Matrix symbols for the program's Data Matrix font and, the other way round, draws the
 * dark modules of a line of that font text as a path. modules() turns the text into Windows-1252
 * bytes, lets libdmtx encode them, and copies the module states into a grid whose row 0 is at the
 * top. encode() frames that grid with a one-module light border and packs four module rows into
 * each font character. cellChar() and cellBits() convert between a character and its four bits,
 * and modulesOfLine() builds the rectangles for those bits.
 */
#include "platform/barcode/DataMatrixEncoder.h"

#include "platform/Cp1252.h"

#include <QRectF>
#include <dmtx.h>

namespace barcode {

std::vector<std::vector<bool>> DataMatrixEncoder::modules(const QString& p_Texte)
{
    // Empty text, or any character outside Windows-1252, gives an empty grid.
    if (p_Texte.isEmpty())
        return {};
    QByteArray octets;
    octets.reserve(p_Texte.size());
    for (QChar c : p_Texte) {
        const int b = cp1252::fromUnicode(c);
        if (b < 0)
            return {};
        octets.append(char(b));
    }

    DmtxEncode* enc = dmtxEncodeCreate();
    if (!enc)
        return {};
    std::vector<std::vector<bool>> grille;
    // ASCII scheme, the smallest square symbol that fits, one pixel per module and no margin, so
    // the library's symbol attributes give the grid size directly.
    dmtxEncodeSetProp(enc, DmtxPropScheme, DmtxSchemeAscii);
    dmtxEncodeSetProp(enc, DmtxPropSizeRequest, DmtxSymbolSquareAuto);
    dmtxEncodeSetProp(enc, DmtxPropModuleSize, 1);
    dmtxEncodeSetProp(enc, DmtxPropMarginSize, 0);
    if (dmtxEncodeDataMatrix(enc, int(octets.size()),
                             reinterpret_cast<unsigned char*>(octets.data())) == DmtxPass) {
        const int taille = enc->region.sizeIdx;
        const int rangs = dmtxGetSymbolAttribute(DmtxSymAttribSymbolRows, taille);
        const int colonnes = dmtxGetSymbolAttribute(DmtxSymAttribSymbolCols, taille);
        if (rangs > 0 && colonnes > 0) {
            grille.assign(rangs, std::vector<bool>(colonnes, false));
            // The library counts rows from the bottom of the symbol.
            for (int r = 0; r < rangs; ++r)
                for (int c = 0; c < colonnes; ++c)
                    grille[rangs - 1 - r][c] =
                        (dmtxSymbolModuleStatus(enc->message, taille, r, c) & DmtxModuleOnRGB) != 0;
        }
    }
    // Reached on success and on failure alike, so the encoder is always freed. A failed encode
    // leaves the grid empty.
    dmtxEncodeDestroy(&enc);
    return grille;
}

QChar DataMatrixEncoder::cellChar(int p_Bits)
{
    // Only the low four bits count: 0 gives 'A' and 15 gives 'P'.
    return QChar('A' + (p_Bits & 0xF));
}

int DataMatrixEncoder::cellBits(QChar p_Car)
{
    const char16_t c = p_Car.unicode();
    // Characters outside 'A'..'P', such as a blank or the CR LF between lines, give no dark
    // module.
    return c >= u'A' && c < u'A' + 16 ? int(c - u'A') : 0;
}

QPainterPath DataMatrixEncoder::modulesOfLine(const QString& p_Ligne, QPointF origine, double avance, double em)
{
    QPainterPath chemin;
    // Winding fill keeps every rectangle dark wherever rectangles of neighbouring characters touch
    // or overlap.
    chemin.setFillRule(Qt::WindingFill);
    const double module = em / RangsParLigne;
    const double haut = origine.y() - 3 * module;
    for (qsizetype i = 0; i < p_Ligne.size(); ++i) {
        const int bits = cellBits(p_Ligne.at(i));
        const double x = origine.x() + double(i) * avance;
        // Bit k is the k-th module from the top. A run of set bits becomes one rectangle: for 'G'
        // (bits 0110) that is one rectangle starting one module below the top, two modules tall.
        for (int k = 0; k < RangsParLigne;) {
            if (!(bits & (1 << k))) {
                ++k;
                continue;
            }
            int fin = k + 1;
            while (fin < RangsParLigne && (bits & (1 << fin)))
                ++fin;
            chemin.addRect(QRectF(x, haut + k * module, avance, (fin - k) * module));
            k = fin;
        }
    }
    return chemin;
}

QString DataMatrixEncoder::encode(const QString& p_Texte) const
{
    const auto grille = modules(p_Texte);
    if (grille.empty())
        return {};
    const int rangs = int(grille.size());
    const int colonnes = int(grille.front().size());
    // One light module of quiet zone on every side.
    const int hauteur = rangs + 2;
    const int largeur = colonnes + 2;
    auto sombre = [&](int r, int c) {
        r -= 1;
        c -= 1;
        return r >= 0 && r < rangs && c >= 0 && c < colonnes && grille[r][c];
    };
    QString texte;
    // Rows are rounded up to whole lines of four. A 12×12 symbol is 14 rows with its border, so it
    // takes 4 lines; the last one holds 2 real rows and 2 rows past the end, which sombre()
    // reports as light.
    const int lignes = (hauteur + RangsParLigne - 1) / RangsParLigne;
    // Each line holds one character per column plus the CR LF that separates it from the next.
    texte.reserve(lignes * (largeur + 2));
    for (int l = 0; l < lignes; ++l) {
        if (l > 0)
            texte.append(QStringLiteral("\r\n"));
        for (int c = 0; c < largeur; ++c) {
            int bits = 0;
            for (int k = 0; k < RangsParLigne; ++k)
                if (sombre(l * RangsParLigne + k, c))
                    bits |= 1 << k;
            texte.append(cellChar(bits));
        }
    }
    return texte;
}

} // namespace barcode
