#include "tests/common/OrdinaryUser.h"

#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace testsupport {

namespace {
const char* const kChild = "BRIVALIN_TEST_UTILISATEUR_ORDINAIRE";

constexpr auto kReadAndPass = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// True when any user may pass through `dir` and every folder above it.
bool othersMayPass(const QString& dir)
{
    for (QString d = QFileInfo(dir).absoluteFilePath();; d = QFileInfo(d).path()) {
        if (!(QFile::permissions(d) & QFileDevice::ExeOther))
            return false;
        if (QFileInfo(d).isRoot())
            return true;
    }
}

// Where the ordinary user's folder is made: in the test's temporary folder
// (its own folders are opened to the ordinary user on the way down), unless
// a folder above the test's own is closed to other users, as a TMPDIR in a
// home is; under /tmp then, where the ordinary user can reach it.
QString ordinaryFolderTemplate()
{
    const QString above = QFileInfo(tempRoot()).path();
    const QString base = ::geteuid() != 0 || othersMayPass(above) ? QDir::tempPath() : QStringLiteral("/tmp");
    return base + QStringLiteral("/brivalin-ordinaire-XXXXXX");
}
} // namespace

bool inOrdinaryRun()
{
    return qEnvironmentVariableIsSet(kChild);
}

OrdinaryUser::OrdinaryUser()
    : m_folder(ordinaryFolderTemplate())
{
    if (!m_folder.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
    m_program = QCoreApplication::applicationFilePath();
    m_childTmp = m_folder.path() + QStringLiteral("/tmp");
    QDir().mkpath(m_childTmp);
    QFile::setPermissions(m_folder.path(), kReadAndPass | QFileDevice::WriteOwner);
    if (::geteuid() != 0)
        return;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const passwd* pw = ::getpwnam("nobody");
    const group* gr = ::getgrnam("nogroup");
    if (setpriv.isEmpty() || !pw || !gr) {
        m_why = QStringLiteral("run as root without setpriv or the user nobody:nogroup: no ordinary user to run as");
        return;
    }
    m_prefix = {setpriv, QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                QStringLiteral("--clear-groups")};
    if (QProcess::execute(setpriv, m_prefix.mid(1) + QStringList{QStringLiteral("true")}) != 0) {
        m_why = QStringLiteral("setpriv cannot drop the privileges of root here (no CAP_SETUID?)");
        return;
    }
    if (::chown(QFile::encodeName(m_childTmp).constData(), pw->pw_uid, gr->gr_gid) != 0) {
        m_why = QStringLiteral("cannot give the ordinary user a folder of its own");
        return;
    }
    // The test process keeps its folders private (owner only): the other
    // user may pass through them to its own, without reading them.
    for (QString d = QFileInfo(m_folder.path()).path(); d.startsWith(tempRoot()); d = QFileInfo(d).path())
        QFile::setPermissions(d, QFile::permissions(d) | QFileDevice::ExeOther);
    // A copy it may run, wherever the build folder lies.
    const QString copy = m_folder.path() + QLatin1Char('/') + QFileInfo(m_program).fileName();
    if (!QFile::copy(m_program, copy)) {
        m_why = QStringLiteral("cannot copy the test program");
        return;
    }
    QFile::setPermissions(copy, kReadAndPass);
    m_program = copy;
}

bool OrdinaryUser::runCurrentTest(const QProcessEnvironment& extra)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!available() || !info)
        return false;
    const QString name = QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& k : extra.keys())
        env.insert(k, extra.value(k));
    env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), m_childTmp);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QString program = m_program;
    QStringList args{QStringLiteral("--gtest_filter=") + name};
    if (!m_prefix.isEmpty()) {
        args = m_prefix.mid(1) + QStringList{m_program} + args;
        program = m_prefix.first();
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool finished = p.waitForFinished(testsupport::kGarde);
    m_output = QString::fromUtf8(p.readAll());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
           && m_output.contains(QStringLiteral("[  PASSED  ] 1 test"));
}

namespace {
void skip(const QString& why)
{
    GTEST_SKIP() << why.toStdString();
}
} // namespace

bool ranAsOrdinaryUser()
{
    if (::geteuid() != 0 || inOrdinaryRun())
        return false;
    OrdinaryUser user;
    if (!user.available()) {
        skip(user.why());
        return true;
    }
    EXPECT_TRUE(user.runCurrentTest()) << user.output().toStdString();
    return true;
}

} // namespace testsupport
