#pragma once
// Zoom codes of a document ("P", "L" or a percentage as text).

#include <QString>

// The highest percentage a frame control takes.
constexpr int kZoomCodeMax = 32767;

// The percentage a code other than "P" and "L" asks for: the number its text
// begins with, read as the language reads a number (blanks anywhere ignored,
// so "1 5 0" is 150), rounded halves to even, bounded to 0..kZoomCodeMax; a
// text that does not begin with a number gives 0.
int fc_Pourcentage_code_zoom(const QString& p_Code);
// True for a code that a document may hold: "P", "L", or a text whose
// number is not above kZoomCodeMax (a text without a number included).
bool fc_Code_zoom_valide(const QString& p_Code);
