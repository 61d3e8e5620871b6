// SPDX-License-Identifier: MIT
#include "benchprobe.h"

#include "app/quilletapp.h"
#include "bars/frmclipboardtext.h"
#include "bars/frmlocalpads.h"

#include <QEvent>

#include <ctime>

namespace {
// The lag timer's period. tick() subtracts it from the measured interval to get the lateness.
constexpr int LagInterval = 10; // ms

qint64 epochMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    // Seconds times a million plus nanoseconds cut to whole microseconds: 2 s and 1 500 999 ns
    // give 2 001 500.
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

qint64 threadCpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

qint64 rssKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
} // namespace

BenchProbe::BenchProbe(QuilletApp &app)
{
    const QString path = qEnvironmentVariable("QUILLET_BENCH_LOG");
    if (path.isEmpty())
        return;
    m_file.setFileName(path);
    // Unbuffered, so each record reaches the file as it is written. If the file cannot be opened,
    // nothing is hooked and nothing is ever written.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    // Both windows are dereferenced here, so the probe must be made after start() has built the
    // bars.
    app.padWindow()->installEventFilter(this);
    connect(app.clipboardWindow(), &FrmClipboardText::sampled, this,
            [this, bar = app.clipboardWindow()](quint64 change) {
                write("shown", qint64(change), bar->view().text().size());
            });
    if (qEnvironmentVariableIsSet("QUILLET_LAG_PROBE")) {
        m_lagTimer.setTimerType(Qt::PreciseTimer);
        m_lagTimer.setInterval(LagInterval);
        connect(&m_lagTimer, &QTimer::timeout, this, &BenchProbe::tick);
        m_sinceTick.start();
        m_cpuAtTick = threadCpuMicroseconds();
        m_lagTimer.start();
    }
}

bool BenchProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        // Only the first frame counts: the bar's events need not pass here any more.
        watched->removeEventFilter(this);
        // Written once the paint is done and the frame has gone to the screen.
        QTimer::singleShot(0, this, [this] { write("frame", rssKilobytes()); });
    }
    return QObject::eventFilter(watched, event);
}

void BenchProbe::tick()
{
    // Elapsed microseconds minus the 10 000 µs period: 11 400 µs elapsed gives 1 400, which passes
    // the 1 000 threshold. busy is the thread's CPU time since the last tick.
    const qint64 late = m_sinceTick.nsecsElapsed() / 1000 - qint64(LagInterval) * 1000;
    const qint64 cpu = threadCpuMicroseconds();
    const qint64 busy = cpu - m_cpuAtTick;
    // The baselines reset before any write, so time spent writing a record counts toward the next
    // tick.
    m_sinceTick.restart();
    m_cpuAtTick = cpu;
    if (late >= 1000 || busy >= 2000)
        write("lag", late, busy);
}

void BenchProbe::write(const char *what, qint64 a, qint64 b)
{
    QByteArray line = QByteArray(what) + ' ' + QByteArray::number(epochMicroseconds()) + ' ' +
                      QByteArray::number(a);
    // A negative b marks an absent second value, so frame lines carry a single number after the
    // time.
    if (b >= 0)
        line += ' ' + QByteArray::number(b);
    line += '\n';
    m_file.write(line);
}
