#pragma once
// The barcode fonts shipped with the program (resources built from
// platform/barcode/fonts, made by scripts/make-barcode-fonts).

#include <QString>

namespace barcode {

// Family names of the two fonts.
inline constexpr const char* PoliceCode128 = "Brivalin Code 128";
inline constexpr const char* PoliceDataMatrix = "Brivalin DataMatrix";

// Registers both fonts with the application's font database; true when both
// are available. Safe to call more than once; needs a QGuiApplication.
bool registerBarcodeFonts();

} // namespace barcode
