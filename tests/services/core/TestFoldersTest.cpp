// The private folder of a test process (HOME, the XDG folders and TMPDIR of
// its tests) goes when the process ends, whether its tests pass or fail; the
// folder of a process that was killed goes when the next test process starts.

#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

// Run by the test below in a process of its own: leaves files in the
// temporary folder and in the private folder, then ends as
// BRIVALIN_TEST_ON_PURPOSE says ("succes", "echec", "tue").
TEST(TestFolders, EndsAsAsked)
{
    const QByteArray how = qgetenv("BRIVALIN_TEST_ON_PURPOSE");
    if (how.isEmpty())
        GTEST_SKIP() << "run by TestFolders.RemovedHoweverTheTestsEnd";
    QTemporaryDir own;
    own.setAutoRemove(false);
    QFile a(own.filePath(QStringLiteral("laisse")));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    QFile b(testsupport::tempRoot() + QStringLiteral("/laisse"));
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    if (how == "echec")
        FAIL() << "failing on purpose";
    if (how == "tue")
        ::kill(::getpid(), SIGKILL);
}

TEST(TestFolders, RemovedHoweverTheTestsEnd)
{
    QTemporaryDir tmp; // the temporary folder of the processes started here
    auto run = [&tmp](const char* how) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        env.insert(QStringLiteral("BRIVALIN_TEST_ON_PURPOSE"), QString::fromLatin1(how));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TestFolders.EndsAsAsked")});
        EXPECT_TRUE(p.waitForFinished(testsupport::kGarde)) << how;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    auto left = [&tmp] {
        return QDir(tmp.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
            .join(QLatin1Char(' '))
            .toStdString();
    };

    EXPECT_EQ(run("succes"), 0);
    EXPECT_EQ(left(), "");
    EXPECT_EQ(run("echec"), 1);
    EXPECT_EQ(left(), "");
    // A killed process cannot clean up: the next one removes what it left.
    EXPECT_EQ(run("tue"), -1);
    EXPECT_TRUE(QString::fromStdString(left()).startsWith(QStringLiteral("brivalin-test-"))) << left();
    EXPECT_EQ(run("succes"), 0);
    EXPECT_EQ(left(), "");
}
