// Text recorded from a rich-text frame keeps its font when the page is
// played back: a PDF of an "Arial" frame embeds the metric-compatible font
// the frame was laid out with, not the platform's default font.

#include "platform/print/VSPrinter.h"
#include "platform/richtext/TXTextControl.h"
#include "services/global.h"
#include "tests/common/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(VSTextFont, FramesTextKeepsItsFontInThePdf)
{
    QTemporaryDir dir(testsupport::tempRoot() + QStringLiteral("/police-XXXXXX"));
    g_Racine_Editions = dir.path();
    TXTextControl tx;
    tx.setGeometryTwips(0, 0, 4000, 400);
    tx.setProgramEditing(true);
    tx.setText(QStringLiteral("Client : "));
    tx.setSelStart(tx.TextLength());
    tx.FieldInsert(QStringLiteral("Dupont"));
    VSPrinter vp;
    vp.setDevice(QStringLiteral("PDF"));
    vp.StartDoc();
    vp.setDocName(QStringLiteral("Police"));
    tx.printTo(*vp.hDC(), 1000, 1000);
    vp.EndDoc();
    ASSERT_TRUE(vp.PrintDoc(false));
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {dir.filePath(QStringLiteral("Police.pdf"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString fonts = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << qPrintable(fonts);
    EXPECT_FALSE(fonts.contains(QStringLiteral("DejaVu"))) << qPrintable(fonts);
}
