#pragma once
// Places a window at the centre of the free area of the screen it is on.

#include <QScreen>
#include <QWidget>

inline void fc_Centrer_sur_ecran(QWidget& w)
{
    if (const QScreen* s = w.screen())
        w.move(s->availableGeometry().center() - w.rect().center());
}
