#include "platform/twips.h"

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
    return static_cast<int>(std::lround(twips / perPixel()));
}

double fromPixels(double pixels)
{
    return pixels * perPixel();
}

} // namespace Twips
