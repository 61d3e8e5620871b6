// SPDX-License-Identifier: MIT
#include "platform/twips.h"

#include <algorithm>
#include <cmath>

namespace {
double g_dpi = 96.0;
}

namespace Twips {

double logicalDpi()
{
    return g_dpi;
}

void setLogicalDpi(double dpi)
{
    if (dpi > 0)
        g_dpi = dpi;
}

double perPixel()
{
    return PerInch / g_dpi;
}

int toPixels(double twips)
{
    // X11 keeps window places in 16 bits; a stored place far outside would wrap around.
    constexpr double Limit = 32000.0;
    const double px = twips / perPixel();
    if (!std::isfinite(px))
        return 0;
    return static_cast<int>(std::lround(std::clamp(px, -Limit, Limit)));
}

double fromPixels(double pixels)
{
    return pixels * perPixel();
}

} // namespace Twips
