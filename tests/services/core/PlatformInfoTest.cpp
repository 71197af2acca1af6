#include "platform/AppFolders.h"
#include "platform/ProgramLocation.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(InfosSysteme, UserNamePrefersUSERNAME)
{
    const QByteArray oldUsername = qgetenv("USERNAME"), oldUser = qgetenv("USER");
    struct Case { const char* username; const char* user; const char* expected; };
    // without either, the account the tests run as
    const QByteArray account = systeminfo::accountName().toLatin1();
    ASSERT_FALSE(account.isEmpty());
    const Case cases[] = {{"jdupont", "root", "jdupont"}, {"", "mmartin", "mmartin"}, {"", "", account.constData()}};
    for (const auto& c : cases) {
        qputenv("USERNAME", c.username);
        qputenv("USER", c.user);
        EXPECT_EQ(systeminfo::userName(), QString::fromLatin1(c.expected)) << c.username << "/" << c.user;
    }
    qputenv("USERNAME", oldUsername);
    qputenv("USER", oldUser);
    EXPECT_EQ(systeminfo::processId(), int32_t(QCoreApplication::applicationPid()));
    EXPECT_FALSE(systeminfo::versionName().isEmpty());
    EXPECT_GE(systeminfo::sessionNumber(), 0);
}

TEST(DossiersAppli, TempFolderLivesInTheDataFolder)
{
    const QString data = appfolders::dataFolder();
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(data, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    EXPECT_EQ(appfolders::tempFolder(), data + "/temp");
    EXPECT_TRUE(QDir(appfolders::tempFolder()).exists());
    EXPECT_EQ(appfolders::programFolder(), QCoreApplication::applicationDirPath());
}

// Where the launcher looks for the program proper: beside what the system
// says was started, beside what argv[0] names (a bare name looked up in
// PATH, as the shell did: the only way without /proc), then in the build's
// folder; each place once.
TEST(DossiersAppli, TheLauncherLooksBesideItselfThenBesideArgv0ThenInTheBuild)
{
    using programlocation::candidates;
    using Liste = std::vector<std::string>;
    // Started as itself.
    EXPECT_EQ(candidates("/opt/b/brivalin", "/opt/b/brivalin", "/opt/b/programme"),
              Liste{"/opt/b/programme/brivalin"});
    // No /proc: argv[0] tells.
    EXPECT_EQ(candidates("", "/opt/b/brivalin", "/build/programme"),
              (Liste{"/opt/b/programme/brivalin", "/build/programme/brivalin"}));
    // A hard link or a lone copy elsewhere: the build's program last.
    EXPECT_EQ(candidates("/home/u/bin/brivalin", "/home/u/bin/brivalin", "/build/programme"),
              (Liste{"/home/u/bin/programme/brivalin", "/build/programme/brivalin"}));
    EXPECT_EQ(candidates("/brivalin", "", ""), Liste{"/programme/brivalin"});
    EXPECT_TRUE(candidates("", "", "").empty());

    const auto dans = [](std::initializer_list<const char*> fichiers) {
        return [fichiers](const std::string& f) {
            for (const char* x : fichiers)
                if (f == x)
                    return true;
            return false;
        };
    };
    using programlocation::lookUp;
    EXPECT_EQ(lookUp("brivalin", "/usr/bin:/opt/b:/opt/c", dans({"/opt/b/brivalin", "/opt/c/brivalin"})),
              "/opt/b/brivalin");
    EXPECT_EQ(lookUp("brivalin", "/usr/bin::/opt/b", dans({"./brivalin", "/opt/b/brivalin"})), "./brivalin");
    EXPECT_EQ(lookUp("brivalin", "/usr/bin", dans({"/opt/b/brivalin"})), "");
    EXPECT_EQ(lookUp("../b/brivalin", "/usr/bin", dans({})), "../b/brivalin");
    EXPECT_EQ(lookUp("", "/usr/bin", dans({"/usr/bin/"})), "");
}
