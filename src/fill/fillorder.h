// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A fill order: the grab buttons one site's form wants, in the form's order, with "skip"
// steps (Tab only) for the fields that no PAD field fills. It is kept as one line of
// Quillet.ini, the buttons spelt by their captions: "Title,Ver,Auth,skip,@,Site,45".
struct FillOrder
{
    // A step that only moves the form on to its next field.
    static constexpr int Skip = -1;

    QString name;
    QList<int> steps; // grab button indexes, or Skip

    bool operator==(const FillOrder &) const = default;

    // The steps of a stored line. Captions match without regard to case, blanks around
    // them are ignored, and "skip" (any case) is a skip step. An entry that names no button
    // (a typo, an empty entry) is left out, and said in ignored; the other steps keep their
    // order. A button may come more than once: a form may ask for the same field twice.
    static QList<int> parseSteps(QByteArrayView line, QStringList *ignored = nullptr);
    // The stored line of steps, the inverse of parseSteps.
    static QByteArray stepsText(const QList<int> &steps);
    // What one step is called: the button's caption, or "skip".
    static QString stepName(int step);
    // Whether name can be the key of a line in Quillet.ini and read back as itself: not
    // empty, no line break, no '=', no blank at either end, and not starting with '[' or
    // ';'.
    static bool isStorableName(const QString &name);
};
