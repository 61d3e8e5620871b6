// SPDX-License-Identifier: MIT
#pragma once

#include "settings/savetimer.h"

#include <QTimer>

// The save timer on the event loop: a single-shot QTimer.
class QtSaveTimer : public SaveTimer
{
public:
    QtSaveTimer();

    void start(int milliseconds) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer m_timer;
};
