/*
 * Runs the built program as a child process with a temporary home and an INI settings file written
 * beforehand, and checks from outside what a start without a display does. The tests cover where
 * the start log goes and what follows its end line, that a stop right after the log appears exits
 * with code 0, and that a second instance ends by itself while the first keeps its log and window
 * settings. lancer and lire are shared helpers: lancer writes settings, starts, polls the log
 * through lire until its end line appears or the process stops, then stops it. Each test skips
 * when the program is not found beside the test binary's folder.
 */
#include "services/ModComOutils2.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Runs the program without a display, with its own home and settings.
struct Lancement {
    // Stays -1 when the program is missing, fails to start, is not stopped by processusArrete, or
    // exits abnormally; otherwise it holds the exit code.
    int code = -1;
    // Sampled after the wait and before the stop, so true means the program had not ended by
    // itself by then.
    bool stillRunning = false;
};

// Declared ahead because lancer's wait predicate calls it before its definition.
QString lire(const QString& path);

// Starts the program, waits until its start log is closed, checks that it is
// still running (a station without a display waits for its host), then ends
// it as a service manager would.
Lancement lancer(const QTemporaryDir& home, const QString& racineJournaux, const QString& logPath)
{
    const QString program = QCoreApplication::applicationDirPath() + "/../brivalin";
    Lancement l;
    if (!QFileInfo(program).isExecutable())
        return l;
    {
        // The scope destroys QSettings, which writes the file, before the program starts; without
        // it the child could read a file without these keys.
        QSettings s(home.path() + "/config/Korvan Software/Brivalin.ini", QSettings::IniFormat);
        s.setValue("Configuration/Journal", "-1");
        // An empty folder leaves Racine_Journaux unset, so the program picks its own default; the
        // first test case expects that default under Documents in the home.
        if (!racineJournaux.isEmpty())
            s.setValue("Configuration/Racine_Journaux", racineJournaux);
    }
    const QProcessEnvironment env = testsupport::programEnvironment(home.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {});
    if (!testsupport::processusDemarre(p))
        return l;
    // The log is reread whole on each poll; a missing file reads as empty and simply means keep
    // waiting.
    testsupport::guetter([&] {
        return p.state() != QProcess::Running || lire(logPath).contains("***** Fin du journal *****\r\n");
    });
    l.stillRunning = p.state() == QProcess::Running;
    if (!testsupport::processusArrete(p, testsupport::kGarde))
        return l;
    // A crash gives -1 instead of exitCode, whose value means nothing after an abnormal exit.
    l.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return l;
}

QString lire(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty string, not an error.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(Demarrage, HeadlessStartWritesItsLogInTheLogFolder)
{
    if (!QFileInfo(QCoreApplication::applicationDirPath() + "/../brivalin").isExecutable())
        GTEST_SKIP() << "program not built";
    struct Case { const char* name; QString folder; QString expectedLog; };
    // Two homes, so each case starts with empty settings and no log; case i runs in homes[i].
    QTemporaryDir a, b;
    // The first case sets no folder and expects home a/Documents/Brivalin.log; the second sets
    // b/logs/x and expects b/logs/x/Brivalin.log.
    const Case cases[] = {
        {"default folder", QString(), a.path() + "/Documents/Brivalin.log"},
        {"configured folder", b.path() + "/logs/x", b.path() + "/logs/x/Brivalin.log"},
    };
    const QTemporaryDir* homes[] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        const Lancement l = lancer(*homes[i], cases[i].folder, cases[i].expectedLog);
        EXPECT_TRUE(l.stillRunning) << cases[i].name;
        EXPECT_EQ(l.code, 0) << cases[i].name;
        const QString log = lire(cases[i].expectedLog);
        EXPECT_TRUE(log.startsWith("KORVAN SOFTWARE, le ")) << cases[i].name;
        EXPECT_TRUE(log.contains("] Démarrage de Brivalin Version 1.8.8\r\n")) << cases[i].name;
        // The start log ends with its end line; what was logged after it
        // outside any host's job goes on after it as it comes, and the file
        // ends with its end line again when the program ends.
        const QString fin = QStringLiteral("] ***** Fin du journal *****\r\n");
        // ASSERT, because with no end line indexOf returns -1 and the mid below would cut the log
        // at a wrong place.
        ASSERT_TRUE(log.contains(fin)) << cases[i].name;
        // Everything after the first end line; a log that ends with that line gives an empty suite
        // and the checks below are skipped.
        const QString suite = log.mid(log.indexOf(fin) + fin.size());
        if (!suite.isEmpty()) {
            EXPECT_TRUE(suite.startsWith("\r\n[")) << cases[i].name << suite.toStdString();
            EXPECT_FALSE(suite.contains("Vidage du buffer")) << cases[i].name << suite.toStdString();
            EXPECT_TRUE(suite.contains("] Arrêt demandé (SIGTERM)\r\n")) << cases[i].name << suite.toStdString();
            EXPECT_TRUE(suite.endsWith(fin)) << cases[i].name << suite.toStdString();
            // The first end line is already cut off, so exactly one more means the end line is
            // written again only once, at the end.
            EXPECT_EQ(suite.count(fin), 1) << cases[i].name << suite.toStdString();
        }
    }
}

