// SPDX-License-Identifier: MIT
// The KDE keyboard in a Plasma Wayland session: how long the portal's session takes to
// start, how long a key takes from sendKeystrokes() to the text in a Wayland Qt form, and
// how long a global key's grab holds the caller (a call to kglobalaccel). Medians of 20.
// Run in a session of its own:
//     tests/platform/on_kwin.sh build/dev/bench/bench_kdekeyboard build/dev/tests/helpers/qtform
#include "platform/kde/kdekeyboard.h"
#include "platform/kde/portalsession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString field0(const QString &stateFile)
{
    QFile file(stateFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("0="))
            return QString::fromUtf8(line.mid(2));
    }
    return {};
}

// Runs the event loop until done() or the deadline; false on the deadline.
template <typename Done> bool waitFor(Done done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_kdekeyboard QTFORM\n");
        return 2;
    }
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state"));
    QProcess form;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    form.setProcessEnvironment(env);
    form.start(QString::fromLocal8Bit(argv[1]), {state, QStringLiteral("1")});

    KdeKeyboard keyboard(QDBusConnection::sessionBus());
    if (!waitFor([&] { return keyboard.focusedWindow().className == QStringLiteral("qtform"); })) {
        std::fprintf(stderr, "the form never had the focus\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    keyboard.prepare();
    auto *session = keyboard.findChild<PortalSession *>();
    if (!waitFor([&] { return session->state() == PortalSession::State::Started; })) {
        std::fprintf(stderr, "no session\n");
        return 1;
    }
    const double sessionMs = double(clock.nsecsElapsed()) / 1e6;
    // Until the form takes keys (the first after it got the focus may go astray).
    while (field0(state).isEmpty()) {
        keyboard.sendKeystrokes({Qt::Key_Q});
        (void)waitFor([&] { return !field0(state).isEmpty(); }, 1000);
    }

    std::vector<double> typing;
    for (int i = 0; i < 20; ++i) {
        const qsizetype before = field0(state).size();
        clock.restart();
        keyboard.sendKeystrokes({Qt::Key_A});
        if (!waitFor([&] { return field0(state).size() > before; })) {
            std::fprintf(stderr, "a key went astray\n");
            return 1;
        }
        typing.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::vector<double> grabs;
    for (int i = 0; i < 20; ++i) {
        clock.restart();
        const KeyGrab grab = keyboard.grabKey(Qt::CTRL | Qt::ALT | Qt::Key_N);
        grabs.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (grab != KeyGrab::Grabbed) {
            std::fprintf(stderr, "no grab\n");
            return 1;
        }
        keyboard.ungrabKeys();
        // The next grab after the service has handled the release.
        QCoreApplication::processEvents();
    }
    std::printf("session start (prepare to started): %.1f ms\n", sessionMs);
    std::printf(
        "sendKeystrokes to the text in the form, median of 20: %.1f ms (min %.1f, max %.1f)\n",
        median(typing), *std::min_element(typing.begin(), typing.end()),
        *std::max_element(typing.begin(), typing.end()));
    std::printf("grabKey, median of 20: %.2f ms (max %.2f)\n", median(grabs),
                *std::max_element(grabs.begin(), grabs.end()));
    form.kill();
    form.waitForFinished(5000);
    return 0;
}
