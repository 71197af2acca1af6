#pragma once
// What the picture tool (build/tests/captures, run by scripts/captures)
// shares: the folder named by BRIVALIN_CAPTURES, and pictures of a window or
// of the whole screen written there as PNG files. A window's picture gets a
// strip with its caption on top, as a title bar would show it: the virtual
// display has no window manager to draw one.

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace capture {

// The folder of the pictures, made when missing; "" when BRIVALIN_CAPTURES
// names none.
inline QString dossier()
{
    const QString d = qEnvironmentVariable("BRIVALIN_CAPTURES");
    if (!d.isEmpty())
        QDir().mkpath(d);
    return d;
}

inline QString chemin(const QString& nom)
{
    return QDir(dossier()).filePath(nom + QStringLiteral(".png"));
}

inline void laisserPeindre()
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

// The widget as it is drawn, with its caption above it when it is a window.
inline QImage image(QWidget& w)
{
    laisserPeindre();
    const QImage corps = w.grab().toImage();
    if (!w.isWindow() || w.windowTitle().isEmpty())
        return corps;
    const int bandeau = 24;
    QImage tout(corps.width(), corps.height() + bandeau, QImage::Format_RGB32);
    tout.fill(QColor(0x3C, 0x5A, 0x8C));
    QPainter p(&tout);
    QFont f = w.font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 0, corps.width() - 16, bandeau), Qt::AlignVCenter | Qt::AlignLeft, w.windowTitle());
    p.drawImage(0, bandeau, corps);
    return tout;
}

// Writes the widget's picture as <folder>/<nom>.png; true when written.
inline bool photo(QWidget& w, const QString& nom)
{
    return !dossier().isEmpty() && image(w).save(chemin(nom), "PNG");
}

// Writes the whole screen (windows over one another) as <folder>/<nom>.png.
inline bool ecran(const QString& nom)
{
    laisserPeindre();
    QScreen* s = QApplication::primaryScreen();
    return !dossier().isEmpty() && s && s->grabWindow(0).save(chemin(nom), "PNG");
}

} // namespace capture
