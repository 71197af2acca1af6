// Text recorded from a rich-text frame keeps its font and its room when the
// page is played back: a PDF of an "Arial" frame embeds the metric-compatible
// font the frame was laid out with, not the platform's default font, and a
// run ends where its layout ends.

#include "platform/print/VSPrinter.h"
#include "platform/richtext/TXTextControl.h"
#include "services/global.h"
#include "tests/common/TestSupport.h"

#include <QImage>
#include <QPainter>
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
    // Played back, "Client : " stays within the room its layout gave it:
    // the blank before the field is still blank.
    QStringList runs;
    for (const QString& l : vp.Page(1)->describe())
        if (l.startsWith(QLatin1String("text ")))
            runs << l;
    ASSERT_EQ(runs.size(), 2);
    const int debutChamp = runs[1].section(u' ', 1, 1).toInt();
    const double k = 0.2;
    QImage img(1000, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.scale(k, k);
        p.translate(-1000, -1000);
        vp.Page(1)->replay(&p);
    }
    const int xChamp = qRound((debutChamp - 1000) * k);
    for (int x = xChamp - 6; x <= xChamp - 2; ++x)
        for (int y = 0; y < img.height(); ++y)
            ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    ASSERT_TRUE(vp.PrintDoc(false));
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {dir.filePath(QStringLiteral("Police.pdf"))});
    ASSERT_TRUE(p.waitForFinished(testsupport::kGarde));
    const QString fonts = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << qPrintable(fonts);
    EXPECT_FALSE(fonts.contains(QStringLiteral("DejaVu"))) << qPrintable(fonts);
}

namespace {

int encreDroite(const QImage& img)
{
    for (int x = img.width() - 1; x >= 0; --x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                return x;
    return -1;
}

} // namespace

TEST(VSTextFont, PlayedBackTextEndsWhereItsLayoutEnds)
{
    TXTextControl tx;
    tx.setGeometryTwips(0, 0, 9000, 400);
    tx.setProgramEditing(true);
    tx.setText(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    const double k = 0.2;
    QImage direct(2000, 100, QImage::Format_RGB32), rejoue(2000, 100, QImage::Format_RGB32);
    direct.fill(Qt::white);
    rejoue.fill(Qt::white);
    {
        QPainter p(&direct);
        p.scale(k, k);
        tx.printTo(p, 0, 0);
    }
    VSPrinter vp;
    vp.StartDoc();
    tx.printTo(*vp.hDC(), 0, 0);
    vp.EndDoc();
    {
        QPainter p(&rejoue);
        p.scale(k, k);
        vp.Page(1)->replay(&p);
    }
    const int a = encreDroite(direct), b = encreDroite(rejoue);
    ASSERT_GT(a, 100);
    EXPECT_NEAR(b, a, 3);
}
