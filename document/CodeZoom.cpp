#include "document/CodeZoom.h"

#include "services/ModFormat.h"

#include <cmath>
#include <exception>

namespace {
// The number at the start of the code; false when it cannot be read (beyond
// a double).
bool leadingNumber(const QString& code, double* out)
{
    try {
        *out = ModFormat::Val(code);
        return std::isfinite(*out);
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

int fc_Pourcentage_code_zoom(const QString& p_Code)
{
    double v = 0;
    if (!leadingNumber(p_Code, &v))
        return kZoomCodeMax;
    v = std::nearbyint(v);
    if (v < 0)
        return 0;
    return v > kZoomCodeMax ? kZoomCodeMax : int(v);
}

bool fc_Code_zoom_valide(const QString& p_Code)
{
    if (p_Code == QLatin1String("P") || p_Code == QLatin1String("L"))
        return true;
    double v = 0;
    return leadingNumber(p_Code, &v) && std::abs(v) <= kZoomCodeMax;
}
