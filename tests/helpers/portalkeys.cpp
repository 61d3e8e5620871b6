// SPDX-License-Identifier: MIT
// Presses keys in a KDE Plasma Wayland session as a user's keyboard would, through a desktop
// portal session of its own: KWin takes them through its own input, so a global shortcut
// fires as for a real key. Each argument is one press ("Ctrl+Alt+N"). Prints "asked" once the
// presses are handed over, then stays until it is ended.
//
//     portalkeys KEY...
#include "platform/kde/kdekeyboard.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QKeySequence>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<QKeyCombination> keys;
    for (int i = 1; i < argc; ++i) {
        const QKeySequence sequence =
            QKeySequence::fromString(QString::fromLocal8Bit(argv[i]), QKeySequence::PortableText);
        if (sequence.isEmpty()) {
            std::fprintf(stderr, "portalkeys: not a key: %s\n", argv[i]);
            return 2;
        }
        keys << sequence[0];
    }
    KdeKeyboard keyboard(QDBusConnection::sessionBus());
    keyboard.sendKeystrokes(keys);
    std::printf("asked\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
