// SPDX-License-Identifier: MIT
#include "settings/qtsaverunner.h"

#include <QMetaObject>

#include <pthread.h>

QtSaveRunner::QtSaveRunner() : m_context(std::make_unique<QObject>()) {}

QtSaveRunner::~QtSaveRunner()
{
    if (m_thread.joinable())
        m_thread.join();
}

void QtSaveRunner::start(std::function<bool()> job, std::function<void(bool)> done)
{
    wait();
    QObject *context = m_context.get();
    m_thread = std::thread([context, job = std::move(job), done = std::move(done)]() mutable {
        pthread_setname_np(pthread_self(), "settings save");
        const bool saved = job();
        // The context lives on the starting thread and is only replaced after this thread
        // has been joined, so it cannot go while the answer is posted.
        QMetaObject::invokeMethod(
            context, [done = std::move(done), saved] { done(saved); }, Qt::QueuedConnection);
    });
}

void QtSaveRunner::wait()
{
    if (!m_thread.joinable())
        return;
    m_thread.join();
    // An answer posted to the old context is dropped with it.
    m_context = std::make_unique<QObject>();
}
