// SPDX-License-Identifier: MIT
#pragma once

#include "settings/saverunner.h"

#include <QObject>

#include <memory>
#include <thread>

// The save runner of the program: each job runs on a thread of its own, and its answer
// comes back through the event loop of the thread that started it.
class QtSaveRunner : public SaveRunner
{
public:
    QtSaveRunner();
    // Waits for a job that still runs.
    ~QtSaveRunner() override;

    void start(std::function<bool()> job, std::function<void(bool)> done) override;
    void wait() override;

private:
    // Receives the answers; replaced by wait(), so that an answer already on its way is
    // dropped with it.
    std::unique_ptr<QObject> m_context;
    std::thread m_thread;
};