// A stop that comes as soon as the start log exists (a service manager
// stopping a station it has just started) ends the program cleanly.
TEST(Demarrage, AStopRightAfterTheStartLogEndsCleanly)
{
    const QString program = QCoreApplication::applicationDirPath() + "/../brivalin";
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "program not built";
    // Five tries, each with a new home and process, since how the stop falls against the start
    // varies from run to run.
    for (int essai = 0; essai < 5; ++essai) {
        QTemporaryDir home;
        const QString log = home.path() + "/Documents/Brivalin.log";
        QSettings(home.path() + "/config/Korvan Software/Brivalin.ini", QSettings::IniFormat)
            .setValue("Configuration/Journal", "-1");
        QProcess p;
        p.setProcessEnvironment(testsupport::programEnvironment(home.path()));
        p.start(program, {});
        ASSERT_TRUE(testsupport::processusDemarre(p));
        // Waits only for the log file to exist, not for its end line, so the stop lands as early
        // as the test can make it.
        testsupport::guetter([&] { return QFileInfo::exists(log) || p.state() != QProcess::Running; },
                             testsupport::kGarde, 0);
        // On Unix QProcess::terminate sends SIGTERM.
        p.terminate();
        ASSERT_TRUE(testsupport::processusFini(p)) << essai;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << essai;
        EXPECT_EQ(p.exitCode(), 0) << essai;
    }
}

TEST(Demarrage, SecondInstanceEndsAtOnceAndLeavesTheWindowSettings)
{
    const QString program = QCoreApplication::applicationDirPath() + "/../brivalin";
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "program not built";
    QTemporaryDir home;
    const QString ini = home.path() + "/config/Korvan Software/Brivalin.ini";
    const QString journaux = home.path() + "/logs";
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("Configuration/Journal", "-1");
        s.setValue("Configuration/Racine_Journaux", journaux);
        // Window settings checked unchanged after the third instance ends.
        s.setValue("Configuration/Main_State", "0");
        s.setValue("Configuration/Main_Left", "1500");
        s.setValue("Configuration/Main_Top", "1200");
        s.setValue("Configuration/Main_Width", "9000");
        s.setValue("Configuration/Main_Height", "6000");
        s.setValue("Configuration/Affichage", "1111111");
    }
    const QProcessEnvironment env = testsupport::programEnvironment(home.path());

    QProcess premier;
    premier.setProcessEnvironment(env);
    premier.start(program, {});
    ASSERT_TRUE(testsupport::processusDemarre(premier));
    const QString log = journaux + "/Brivalin.log";
    // Same wait as in lancer, reused for the first and the third instance on the shared log path.
    const auto journalClos = [&](QProcess& p) {
        return testsupport::guetter([&] {
            return p.state() != QProcess::Running || lire(log).contains("***** Fin du journal *****\r\n");
        });
    };
    journalClos(premier);
    // The first must still run; otherwise the next start would not be a second instance.
    ASSERT_EQ(premier.state(), QProcess::Running);
    // The first instance goes on writing its log (lines outside any host's
    // job follow its start log): it only adds to what it wrote.
    const QString logPremier = lire(log);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {});
    // The test never stops the second instance; it has to end within the wait by itself.
    ASSERT_TRUE(testsupport::processusFini(second)) << "the second instance must end by itself";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QString sortie = QString::fromUtf8(second.readAllStandardError());
    EXPECT_FALSE(sortie.contains("Message")) << qPrintable(sortie);
    const QString logApres = lire(log);
    // The first instance only appends, so any start log written or rewrite made by the second
    // breaks this prefix.
    EXPECT_TRUE(logApres.startsWith(logPremier)) << "the second instance writes no start log\n"
                                                 << logApres.toStdString();
    EXPECT_EQ(logApres.count("KORVAN SOFTWARE, le "), 1) << logApres.toStdString();
    EXPECT_EQ(logApres.count("] Démarrage de Brivalin"), 1) << logApres.toStdString();
    EXPECT_EQ(premier.state(), QProcess::Running);

    // A first instance that died without releasing its lock does not
    // block the next start.
    premier.kill();
    ASSERT_TRUE(testsupport::processusFini(premier));
    // Removing the log makes journalClos wait for the third instance's own end line rather than
    // the first's.
    QFile::remove(log);
    QProcess troisieme;
    troisieme.setProcessEnvironment(env);
    troisieme.start(program, {});
    ASSERT_TRUE(testsupport::processusDemarre(troisieme));
    journalClos(troisieme);
    EXPECT_EQ(troisieme.state(), QProcess::Running);
    troisieme.terminate();
    ASSERT_TRUE(testsupport::processusFini(troisieme));
    // Read after the third has ended, so these values are what it left on disk.
    QSettings s(ini, QSettings::IniFormat);
    EXPECT_EQ(s.value("Configuration/Main_State").toString(), "0");
    EXPECT_EQ(s.value("Configuration/Main_Left").toString(), "1500");
    EXPECT_EQ(s.value("Configuration/Main_Width").toString(), "9000");
    EXPECT_EQ(s.value("Configuration/Affichage").toString(), "1111111");
}
