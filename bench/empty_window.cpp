// SPDX-License-Identifier: MIT
// The yardstick for the program's start-up: an empty Qt window of the same kind as the PAD
// bar (frameless, topmost, unmanaged, 800 x 17 px), nothing else. With QUILLET_BENCH_LOG
// it writes "frame <microseconds since the epoch> <RSS in KB>" once its first frame is
// drawn, as the program's benchmark probe does.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <ctime>

namespace {
class FirstFrame : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint) {
            m_done = true;
            QTimer::singleShot(0, this, [] { report(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void report()
    {
        QFile log(qEnvironmentVariable("QUILLET_BENCH_LOG"));
        if (log.fileName().isEmpty() || !log.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        long long rss = -1;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS:"))
                    rss = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            }
        }
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        const long long us = (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
        log.write("frame " + QByteArray::number(us) + ' ' + QByteArray::number(rss) + '\n');
    }

    bool m_done = false;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::BypassWindowManagerHint);
    window.resize(800, 17);
    window.move(240, 990);
    FirstFrame frame;
    window.installEventFilter(&frame);
    window.show();
    return QApplication::exec();
}
