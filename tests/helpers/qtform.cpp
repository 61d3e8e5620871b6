// SPDX-License-Identifier: MIT
// A Qt form for the end-to-end tests: a window of line edits that reports its state.
//
//     qtform STATE_FILE [FIELDS [--clipboard]]
//
// Shows FIELDS line edits (default 12) in a window titled "Qt form". Whenever a text or
// the keyboard focus changes, STATE_FILE is replaced by the state, one line each:
// "focus=N" (the focused line edit from 0, -1 for none), then "N=TEXT" per line edit, with
// backslashes and line breaks written as \\ and \n. With --clipboard, a last line
// "clipboard=TEXT" says what the form would paste, written again when that changes: on
// Wayland a copy reaches the program that made it only through the compositor, later.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace {

QString escaped(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return 2;
    const QString stateFile = args.at(1);
    const int count = args.size() > 2 ? args.at(2).toInt() : 12;
    const bool withClipboard = args.size() > 3 && args.at(3) == QStringLiteral("--clipboard");

    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt form"));
    auto *layout = new QVBoxLayout(&window);
    std::vector<QLineEdit *> edits;
    for (int i = 0; i < count; ++i) {
        auto *edit = new QLineEdit(&window);
        edit->setMinimumWidth(400);
        layout->addWidget(edit);
        edits.push_back(edit);
    }
    const auto report = [&] {
        int focus = -1;
        QString state;
        for (int i = 0; i < count; ++i) {
            if (edits[size_t(i)]->hasFocus())
                focus = i;
            state += QString::number(i) + u'=' + escaped(edits[size_t(i)]->text()) + u'\n';
        }
        if (withClipboard)
            state +=
                QStringLiteral("clipboard=") + escaped(QApplication::clipboard()->text()) + u'\n';
        QSaveFile file(stateFile);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write((QStringLiteral("focus=") + QString::number(focus) + u'\n' + state).toUtf8());
        file.commit();
    };
    for (QLineEdit *edit : edits)
        QObject::connect(edit, &QLineEdit::textChanged, &window, report);
    QObject::connect(&app, &QApplication::focusChanged, &window, report);
    if (withClipboard)
        QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, &window, report);
    window.move(100, 100);
    window.show();
    report();
    return QApplication::exec();
}
