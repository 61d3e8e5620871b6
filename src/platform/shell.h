// SPDX-License-Identifier: MIT
#pragma once

#include "platform/desktop.h"

#include <QString>

// ShellExecuteA's answers: above 32 is success.
constexpr int ERROR_FILE_NOT_FOUND = 2;
constexpr int SE_ERR_NOASSOC = 31;
constexpr int SHELL_EXECUTE_SUCCESS = 42;
constexpr int SW_SHOWNORMAL = 1;

// The stand-in for ShellExecuteA: hands target, unchanged, as one argument to the
// desktop's opener (xdg-open, the first on PATH) without a shell, started in directory.
// Answers 2 when target names a local file or folder that does not exist, 31 when no
// opener could be started, and 42 on success. verb, parameters and showCommand are
// accepted for the record; the opener has one action.
int ShellExecuteA(const QString &verb, const QString &target, const QString &parameters,
                  const QString &directory, int showCommand);

// What a ShellExecuteA answer means to the program: 2 is a missing file, above 32 success,
// anything else a failure.
OpenResult openResultOf(int shellExecuteAnswer);
