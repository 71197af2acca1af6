// scripts/screenshot while another program holds the default TCP port
// 11100: the program it starts listens on a port of its own, so no message
// box waits on the virtual display, and the picture is written in a short
// time; the script has its own time limit besides.

#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CaptureEcran, APictureWhileAnotherProgramHoldsTheDefaultPort)
{
    const QString script = QStringLiteral(BRIVALIN_SOURCE_DIR "/scripts/screenshot");
    const QString build = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is missing (scripts/setup installs xvfb)";
    ASSERT_TRUE(QFileInfo(build + QStringLiteral("/brivalin")).isExecutable()) << build.toStdString();
    // Port 11100 held here, unless something else holds it already.
    QTcpServer occupant;
    occupant.listen(QHostAddress::LocalHost, 11100);
    QTemporaryDir dir(testsupport::tempRoot() + QStringLiteral("/capture-XXXXXX"));
    const QString png = dir.filePath(QStringLiteral("facture.png"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BRIVALIN_NO_BUILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("BRIVALIN_BUILD_DIR"), build);
    env.insert(QStringLiteral("BRIVALIN_SCREENSHOT_SECONDS"), QStringLiteral("90"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {script, QStringLiteral(BRIVALIN_FIXTURES "/Facture.dbn"), png});
    ASSERT_TRUE(p.waitForStarted(testsupport::kGarde));
    // Events run meanwhile, so the port held here answers (and stays held).
    const bool fini = testsupport::attendre([&] { return p.state() == QProcess::NotRunning; });
    if (!fini) {
        p.kill();
        p.waitForFinished(5000);
    }
    ASSERT_TRUE(fini) << "scripts/screenshot did not end";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage image(png);
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 400);
}
