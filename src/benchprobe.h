// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

class QuilletApp;

// Timing records for the benchmarks, built into benchmark builds only and silent unless
// QUILLET_BENCH_LOG names a file. Each line is "<what> <microseconds since the epoch>
// <value...>":
//   frame T RSS_KB         the PAD bar's first frame has been drawn
//   shown T CHANGE CHARS   the clipboard text bar took a read
//   lag T LATE CPU         with QUILLET_LAG_PROBE set: a 10 ms timer on the user-interface
//                          thread came LATE microseconds late, and the thread ran CPU
//                          microseconds since the last tick (written when LATE is 1 ms or
//                          more, or CPU 2 ms or more). Lateness alone may be the machine's
//                          doing (other programs, the program's other threads); the CPU
//                          time is the thread's own work.
class BenchProbe : public QObject
{
public:
    explicit BenchProbe(QuilletApp &app);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write(const char *what, qint64 a, qint64 b = -1);
    void tick();

    QFile m_file;
    QTimer m_lagTimer;
    QElapsedTimer m_sinceTick;
    qint64 m_cpuAtTick = 0;
};
