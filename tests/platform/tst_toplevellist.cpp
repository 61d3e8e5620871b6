// SPDX-License-Identifier: MIT
// Which toplevel has the focus, from the events of a compositor's toplevel list in the
// orders a compositor may send them.
#include "platform/wayland/toplevellist.h"

#include <QTest>

#include <set>

class TestToplevelList : public QObject
{
    Q_OBJECT

private slots:
    void focus_data();
    void focus();
    void ids();
};

void TestToplevelList::focus_data()
{
    // Each step: "new" (the toplevels are 0, 1 ... in that order), "app N NAME", "on N",
    // "off N" (its state with and without activated), "done N", "close N", "clear".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("focused"); // the toplevel that has the focus; -1 for none
    QTest::addColumn<QString>("appId");

    const auto row = [](const char *name, const char *steps, int focused, const char *appId) {
        QTest::newRow(name) << QString::fromLatin1(steps).split(QLatin1Char(',')) << focused
                            << QString::fromLatin1(appId);
    };
    row("none listed", "", -1, "");
    row("activated, not yet done", "new,app 0 gtk,on 0", -1, "");
    row("activated once done", "new,app 0 gtk,on 0,done 0", 0, "gtk");
    row("listed, not activated", "new,app 0 gtk,off 0,done 0", -1, "");
    row("the old one says so first", "new,new,app 1 qt,on 0,done 0,off 0,done 0,on 1,done 1", 1,
        "qt");
    row("the new one says so first", "new,new,app 1 qt,on 0,done 0,on 1,done 1,off 0,done 0", 1,
        "qt");
    row("both say activated: the newer has it", "new,new,app 1 qt,on 0,done 0,on 1,done 1", 1,
        "qt");
    row("the focused one loses it to none", "new,app 0 gtk,on 0,done 0,off 0,done 0", -1, "");
    row("the newer loses it, the older still says activated",
        "new,new,app 0 gtk,on 0,done 0,on 1,done 1,off 1,done 1", 0, "gtk");
    row("the focused one closes", "new,new,on 0,done 0,close 0", -1, "");
    row("another one closes", "new,new,app 0 gtk,on 0,done 0,close 1", 0, "gtk");
    row("the app id changes at done", "new,app 0 old,on 0,done 0,app 0 new", 0, "old");
    row("the app id changed", "new,app 0 old,on 0,done 0,app 0 new,done 0", 0, "new");
    row("events of a closed one", "new,close 0,on 0,done 0", -1, "");
    row("the list is gone", "new,app 0 gtk,on 0,done 0,clear", -1, "");
}

void TestToplevelList::focus()
{
    QFETCH(QStringList, steps);
    QFETCH(int, focused);
    QFETCH(QString, appId);
    ToplevelList list;
    std::vector<quint32> ids;
    for (const QString &step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString &verb = words.first();
        const quint32 id = words.size() > 1 ? ids.at(words.at(1).toUInt()) : 0;
        if (verb == QLatin1String("new"))
            ids.push_back(list.add());
        else if (verb == QLatin1String("app"))
            list.setAppId(id, words.at(2));
        else if (verb == QLatin1String("on") || verb == QLatin1String("off"))
            list.setActivated(id, verb == QLatin1String("on"));
        else if (verb == QLatin1String("done"))
            list.done(id);
        else if (verb == QLatin1String("close"))
            list.remove(id);
        else if (verb == QLatin1String("clear"))
            list.clear();
        else
            QVERIFY2(verb.isEmpty(), qPrintable(step));
    }
    const FocusedWindow window = list.focused();
    if (focused < 0) {
        QCOMPARE(window.kind, FocusedWindow::Kind::None);
        QCOMPARE(window.id, 0u);
        return;
    }
    QCOMPARE(window.kind, FocusedWindow::Kind::Other);
    QCOMPARE(window.id, ids.at(size_t(focused)));
    QCOMPARE(window.instanceName, appId);
    QCOMPARE(window.className, appId);
}

void TestToplevelList::ids()
{
    // Each toplevel its own, none 0, and none with the top bit, past the end of the range.
    ToplevelList list(0x7fffffffu - 2);
    std::set<quint32> seen;
    for (int i = 0; i < 5; ++i) {
        const quint32 id = list.add();
        QVERIFY(id != 0);
        QVERIFY(!(id & 0x80000000u));
        QVERIFY(seen.insert(id).second);
    }
}

QTEST_GUILESS_MAIN(TestToplevelList)
#include "tst_toplevellist.moc"
