// A long document: pages beyond the first ones are spooled to a temporary
// file as they close and read back for the preview and for printing.

#include "platform/print/VSPrinter.h"
#include "services/global.h"
#include "tests/common/TestSupport.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

QString texteDe(const VSPage* page)
{
    for (const QString& l : page->describe())
        if (l.startsWith(QLatin1String("text ")))
            return l.section(u' ', 5);
    return QString();
}

} // namespace

TEST(VSSpool, LongDocumentsKeepEveryPageThroughTheSpool)
{
    QTemporaryDir dir(testsupport::tempRoot() + QStringLiteral("/spool-XXXXXX"));
    g_Racine_Editions = dir.path();
    const size_t limite = VSPrinter::MemoryForPages();
    VSPrinter::setMemoryForPages(8000);   // a few pages stay in memory
    VSPrinter vp;
    vp.setDevice(QStringLiteral("PDF"));
    vp.StartDoc();
    vp.setDocName(QStringLiteral("Long"));
    const int pages = 120;
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            vp.NewPage();
        vp.setCurrentX(1440);
        vp.setCurrentY(1440);
        vp.Text(QStringLiteral("Page%1").arg(n));
        vp.DrawLine(1440, 2000 + n, 5000, 2000 + n);
    }
    vp.EndDoc();
    ASSERT_EQ(vp.PageCount(), pages);
    EXPECT_FALSE(vp.Page(1)->isSpooled());
    EXPECT_TRUE(vp.Page(pages)->isSpooled());
    // Read back in any order, more pages than stay read at a time.
    for (int n : {100, 3, 57, 120, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 100}) {
        EXPECT_EQ(texteDe(vp.Page(n)), QStringLiteral("Page%1").arg(n)) << n;
        EXPECT_TRUE(vp.Page(n)->describe().contains(QStringLiteral("line 1440 %1 5000 %1").arg(2000 + n))) << n;
    }
    // A replay draws the page.
    QImage img(200, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.scale(200.0 / vp.Page(90)->Width(), 300.0 / vp.Page(90)->Height());
        vp.Page(90)->replay(&p);
    }
    bool ink = false;
    for (int y = 0; y < img.height() && !ink; ++y)
        for (int x = 0; x < img.width() && !ink; ++x)
            ink = img.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(ink);
    // Printed whole.
    ASSERT_TRUE(vp.PrintDoc(false));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("110"), QStringLiteral("-l"),
                                          QStringLiteral("110"), dir.filePath(QStringLiteral("Long.pdf")),
                                          QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(testsupport::kGarde));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Page110")));
    // A new document starts from memory again.
    vp.StartDoc();
    vp.EndDoc();
    EXPECT_EQ(vp.PageCount(), 1);
    EXPECT_FALSE(vp.Page(1)->isSpooled());
    VSPrinter::setMemoryForPages(limite);
}
