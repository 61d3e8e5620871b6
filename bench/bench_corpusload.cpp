// SPDX-License-Identifier: MIT
// Loading each real PAD file of a folder (QUILLET_PADCORPUS_DIR, or the folder given as
// the first argument) into the PAD bar, as a choice in the drop-down list does: the file
// is read, becomes PadText, and the bar updates its name, tooltips and marks. Prints, per
// file, the median CPU time of the loading thread over many loads, in microseconds:
//     <file> <median us>
// It uses only what every version of the PAD bar has, so that compare_corpusload.sh can
// build it against an older tree as well and run both side by side.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "bars/frmlocalpads.h"
#include "pad/localpads.h"
#include "pad/padfields.h"
#include "support/fakeclipboard.h"
#include "support/fakedesktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int Loads = 301;

double threadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString source =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("QUILLET_PADCORPUS_DIR");
    const QStringList names =
        QDir(source).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        std::fprintf(stderr, "no PAD files in \"%s\"\n", qPrintable(source));
        return 1;
    }

    QTemporaryDir dir;
    FakeDesktop desktop(dir.path());
    FakeClipboard clipboard;
    PadFields pad;
    LocalPads localPads(desktop);
    QDir(dir.path()).mkdir(LocalPads::FolderName);
    for (const QString &name : names)
        QFile::copy(QDir(source).filePath(name), localPads.filePath(name));
    FrmLocalPADs bar(clipboard, pad, localPads);
    bar.LoadLocalPadList();

    for (int i = 0; i < int(names.size()); ++i) {
        std::vector<double> us;
        us.reserve(Loads);
        for (int k = 0; k < Loads; ++k) {
            const double start = threadCpuUs();
            bar.LoadPad(i);
            us.push_back(threadCpuUs() - start);
        }
        if (pad.PadText().isEmpty() || !desktop.messages.isEmpty()) {
            std::fprintf(stderr, "%s did not load\n", qPrintable(names[i]));
            return 1;
        }
        std::nth_element(us.begin(), us.begin() + Loads / 2, us.end());
        std::printf("%s %.1f\n", qPrintable(names[i]), us[Loads / 2]);
    }
    return 0;
}
