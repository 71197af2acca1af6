#pragma once
// The program's logo, drawn rather than stored: a sheet of paper with a
// folded corner, a blue band and a large "B", with lines of text under it.
// The welcome screen and the About box show it; it is also the windows' icon.

#include <QPixmap>

// The logo in a square of that many pixels (device-independent).
QPixmap fa_App_Logo(int p_Taille);
