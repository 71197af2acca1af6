/*
 * Draws the program's logo into a square, transparent pixmap: a sheet with a folded corner, a blue
 * band bearing a bold italic B, and lines of text, one of them shown as a field. Every coordinate
 * is given on a 64 by 64 grid and scaled by u, so one drawing serves any size.
 */
#include "shell/Logo.h"

#include <QFont>
#include <algorithm>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap fa_App_Logo(int p_Taille)
{
    // Sizes under 16 are raised to 16, so fa_App_Logo(0) gives a 16 by 16 pixmap with u at 0.25.
    const int t = std::max(p_Taille, 16);
    QPixmap image(t, t);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // With t at 32, u is 0.5, so the sheet's corner point (42, 4) lands at pixel (21, 2).
    const qreal u = t / 64.0;   // drawn on a 64 x 64 grid

    // The sheet, its folded corner at the top right.
    QPainterPath feuille;
    feuille.moveTo(10 * u, 4 * u);
    feuille.lineTo(42 * u, 4 * u);
    feuille.lineTo(54 * u, 16 * u);
    feuille.lineTo(54 * u, 60 * u);
    feuille.lineTo(10 * u, 60 * u);
    feuille.closeSubpath();
    QLinearGradient papier(0, 4 * u, 0, 60 * u);
    papier.setColorAt(0, QColor(255, 255, 255));
    papier.setColorAt(1, QColor(226, 232, 242));
    // The pen is never thinner than one pixel: at t 16, 1.5 * u is 0.375 and becomes 1.
    p.setPen(QPen(QColor(60, 80, 120), std::max(1.0, 1.5 * u)));
    p.setBrush(papier);
    p.drawPath(feuille);
    QPainterPath coin;
    coin.moveTo(42 * u, 4 * u);
    coin.lineTo(42 * u, 16 * u);
    coin.lineTo(54 * u, 16 * u);
    coin.closeSubpath();
    // The corner is drawn after the sheet, with the same pen, so its fill covers the sheet's
    // there.
    p.setBrush(QColor(196, 208, 228));
    p.drawPath(coin);

    // The blue band with the "B".
    const QRectF bande(14 * u, 10 * u, 24 * u, 24 * u);
    QLinearGradient bleu(bande.topLeft(), bande.bottomRight());
    bleu.setColorAt(0, QColor(0, 128, 255));
    bleu.setColorAt(1, QColor(0, 70, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(bleu);
    p.drawRoundedRect(bande, 4 * u, 4 * u);
    QFont f(QStringLiteral("Liberation Serif"));
    f.setBold(true);
    f.setItalic(true);
    // The font is never smaller than 8 pixels: at t 16, 20 * u is 5 and becomes 8.
    f.setPixelSize(std::max(8, int(20 * u)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(bande, Qt::AlignCenter, QStringLiteral("B"));

    // Lines of text, the second one a field in the field colours.
    p.setPen(QPen(QColor(90, 100, 120), std::max(1.0, 2 * u), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16 * u, 40 * u), QPointF(48 * u, 40 * u));
    p.drawLine(QPointF(16 * u, 54 * u), QPointF(40 * u, 54 * u));
    // The field is a filled block with no outline, between the two text lines drawn at heights 40
    // and 54.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 255));
    p.drawRect(QRectF(16 * u, 45 * u, 22 * u, 5 * u));
    return image;
}
