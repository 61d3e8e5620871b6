// SPDX-License-Identifier: MIT
// The least any program pays for the clipboard text bar's two timers: an event loop with a
// 100 ms and a 50 ms timer that do nothing. cpu_idle.sh measures it beside quillet, so the
// bar's own share of its idle CPU can be told from the wake-ups themselves.
#include <QCoreApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTimer sampler;
    QTimer slide;
    sampler.start(100);
    slide.start(50);
    return app.exec();
}
