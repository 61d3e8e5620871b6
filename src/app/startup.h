// SPDX-License-Identifier: MIT
#pragma once

#include "platform/filelocations.h"

#include <optional>

// What happens before the QApplication exists.

// Does what the command line asks when that is not starting the bars (help, version,
// autostart, a wrong option), and checks that the bars can come up on a display. Returns
// the exit code when the program is to end here, with its output printed; nullopt when
// the bars are to start.
std::optional<int> runCommandLine(int argc, char **argv);

// Decides where Quillet.ini and "Local PADs" live and makes the user's folders. nullopt,
// with a line on the standard error, when there is no folder to use at all.
std::optional<FileLocations> prepareFileLocations();
