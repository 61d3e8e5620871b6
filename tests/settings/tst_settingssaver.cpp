// SPDX-License-Identifier: MIT
#include "settings/qtsaverunner.h"
#include "settings/saverunner.h"
#include "settings/savetimer.h"
#include "settings/settingssaver.h"

#include <QTest>
#include <QThread>

#include <optional>
#include <utility>

namespace {

// A save timer on a clock the test moves on by hand.
class FakeTimer : public SaveTimer
{
public:
    qint64 now = 0;
    std::optional<qint64> due;

    void start(int milliseconds) override { due = now + milliseconds; }
    void stop() override { due.reset(); }
    bool isActive() const override { return due.has_value(); }

    // Moves the clock to time, firing the timer on the way when it is due.
    void advanceTo(qint64 time)
    {
        while (due && *due <= time) {
            now = *due;
            due.reset();
            fire();
        }
        now = std::max(now, time);
    }
};

// A save runner that runs each job at once, or, while held, keeps it until it is
// released; it notes a job started while another was kept.
class FakeRunner : public SaveRunner
{
public:
    bool hold = false;
    bool overlapped = false;

    void start(std::function<bool()> job, std::function<void(bool)> done) override
    {
        overlapped = overlapped || m_job;
        m_job = std::move(job);
        m_done = std::move(done);
        if (!hold)
            release();
    }
    void wait() override
    {
        if (m_job)
            std::exchange(m_job, {})();
        m_done = {};
    }
    // Runs the kept job and hands its answer back.
    void release()
    {
        if (!m_job)
            return;
        const bool saved = std::exchange(m_job, {})();
        std::exchange(m_done, {})(saved);
    }

private:
    std::function<bool()> m_job;
    std::function<void(bool)> m_done;
};

} // namespace

// The rule that decides when the settings are written, on a fake clock. The state is one
// number; a write is noted as "time:number", a failed one with a "!".
class TestSettingsSaver : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void runnerWritesOffTheCallingThread();
};

void TestSettingsSaver::rule_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("writes");

    // A script is a list of "time:event": begin (the settings have been read), down / up
    // (a drag starts / ends), set=N (the state becomes N, as during a drag, unannounced),
    // change=N (the state becomes N and the saver hears of it: a tuck, a command), poke
    // (the saver hears of an event that changed nothing), fail / heal (writes fail from
    // now on / work again), close (the closing), exit (the program ends without closing),
    // slow (settled saves are kept running until release), release (the kept save is
    // written now and its end reported).
    QTest::newRow("nothing changes, nothing is written")
        << "0:begin 0:poke 100:down 200:up 900:poke 5000:poke"
        << "";
    QTest::newRow("a drag of many moves gives one save")
        << "0:begin 0:down 100:set=1 200:set=2 300:set=3 400:set=4 500:set=5 600:set=6 "
           "700:set=7 800:set=8 900:set=9 1000:up"
        << "2000:9";
    QTest::newRow("never during a drag, however long it rests")
        << "0:begin 0:down 100:set=5 9000:poke 20000:up"
        << "21000:5";
    QTest::newRow("a tuck gives one") << "0:begin 0:change=1"
                                      << "1000:1";
    QTest::newRow("tuck and untuck within the second: nothing to write")
        << "0:begin 0:change=1 400:change=0"
        << "";
    QTest::newRow("a change within the second starts the wait again")
        << "0:begin 0:change=1 600:change=2"
        << "1600:2";
    QTest::newRow("changes further apart are saved each") << "0:begin 0:change=1 3000:change=2"
                                                          << "1000:1 4000:2";
    QTest::newRow("two drags in a row, one save")
        << "0:begin 0:down 50:set=1 100:up 500:down 550:set=2 700:up"
        << "1700:2";
    QTest::newRow("a drag during the wait holds the save back")
        << "0:begin 0:change=1 500:down 800:set=2 900:up"
        << "1900:2";
    QTest::newRow("a click during the wait: the change is still saved")
        << "0:begin 0:change=1 500:down 600:up"
        << "1600:1";
    QTest::newRow("a drag back to the saved place: nothing")
        << "0:begin 0:down 100:set=3 200:set=0 300:up"
        << "";
    QTest::newRow("a failed save is not tried again by itself")
        << "0:begin 0:fail 0:change=1 5000:heal 8000:poke"
        << "1000:1! 9000:1";
    QTest::newRow("the closing writes, changed or not") << "0:begin 500:close"
                                                        << "500:0";
    QTest::newRow("the closing writes a pending change at once, and nothing after")
        << "0:begin 0:change=1 300:close 400:change=2 2000:exit"
        << "300:1";
    QTest::newRow("the closing writes after a failed save")
        << "0:begin 0:fail 0:change=1 1500:heal 2000:close"
        << "1000:1! 2000:1";
    QTest::newRow("nothing before the settings are read")
        << "0:change=1 100:down 200:set=2 300:up 5000:close 6000:exit"
        << "";
    QTest::newRow("at exit, a change not yet written is") << "0:begin 0:change=1 300:exit"
                                                          << "300:1";
    QTest::newRow("at exit during a drag: where the bar stands")
        << "0:begin 0:down 100:set=4 200:exit"
        << "200:4";
    // A slow disk: the settled save runs on while the state changes again.
    QTest::newRow("a change during a slow save is written after it, never beside it")
        << "0:begin 0:slow 0:change=1 1500:change=2 3000:release"
        << "3000:1 4000:2";
    QTest::newRow("a change back during a slow save: nothing more")
        << "0:begin 0:slow 0:change=1 1500:change=0 3000:release"
        << "3000:1 4000:0";
    QTest::newRow("the closing waits for a slow save, then writes its own")
        << "0:begin 0:slow 0:change=1 1500:change=2 1600:close 5000:release"
        << "1600:1 1600:2";
    QTest::newRow("at exit during a slow save: written again")
        << "0:begin 0:slow 0:change=1 1500:exit"
        << "1500:1 1500:1";
    QTest::newRow("at exit with everything written: nothing")
        << "0:begin 0:change=1 2000:exit 3000:change=2"
        << "1000:1";
}

