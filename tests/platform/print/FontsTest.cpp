// Models designed on Windows name Arial, Times New Roman and Courier New: on
// this system each must resolve to a face with the same metrics, or every
// line break of those models moves.

#include "tests/common/TestSupport.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QProcess>
#include <gtest/gtest.h>

TEST(WindowsFonts, ResolveToMetricCompatibleFaces)
{
    const struct { const char* name; const char* face; } fonts[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    for (const auto& f : fonts) {
        QProcess fc;
        fc.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), QString::fromLatin1(f.name)});
        ASSERT_TRUE(fc.waitForFinished(testsupport::kGarde)) << "fc-match";
        EXPECT_EQ(QString::fromUtf8(fc.readAllStandardOutput()).trimmed(), QString::fromLatin1(f.face)) << f.name;

        QFont font(QString::fromLatin1(f.name));
        font.setPointSize(10);
        EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(f.face)) << f.name;
    }
    // Arial's advance widths at 1000 units per em: r 333, 6 0 3 556, c 500.
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(1000);
    EXPECT_NEAR(QFontMetricsF(arial).horizontalAdvance(QStringLiteral("r60c3")), 2501, 5);
}
