// Running a program without a shell, waiting with events running, pausing.

#include "services/ModComOutils1.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>

// The box comes at once, not after the minute the command was to wait:
// the limit only tells the two apart, on however busy a machine.
TEST(RunCommand, ProgramThatCannotStartShowsTheBoxWithoutDelay)
{
    const struct { const char* command; const char* title; } cases[] = {
        {"/nulle/part/programme arg", "Fonction : fc_Executer_commande (/nulle/part/programme arg)"},
        {"", "Fonction : fc_Executer_commande ()"},
    };
    for (const auto& c : cases) {
        testsupport::MsgBoxRecorder boxes;
        QElapsedTimer t;
        t.start();
        fc_Executer_commande(QString::fromUtf8(c.command), 1, true, 60.0f);
        EXPECT_LT(t.elapsed(), 30000) << c.command;
        ASSERT_EQ(boxes.boxes.size(), 1) << c.command;
        EXPECT_EQ(boxes.boxes[0].title, QString::fromUtf8(c.title));
    }
}

TEST(RunCommand, WaitsForTheProgramWhileEventsRun)
{
    QTemporaryDir tmp(testsupport::tempRoot() + "/run-XXXXXX");
    bool timerRan = false;
    QTimer::singleShot(50, [&] { timerRan = true; });
    testsupport::MsgBoxRecorder boxes;
    fc_Executer_commande("sleep 0.4", 1, true, 0.0f);
    EXPECT_TRUE(timerRan);
    fc_Executer_commande("cat", 1, true, 0.0f);   // a program reading its input is not left waiting

    // Quoted words stay one argument; shell characters are plain text.
    fc_Executer_commande("touch \"" + tmp.path() + "/avec blanc\" " + tmp.path() + "/a;touch", 1, true, 0.3f);
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/avec blanc"));
    EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/a;touch"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST(RunCommand, WithoutWaitReturnsWhileTheProgramRuns)
{
    testsupport::MsgBoxRecorder boxes;
    // A duration of this test's own, to find its program among the others.
    const QByteArray duree = "60." + QByteArray::number(QCoreApplication::applicationPid());
    QElapsedTimer t;
    t.start();
    fc_Executer_commande("sleep " + QString::fromLatin1(duree), 1, false, 0.1f);
    EXPECT_GE(t.elapsed(), 100);   // the pause after the start is kept
    EXPECT_TRUE(boxes.boxes.isEmpty());
    // The program still runs once the command has returned.
    const QByteArray argument = QByteArray(1, '\0') + duree + QByteArray(1, '\0');
    qint64 pid = 0;
    for (const QString& n : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/") + n + QStringLiteral("/cmdline"));
        if (n.toLongLong() > 0 && f.open(QIODevice::ReadOnly) && f.readAll().endsWith(argument))
            pid = n.toLongLong();
    }
    EXPECT_GT(pid, 0) << "sleep " << duree.constData() << " is no longer running";
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
}

// No pause below a whole millisecond, and none for 0 or a negative time:
// thousands of them take no time at all, where a millisecond each would take
// twenty seconds.
TEST(Pause, WholeMillisecondsOnly)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 20000; ++i) {
        fc_Attendre(0);
        fc_Attendre(0.0009f);
    }
    for (int i = 0; i < 5; ++i)
        fc_Attendre(-3);
    EXPECT_LT(t.elapsed(), 10000);
    t.restart();
    fc_Attendre(0.2f);
    EXPECT_GE(t.elapsed(), 200);
}
