// SPDX-License-Identifier: MIT
#pragma once

// Every place and size in Quillet is in twips, 1/1440 inch. This is the one place where
// twips meet pixels: 15 twips to a logical pixel at 96 dots per inch.
namespace Twips {
constexpr double PerInch = 1440.0;

// The screen's logical DPI; 96 until set.
double logicalDpi();
void setLogicalDpi(double dpi);

double perPixel();          // 15 at 96 DPI
int toPixels(double twips); // rounded to the nearest pixel
double fromPixels(double pixels);
} // namespace Twips
