#include "platform/SystemColours.h"

namespace syscolours {

namespace {
// The classic scheme, indexed as the system colour numbers (0 scroll bar to
// 30 menu bar). Values are RGB.
constexpr QRgb kClassic[] = {
    qRgb(212, 208, 200), // 0 scroll bar
    qRgb(58, 110, 165),  // 1 desktop
    qRgb(10, 36, 106),   // 2 active caption
    qRgb(128, 128, 128), // 3 inactive caption
    qRgb(212, 208, 200), // 4 menu
    qRgb(255, 255, 255), // 5 window
    qRgb(0, 0, 0),       // 6 window frame
    qRgb(0, 0, 0),       // 7 menu text
    qRgb(0, 0, 0),       // 8 window text
    qRgb(255, 255, 255), // 9 caption text
    qRgb(212, 208, 200), // 10 active border
    qRgb(212, 208, 200), // 11 inactive border
    qRgb(128, 128, 128), // 12 application workspace
    qRgb(10, 36, 106),   // 13 highlight
    qRgb(255, 255, 255), // 14 highlight text
    qRgb(212, 208, 200), // 15 button face
    qRgb(128, 128, 128), // 16 button shadow
    qRgb(128, 128, 128), // 17 grey text
    qRgb(0, 0, 0),       // 18 button text
    qRgb(212, 208, 200), // 19 inactive caption text
    qRgb(255, 255, 255), // 20 button highlight
    qRgb(64, 64, 64),    // 21 3D dark shadow
    qRgb(212, 208, 200), // 22 3D light
    qRgb(0, 0, 0),       // 23 tooltip text
    qRgb(255, 255, 225), // 24 tooltip background
    qRgb(181, 181, 181), // 25 (unused)
    qRgb(0, 0, 128),     // 26 hot-tracked item
    qRgb(166, 202, 240), // 27 active caption gradient
    qRgb(192, 192, 192), // 28 inactive caption gradient
    qRgb(10, 36, 106),   // 29 menu highlight
    qRgb(212, 208, 200), // 30 menu bar
};
} // namespace

bool resolve(int32_t value, QColor* out)
{
    const uint32_t v = uint32_t(value);
    if ((v & 0xFF000000u) != 0x80000000u)
        return false;
    const uint32_t index = v & 0x00FFFFFFu;
    *out = index < std::size(kClassic) ? QColor(kClassic[index]) : QColor(Qt::black);
    return true;
}

} // namespace syscolours
