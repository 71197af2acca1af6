/*
 * Registers the two barcode fonts embedded as Qt resources with the application's font database
 * once, keeping each font's id across calls.
 */
#include "platform/barcode/BarcodeFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

// Pulls the fonts' resource object out of the static library.
static void initBarcodeFontResources()
{
    Q_INIT_RESOURCE(BarcodeFonts);
}

namespace barcode {

bool registerBarcodeFonts()
{
    // QFontDatabase needs a running QGuiApplication, so without one nothing is loaded and the call
    // reports failure.
    if (!QGuiApplication::instance())
        return false;
    // Each id stays -1 until its font loads, so a font that failed is tried again on the next
    // call, and the resources are only initialised while one is still missing.
    static int s_Code128 = -1;
    static int s_DataMatrix = -1;
    if (s_Code128 < 0 || s_DataMatrix < 0)
        initBarcodeFontResources();
    if (s_Code128 < 0)
        s_Code128 = QFontDatabase::addApplicationFont(QStringLiteral(":/barcode/fonts/BrivalinCode128.ttf"));
    if (s_DataMatrix < 0)
        s_DataMatrix = QFontDatabase::addApplicationFont(QStringLiteral(":/barcode/fonts/BrivalinDataMatrix.ttf"));
    return s_Code128 >= 0 && s_DataMatrix >= 0;
}

} // namespace barcode
