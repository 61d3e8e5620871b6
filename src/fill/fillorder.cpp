// SPDX-License-Identifier: MIT
#include "fill/fillorder.h"

#include "pad/padfields.h"

namespace {

const QByteArray SkipWord = QByteArrayLiteral("skip");

} // namespace

// Splits on every comma, so n commas give n+1 entries: "Title,,skip" gives Title's index, one
// empty entry put in ignored, then Skip, and a trailing comma likewise adds one empty ignored
// entry.
QList<int> FillOrder::parseSteps(QByteArrayView line, QStringList *ignored)
{
    QList<int> steps;
    // A blank line gives no steps and reports nothing in ignored, where the split below would
    // report one empty entry.
    if (line.trimmed().isEmpty())
        return steps;
    qsizetype from = 0;
    while (from <= line.size()) {
        // With no comma left, the entry runs to the end and from becomes size + 1, which ends the
        // loop.
        qsizetype comma = line.indexOf(',', from);
        if (comma < 0)
            comma = line.size();
        const QByteArrayView entry = line.sliced(from, comma - from).trimmed();
        from = comma + 1;
        if (entry.compare(SkipWord, Qt::CaseInsensitive) == 0) {
            steps.append(Skip);
            continue;
        }
        int found = -1;
        // The first caption that matches wins, scanning the table from index 0.
        for (int i = 0; i < GrabCount && found < 0; ++i) {
            if (entry.compare(QByteArrayView(GrabTable[size_t(i)].caption), Qt::CaseInsensitive) ==
                0)
                found = i;
        }
        if (found >= 0)
            steps.append(found);
        else if (ignored)
            ignored->append(QString::fromUtf8(entry));
    }
    return steps;
}

QByteArray FillOrder::stepsText(const QList<int> &steps)
{
    QByteArray text;
    for (const int step : steps) {
        if (!text.isEmpty())
            text += ',';
        text += stepName(step).toUtf8();
    }
    return text;
}

// Any index outside the table, Skip included, reads as "skip", so stepsText writes such a step as
// a skip.
QString FillOrder::stepName(int step)
{
    if (step >= 0 && step < GrabCount)
        return QString::fromLatin1(GrabTable[size_t(step)].caption);
    return QString::fromLatin1(SkipWord);
}

bool FillOrder::isStorableName(const QString &name)
{
    if (name.isEmpty() || name != name.trimmed())
        return false;
    if (name.front() == u'[' || name.front() == u';')
        return false;
    for (const QChar c : name) {
        if (c == u'=' || c == u'\n' || c == u'\r')
            return false;
    }
    return true;
}
