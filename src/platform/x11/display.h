// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// True when an X display can be opened: name, or $DISPLAY when name is empty. Asked
// before Qt starts, which aborts the process when it cannot open its display.
bool canOpenDisplay(const QString &name);
