// SPDX-License-Identifier: MIT
// A Ctrl+V through the Wayland virtual keyboard (WlrKeyboard), to the text in the focused
// field of a Wayland form that reports its state with a time stamp (tests/e2e/gtkform.py
// under GDK_BACKEND=wayland), RUNS times; prints each span and their median. For
// wlrkeyboard_bench.sh, which starts the compositor and the form and gives it the focus.
//
//     wlrpaste STATE_FILE [RUNS] [IDLE_SECONDS]
//
// Each run puts a new text on the clipboard with wl-copy and selects the field's text with
// Ctrl+A (neither timed), then takes the time and sends Ctrl+V. A span runs from just before
// sendKeystrokes() to the form's own time stamp of the change (time.time(): the same clock).
// Then it idles IDLE_SECONDS (default 10) in the event loop with the keyboard still there,
// and prints how often the thread woke up meanwhile (voluntary context switches, from /proc):
// the timer that ends the wait is one; the keyboard should add none.
#include "platform/wayland/wlrkeyboard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double wallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct FormState
{
    double time = 0;
    int focus = -1;
    QHash<int, QString> texts;
};

FormState readState(const QString &path)
{
    FormState state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return state;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "time")
            state.time = value.toDouble();
        else if (key == "focus")
            state.focus = value.toInt();
        else
            state.texts.insert(key.toInt(), QString::fromUtf8(value));
    }
    return state;
}

// Runs the event loop until done() or ten seconds pass; the keyboard's events come through
// it.
template <typename Done> bool waitFor(Done done)
{
    const QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// The voluntary context switches of the calling process's main thread so far.
long wakeups()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return -1;
}

// Runs the event loop for ms milliseconds.
void settle(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: wlrpaste STATE_FILE [RUNS] [IDLE_SECONDS]\n");
        return 2;
    }
    const QString statePath = args.at(1);
    const int runs = args.size() > 2 ? args.at(2).toInt() : 20;
    const int idleSeconds = args.size() > 3 ? args.at(3).toInt() : 10;
    const auto keyboard = WlrKeyboard::create();
    if (!keyboard) {
        std::fprintf(stderr, "the compositor offers no virtual keyboard\n");
        return 1;
    }
    if (!waitFor([&] { return readState(statePath).focus >= 0; })) {
        std::fprintf(stderr, "no field of the form has the focus\n");
        return 1;
    }
    const int field = readState(statePath).focus;
    std::vector<double> spans;
    for (int run = 0; run < runs; ++run) {
        const QString text = QStringLiteral("Pasted text %1").arg(run);
        QProcess copy;
        copy.start(QStringLiteral("wl-copy"), {text});
        if (!copy.waitForFinished(10000) || copy.exitCode() != 0) {
            std::fprintf(stderr, "wl-copy failed\n");
            return 1;
        }
        keyboard->sendKeystrokes({Qt::CTRL | Qt::Key_A});
        // Neither the new clipboard nor Ctrl+A changes the field: the form is given a moment
        // to take both in, outside the span.
        settle(100);
        const double start = wallSeconds();
        keyboard->sendKeystrokes({Qt::CTRL | Qt::Key_V});
        FormState state;
        if (!waitFor([&] {
                state = readState(statePath);
                return state.texts.value(field) == text;
            })) {
            std::fprintf(stderr, "run %d: the text did not arrive\n", run);
            return 1;
        }
        spans.push_back((state.time - start) * 1000);
        std::printf("run %2d: %.2f ms\n", run, spans.back());
    }
    std::sort(spans.begin(), spans.end());
    const double median = spans.size() % 2
                              ? spans[spans.size() / 2]
                              : (spans[spans.size() / 2 - 1] + spans[spans.size() / 2]) / 2;
    std::printf("Ctrl+V through the virtual keyboard to the text in the field: median %.2f ms "
                "of %d (min %.2f, max %.2f)\n",
                median, runs, spans.front(), spans.back());
    std::fflush(stdout);
    const long before = wakeups();
    QTimer::singleShot(idleSeconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    std::printf("Idle with the keyboard: %ld wake-ups of the thread in %d s (the timer that ends "
                "the wait is one)\n",
                wakeups() - before, idleSeconds);
    return 0;
}
