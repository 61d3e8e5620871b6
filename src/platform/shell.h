#pragma once

#include <QString>

// The stand-in for ShellExecuteA: hands target, unchanged, as one argument to the
// desktop's opener (xdg-open, the first on PATH) without a shell, started in directory.
// Answers 2 when target names a local file or folder that does not exist, 31 when no
// opener could be started, and 42 on success. verb, parameters and showCommand are
// accepted for the record; the opener has one action.
int ShellExecuteA(const QString &verb, const QString &target, const QString &parameters,
                  const QString &directory, int showCommand);
