// SPDX-License-Identifier: MIT
#include "platform/logging.h"

// Critical messages only by default: what these categories log is handled already.
Q_LOGGING_CATEGORY(lcSettings, "quillet.settings", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcClipboard, "quillet.clipboard", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcPad, "quillet.pad", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcPlatform, "quillet.platform", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcFill, "quillet.fill", QtCriticalMsg)
