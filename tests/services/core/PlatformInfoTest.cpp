#include "platform/AppFolders.h"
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
