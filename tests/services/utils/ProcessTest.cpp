// Running a program without a shell, waiting with events running, pausing.

#include "services/ModComOutils1.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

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
        fc_Executer_commande(QString::fromUtf8(c.command), 1, true, 5.0f);
        EXPECT_LT(t.elapsed(), 2000) << c.command;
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
    QElapsedTimer t;
    t.start();
    fc_Executer_commande("sleep 3", 1, false, 0.1f);
    EXPECT_GE(t.elapsed(), 100);
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST(Pause, WholeMillisecondsOnly)
{
    QElapsedTimer t;
    t.start();
    fc_Attendre(0);
    fc_Attendre(-3);
    fc_Attendre(0.0009f);
    EXPECT_LT(t.elapsed(), 50);
    t.restart();
    fc_Attendre(0.2f);
    EXPECT_GE(t.elapsed(), 200);
}
