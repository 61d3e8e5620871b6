// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The whole of a file a test needs; a missing one ends the test run with its path.
inline QByteArray readTestFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// A fixture of tests/data, found through QUILLET_TEST_DATA (ctest sets it) or, run by
// hand, where the test's target says (QUILLET_DEFAULT_TEST_DATA).
inline QByteArray readTestData(const QString &relative)
{
    const QString root =
        qEnvironmentVariable("QUILLET_TEST_DATA", QStringLiteral(QUILLET_DEFAULT_TEST_DATA));
    return readTestFile(root + QLatin1Char('/') + relative);
}

#ifdef QUILLET_PADCORPUS_DIR
// The path of NAME.xml in the collection of real PAD files that the build names; empty when
// this machine lacks it (the test then skips).
inline QString padCorpusFile(const QString &name)
{
    const QString path =
        QDir(QStringLiteral(QUILLET_PADCORPUS_DIR)).filePath(name + QStringLiteral(".xml"));
    return QFile::exists(path) ? path : QString();
}
#endif
