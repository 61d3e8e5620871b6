// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// Where the settled save is written: off the user-interface thread, so that a slow disk
// (a home folder on NFS or a USB stick, where each fsync can take seconds) never holds the
// bars up. The program's runs a thread of its own per save (QtSaveRunner); tests run the
// job when they choose.
class SaveRunner
{
public:
    virtual ~SaveRunner() = default;

    // Runs job off the calling thread and then calls done with its answer on the calling
    // thread's event loop. The caller starts no second job before done or wait().
    virtual void start(std::function<bool()> job, std::function<void(bool)> done) = 0;
    // Waits until the job that was started last has ended; its done is then never called.
    virtual void wait() = 0;
};
