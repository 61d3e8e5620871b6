// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>

// Text from Windows: bytes in the Windows-1252 code page as Unicode. Every byte gives one
// character, so nothing is ever lost or replaced; the five bytes that Windows-1252 leaves
// undefined keep their Latin-1 (C1 control) code points.
QString fromWindows1252(QByteArrayView bytes);
