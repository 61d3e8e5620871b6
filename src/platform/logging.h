// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

// One logging category per area, for the failures that the program handles without a word
// to the user (a save that failed, a lock that could not be taken). Silent by default;
// QT_LOGGING_RULES="quillet.*=true" shows them.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcClipboard)
Q_DECLARE_LOGGING_CATEGORY(lcPad)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcFill)
