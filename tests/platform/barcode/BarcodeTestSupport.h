#pragma once
// Readers used by the barcode tests: a Code 128 value reader, a bar-width
// reader for rendered Code 128 symbols and a renderer of font text.

#include "platform/Cp1252.h"
#include "platform/barcode/Code128Encoder.h"

#include <QImage>
#include <QList>
#include <QString>

namespace bctest {

// Reads symbol values back into text the way a scanner does; "!" prefixed
// text on any fault (bad start, bad check value, value outside its set).
inline QString lire(const QList<int>& v)
{
    if (v.size() < 3 || v.last() != 106)
        return QStringLiteral("!stop");
    qint64 somme = v.first();
    for (int k = 1; k < v.size() - 2; ++k)
        somme += qint64(k) * v.at(k);
    if (somme % 103 != v.at(v.size() - 2))
        return QStringLiteral("!check");
    int jeu = v.first() - 103; // 0 A, 1 B, 2 C
    if (jeu < 0 || jeu > 2)
        return QStringLiteral("!start");
    QByteArray octets;
    bool shift = false;
    bool fnc4 = false;
    for (int k = 1; k < v.size() - 2; ++k) {
        const int x = v.at(k);
        const int courant = shift ? 1 - jeu : jeu;
        shift = false;
        if (courant == 2) {
            if (x < 100)
                octets.append(QByteArray::number(x).rightJustified(2, '0'));
            else if (x == 100 || x == 101)
                jeu = x == 100 ? 1 : 0;
            else
                return QStringLiteral("!C");
            continue;
        }
        if (x < 96) {
            int c = courant == 0 ? (x < 64 ? x + 32 : x - 64) : x + 32;
            if (fnc4)
                c += 128;
            fnc4 = false;
            octets.append(char(c));
        } else if (x == 98) {
            shift = true;
        } else if (x == 99) {
            jeu = 2;
        } else if ((courant == 0 && x == 101) || (courant == 1 && x == 100)) {
            fnc4 = true;
        } else if (x == 100 || x == 101) {
            jeu = x == 100 ? 1 : 0;
        } else {
            return QStringLiteral("!value");
        }
    }
    return cp1252::decode(octets);
}


// Bars and spaces of one pixel row (dark = below 128 in the red channel), in
// modules of p_Module pixels, starting with the first bar. Empty when a run
// is not a whole number of modules within a third of a module.
inline QList<int> largeurs(const QImage& p_Image, int p_Rang, double p_Module, int* p_Avant = nullptr,
                           int* p_Apres = nullptr)
{
    QList<int> runs;
    const int w = p_Image.width();
    int x = 0;
    auto sombre = [&](int px) { return qRed(p_Image.pixel(px, p_Rang)) < 128; };
    while (x < w && !sombre(x))
        ++x;
    if (p_Avant)
        *p_Avant = x;
    int fin = w;
    while (fin > x && !sombre(fin - 1))
        --fin;
    if (p_Apres)
        *p_Apres = w - fin;
    while (x < fin) {
        const bool s = sombre(x);
        int n = 0;
        while (x < fin && sombre(x) == s) {
            ++x;
            ++n;
        }
        const double m = n / p_Module;
        const int r = qRound(m);
        if (r < 1 || std::abs(m - r) > 0.34)
            return {};
        runs.append(r);
    }
    return runs;
}

// Symbol values of bar widths read by largeurs(), through the pattern table
// (-1 for a group of widths that is no pattern).
inline QList<int> valeursDesBarres(const QList<int>& p_Largeurs)
{
    QList<int> valeurs;
    if (p_Largeurs.size() < 7 || (p_Largeurs.size() - 7) % 6 != 0)
        return valeurs;
    for (int k = 0; k < p_Largeurs.size(); k += 6) {
        const int n = k + 7 == p_Largeurs.size() ? 7 : 6;
        QByteArray motif;
        for (int j = k; j < k + n; ++j)
            motif.append(char('0' + p_Largeurs.at(j)));
        int v = -1;
        for (int x = 0; x <= 106; ++x)
            if (motif == barcode::Code128Encoder::pattern(x))
                v = x;
        valeurs.append(v);
        if (n == 7)
            break;
    }
    return valeurs;
}

} // namespace bctest
