// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QPixmap>

// Quillet's own pictures. Each needs a QGuiApplication.

// The star icon (32 x 32): the clipboard text bar's window icon and the cursor of a
// pressed grab button.
QIcon starIcon();
QPixmap starPixmap();

// The clipboard text bar's button pictures (11 x 11, blue on transparent).
QPixmap leftHomePixmap();  // a bar, then a left-pointing triangle
QPixmap leftPixmap();      // a left-pointing triangle
QPixmap rightPixmap();     // a right-pointing triangle
QPixmap rightHomePixmap(); // a right-pointing triangle, then a bar