void TestSettingsSaver::rule()
{
    QFETCH(QString, script);
    QFETCH(QString, writes);

    FakeTimer timer;
    FakeRunner runner;
    int state = 0;
    bool failing = false;
    QStringList written;
    SettingsSaver saver(
        timer, runner,
        [&state] {
            return SettingsSaver::Rows{{"Section", "key", QByteArray::number(state)}};
        },
        [&](const SettingsSaver::Rows &rows) {
            written << QStringLiteral("%1:%2%3")
                           .arg(timer.now)
                           .arg(QString::fromLatin1(rows.value(0).value))
                           .arg(failing ? QStringLiteral("!") : QString());
            return !failing;
        });

    qint64 last = 0;
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype colon = step.indexOf(QLatin1Char(':'));
        const qint64 time = step.left(colon).toLongLong();
        const QString event = step.mid(colon + 1);
        QVERIFY2(time >= last, qPrintable(step));
        timer.advanceTo(time);
        last = time;
        if (event == QLatin1String("begin"))
            saver.begin();
        else if (event == QLatin1String("down"))
            saver.setDragging(true);
        else if (event == QLatin1String("up"))
            saver.setDragging(false);
        else if (event.startsWith(QLatin1String("set=")))
            state = event.mid(4).toInt();
        else if (event.startsWith(QLatin1String("change="))) {
            state = event.mid(7).toInt();
            saver.stateChanged();
        } else if (event == QLatin1String("poke"))
            saver.stateChanged();
        else if (event == QLatin1String("fail"))
            failing = true;
        else if (event == QLatin1String("heal"))
            failing = false;
        else if (event == QLatin1String("close"))
            saver.saveAtClosing();
        else if (event == QLatin1String("exit"))
            saver.saveAtExit();
        else if (event == QLatin1String("slow"))
            runner.hold = true;
        else if (event == QLatin1String("release"))
            runner.release();
        else
            QFAIL(qPrintable(QStringLiteral("unknown event ") + step));
    }
    // Long after the last event, with a disk that keeps up again: whatever was to be
    // written has been, and the timer no longer runs, so an idle program is not woken up.
    runner.hold = false;
    runner.release();
    timer.advanceTo(last + 60000);
    QCOMPARE(written.join(QLatin1Char(' ')), writes);
    QVERIFY(!saver.isPending());
    QVERIFY(!runner.overlapped);
}

void TestSettingsSaver::runnerWritesOffTheCallingThread()
{
    QtSaveRunner runner;
    QThread *jobThread = nullptr;
    std::optional<bool> answer;
    QThread *answerThread = nullptr;
    runner.start(
        [&] {
            jobThread = QThread::currentThread();
            return true;
        },
        [&](bool saved) {
            answer = saved;
            answerThread = QThread::currentThread();
        });
    QTRY_VERIFY(answer.has_value());
    QVERIFY(*answer);
    QVERIFY(jobThread != QThread::currentThread());
    QCOMPARE(answerThread, QThread::currentThread());

    // After wait() the job has ended and its answer never comes.
    bool ran = false;
    bool answered = false;
    runner.start(
        [&] {
            QThread::msleep(50);
            ran = true;
            return false;
        },
        [&](bool) { answered = true; });
    runner.wait();
    QVERIFY(ran);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!answered);
}

QTEST_GUILESS_MAIN(TestSettingsSaver)
#include "tst_settingssaver.moc"
