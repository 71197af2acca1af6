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

// The box comes at once, not after the hour the command was to wait: were
// the call to wait, the test would not end (the runner's time-out stops it).
TEST(RunCommand, ProgramThatCannotStartShowsTheBoxWithoutDelay)
{
    const struct { const char* command; const char* title; } cases[] = {
        {"/nulle/part/programme arg", "Fonction : fc_Executer_commande (/nulle/part/programme arg)"},
        {"", "Fonction : fc_Executer_commande ()"},
    };
    for (const auto& c : cases) {
        testsupport::MsgBoxRecorder boxes;
        fc_Executer_commande(QString::fromUtf8(c.command), 1, true, 3600.0f);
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
    fc_Executer_commande("sleep " + QString::fromLatin1(duree), 1, false, 0.1f);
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

// No pause for 0, a negative time or less than a whole millisecond: the
// calls return (how fast is measured by bench/delays); a pause of 0.2 s is
// kept whole.
TEST(Pause, WholeMillisecondsOnly)
{
    fc_Attendre(0);
    fc_Attendre(0.0009f);
    fc_Attendre(-3);
    QElapsedTimer t;
    t.start();
    fc_Attendre(0.2f);
    EXPECT_GE(t.elapsed(), 200);
}
