// The print control's path to a real CUPS queue: a private cupsd started by
// scripts/test (BRIVALIN_CUPS_SERVER names its socket) with a cups-pdf
// queue; the PDF that cups-pdf writes into the server's own folder is read
// back.

#include "platform/print/VSPrinter.h"
#include "tests/platform/cups/CupsSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QDir>
#include <QProcess>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(testsupport::kGarde))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(CupsPrint, ThreePagesReachACupsPdfQueue)
{
    SERVEUR_CUPS_REQUIS();

    VSPrinter vp;
    ASSERT_TRUE(vp.Devices(0).isEmpty() == false);
    bool found = false;
    for (int i = 0; i < vp.NDevices(); ++i)
        found = found || vp.Devices(i) == QLatin1String("BrivalinPDF");
    ASSERT_TRUE(found) << "la file BrivalinPDF n'est pas visible";
    vp.setDevice(QStringLiteral("BrivalinPDF"));
    EXPECT_EQ(vp.Device(), QStringLiteral("BrivalinPDF"));

    const QString token = QStringLiteral("brivalin-cups-%1").arg(QCoreApplication::applicationPid());
    vp.setDocName(token);
    vp.setPaperSize(9);
    vp.StartDoc();
    for (int page = 1; page <= 3; ++page) {
        if (page > 1)
            vp.NewPage();
        vp.setFontName(QStringLiteral("Arial"));
        vp.setFontSize(24);
        vp.setCurrentY(2000);
        vp.Text(QStringLiteral("Feuille %1 sur 3").arg(page));
        vp.DrawLine(1440, 4000, 8000, 4000);
    }
    vp.EndDoc();
    ASSERT_EQ(vp.PageCount(), 3);
    ASSERT_TRUE(vp.PrintDoc(false));

    // The queue converts the job and writes its file within a few seconds;
    // the file is read once its job has ended.
    const QString pdf = cupstest::attendreSortiePdf(token);
    ASSERT_FALSE(pdf.isEmpty()) << "aucun PDF de cups-pdf pour " << qPrintable(token);
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b")))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << qPrintable(info);
    // The queue's conversion keeps the drawing but not the text's character
    // codes: each page is checked on its picture, at 36 dots per inch
    // (1440 twips = 36 dots), for its text line and its rule.
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-gray"), pdf,
                                     pictures.filePath(QStringLiteral("p"))});
    const QStringList pages = QDir(pictures.path()).entryList({QStringLiteral("p*.pgm")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pages.size(), 3);
    for (const QString& name : pages) {
        SCOPED_TRACE(qPrintable(name));
        const QImage page(pictures.filePath(name));
        ASSERT_FALSE(page.isNull());
        auto inkIn = [&](int x0, int x1, int y0, int y1) {
            int n = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    n += qGray(page.pixel(x, y)) < 128;
            return n;
        };
        EXPECT_GT(inkIn(40, 190, 98, 102), 100);    // the rule at 4000 twips, from 1440 to 8000
        EXPECT_GT(inkIn(36, 290, 30, 60), 50);      // the text line near 2000 twips
        EXPECT_EQ(inkIn(0, page.width() - 1, 120, page.height() - 1), 0);   // nothing else below
    }
    QFile::remove(pdf);
}
