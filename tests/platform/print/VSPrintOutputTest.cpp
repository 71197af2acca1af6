// Printing the ended document: PDF files read back with pdfinfo, page ranges,
// the printer dialog, refused file names, and the preview widget.

#include "platform/FileFault.h"
#include "platform/print/PrinterDialog.h"
#include "platform/print/VSPreview.h"
#include "platform/print/VSPrinter.h"
#include "services/global.h"
#include "tests/common/OrdinaryUser.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct PdfInfo {
    int pages = -1;
    QStringList sizes;   // "595.276 x 841.89" per page
};

PdfInfo readPdf(const QString& path)
{
    PdfInfo info;
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                        QStringLiteral("1000"), path});
    if (!p.waitForFinished(testsupport::kGarde) || p.exitCode() != 0)
        return info;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression size(QStringLiteral("^Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"),
                                         QRegularExpression::MultilineOption);
    const auto m = pages.match(out);
    if (m.hasMatch())
        info.pages = m.captured(1).toInt();
    for (auto it = size.globalMatch(out); it.hasNext();) {
        const auto s = it.next();
        info.sizes << QStringLiteral("%1 x %2").arg(qRound(s.captured(1).toDouble())).arg(qRound(s.captured(2).toDouble()));
    }
    return info;
}

class VSPrintOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VSPrinter::setPrinterSource([] { return QStringList(); });
        ASSERT_TRUE(dir.isValid());
        savedFolder = g_Racine_Editions;
        g_Racine_Editions = dir.path() + QStringLiteral("/Editions");
    }
    void TearDown() override
    {
        g_Racine_Editions = savedFolder;
        VSPrinter::setPrinterSource({});
        printerdialog::setHandler({});
    }

    // Two pages: A4 portrait with a footer, A4 landscape.
    void recordTwoPages(VSPrinter& vp, const QString& name = QStringLiteral("Facture 12"))
    {
        vp.setDevice(QStringLiteral("PDF"));
        vp.setPaperSize(9);
        vp.setOrientation(0);
        vp.StartDoc();
        vp.setDocName(name);
        vp.setFooter(QStringLiteral("||Page %d"));
        vp.setMarginFooter(600);
        vp.Paragraph(QStringLiteral("Première page"));
        vp.setOrientation(1);
        vp.NewPage();
        vp.DrawLine(1000, 1000, 5000, 1000);
        vp.EndDoc();
    }

    QTemporaryDir dir;
    QString savedFolder;
};

TEST_F(VSPrintOutputTest, PdfPrinterWritesEveryPageWithItsOwnSizeAndOrientation)
{
    VSPrinter vp;
    vp.setDevice(QStringLiteral("PDF"));
    vp.setPaperSize(9);
    vp.StartDoc();
    vp.setDocName(QStringLiteral("Facture 12"));
    vp.Paragraph(QStringLiteral("Première page"));
    vp.setOrientation(1);
    vp.NewPage();
    vp.setPaperHeight(5000);     // custom paper from the next page on
    vp.setPaperWidth(10000);
    vp.setOrientation(0);
    vp.NewPage();
    vp.EndDoc();

    ASSERT_TRUE(vp.PrintDoc(false));
    const QString path = g_Racine_Editions + QStringLiteral("/Facture 12.pdf");
    EXPECT_EQ(vp.PdfPath(), path);
    const PdfInfo info = readPdf(path);
    EXPECT_EQ(info.pages, 3);
    EXPECT_EQ(info.sizes, (QStringList{"595 x 842", "842 x 595", "500 x 250"}));

    // a page range prints only those pages
    ASSERT_TRUE(vp.PrintDoc(false, 2, 3));
    const PdfInfo part = readPdf(path);
    EXPECT_EQ(part.pages, 2);
    EXPECT_EQ(part.sizes, (QStringList{"842 x 595", "500 x 250"}));
}

TEST_F(VSPrintOutputTest, PrinterDialogChoosesPagesOrCancels)
{
    VSPrinter vp;
    recordTwoPages(vp);
    const QString path = g_Racine_Editions + QStringLiteral("/Facture 12.pdf");

    printerdialog::Request seen;
    printerdialog::setHandler([&](const printerdialog::Request& r) {
        seen = r;
        printerdialog::Reply reply;
        reply.accepted = false;
        return reply;
    });
    int errors = 0;
    QObject::connect(&vp, &VSPrinter::error, [&] { ++errors; });
    EXPECT_FALSE(vp.PrintDoc(true));
    EXPECT_EQ(seen.maxPage, 2);
    EXPECT_EQ(seen.device, QStringLiteral("PDF"));
    EXPECT_EQ(seen.devices.last(), QStringLiteral("PDF"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(vp.Error(), VSPrinter::errCancelled);
    EXPECT_EQ(errors, 1);

    printerdialog::setHandler([](const printerdialog::Request& r) {
        printerdialog::Reply reply;
        reply.accepted = true;
        reply.device = r.device;
        reply.fromPage = 2;
        reply.toPage = 2;
        return reply;
    });
    ASSERT_TRUE(vp.PrintDoc(true));
    const PdfInfo info = readPdf(path);
    EXPECT_EQ(info.pages, 1);
    EXPECT_EQ(info.sizes, QStringList{"842 x 595"});

    // without a handler and without a display the dialog is answered at once
    printerdialog::setHandler({});
    QFile::remove(path);
    vp.Action(VSPrinter::paChoosePrint);             // the preview's Ctrl+P
    EXPECT_EQ(readPdf(path).pages, 2);
}

// The copies chosen in the printer dialog are pages of the PDF file: each
// copy whole in turn when collated, each page its copies in a row when not,
// and the last page first when the dialog asks for the reverse order.
TEST_F(VSPrintOutputTest, PdfPrinterWritesTheCopiesChosenInTheDialog)
{
    VSPrinter vp;
    recordTwoPages(vp);
    const QString path = g_Racine_Editions + QStringLiteral("/Facture 12.pdf");
    const QString P = QStringLiteral("595 x 842"), L = QStringLiteral("842 x 595");
    struct Case {
        int copies;
        bool collate;
        bool lastPageFirst;
        int from, to;
        QStringList sizes;
    };
    const Case cases[] = {
        {1, true, false, 1, 2, {P, L}},
        {2, true, false, 1, 2, {P, L, P, L}},
        {2, false, false, 1, 2, {P, P, L, L}},
        {3, true, false, 2, 2, {L, L, L}},
        {3, false, false, 1, 2, {P, P, P, L, L, L}},
        {1, true, true, 1, 2, {L, P}},
        {2, true, true, 1, 2, {L, P, L, P}},
        {2, false, true, 1, 2, {L, L, P, P}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copies << (c.collate ? " assemblées" : " non assemblées")
                                        << (c.lastPageFirst ? " ordre inverse" : "") << " pages " << c.from << "-"
                                        << c.to);
        printerdialog::setHandler([&c](const printerdialog::Request& r) {
            printerdialog::Reply reply;
            reply.accepted = true;
            reply.device = r.device;
            reply.fromPage = c.from;
            reply.toPage = c.to;
            reply.copies = c.copies;
            reply.collate = c.collate;
            reply.lastPageFirst = c.lastPageFirst;
            return reply;
        });
        QFile::remove(path);
        ASSERT_TRUE(vp.PrintDoc(true));
        const PdfInfo info = readPdf(path);
        EXPECT_EQ(info.pages, c.sizes.size());
        EXPECT_EQ(info.sizes, c.sizes);
    }

    // A printed list asks for neither copies nor order: what is returned
    // anyway prints the pages once, in their order.
    printerdialog::setHandler([](const printerdialog::Request& r) {
        printerdialog::Reply reply;
        reply.accepted = true;
        reply.device = r.device;
        reply.fromPage = 1;
        reply.toPage = 2;
        reply.copies = 2;
        reply.lastPageFirst = true;
        return reply;
    });
    ASSERT_TRUE(vp.PrintDoc(true, 0, 0, false));
    EXPECT_EQ(readPdf(path).sizes, (QStringList{P, L}));
}

TEST_F(VSPrintOutputTest, DocumentNameThatIsNotAPlainFileNameIsRefused)
{
    const QString names[] = {QStringLiteral("../hors"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                             QStringLiteral(".."), QString(), QStringLiteral("   "), QStringLiteral("x\ny")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        VSPrinter vp;
        vp.setDevice(QStringLiteral("PDF"));
        vp.StartDoc();
        vp.setDocName(name);
        vp.EndDoc();
        EXPECT_EQ(vp.PdfPath(), QString());
        EXPECT_FALSE(vp.PrintDoc(false));
        EXPECT_EQ(vp.Error(), VSPrinter::errDisk);
    }
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/hors.pdf")));
    EXPECT_TRUE(VSPrinter::isPlainFileName(QStringLiteral("Relevé 2024-01 (copie)")));
}

TEST_F(VSPrintOutputTest, UnwritableFolderIsADiskError)
{
    QFile blocker(dir.path() + QStringLiteral("/Editions"));   // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    VSPrinter vp;
    recordTwoPages(vp);
    EXPECT_FALSE(vp.PrintDoc(false));
    EXPECT_EQ(vp.Error(), VSPrinter::errDisk);
}

// The files of `folder`, hidden ones too, but those whose name ends with
// `end` (where the folder keeps no locks, a save's lock file stays: no save
// removes one it does not hold).
static QStringList filesBut(const QString& folder, const QString& end)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeIf([&end](const QString& n) { return n.endsWith(end); });
    return names;
}

// A direct PDF print into a folder where an earlier print was killed while
// it wrote: its hidden temporary goes once it is certainly a stopped print's
// (no process holds it, an hour old). A file system that keeps less than it
// was given (a full FAT disk through FUSE, which says the writes done), found
// before the new file takes the name or only after, makes the print a disk
// error: the PDF printed before is whole in place, the message says what
// became of it, and no temporary is left.
TEST_F(VSPrintOutputTest, APdfPrintPutsInPlaceOnlyWhatTheFileSystemKept)
{
    const QString path = g_Racine_Editions + QStringLiteral("/Facture 12.pdf");
    ASSERT_TRUE(QDir().mkpath(g_Racine_Editions));
    const QString reste = g_Racine_Editions + QStringLiteral("/.Facture 12.pdf.%1.AbCdEfGhIj.tmp").arg(4194000);
    {
        QFile f(reste);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 coupé");
    }
    timespec t[2];
    t[0].tv_sec = t[1].tv_sec = ::time(nullptr) - 3600;
    t[0].tv_nsec = t[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(reste).constData(), t, 0), 0);

    VSPrinter vp;
    recordTwoPages(vp);
    ASSERT_TRUE(vp.PrintDoc(false));
    EXPECT_FALSE(QFile::exists(reste));
    QFile bon(path);
    ASSERT_TRUE(bon.open(QIODevice::ReadOnly));
    const QByteArray avant = bon.readAll();
    bon.close();
    EXPECT_EQ(readPdf(path).pages, 2);

    struct Case {
        const char* step;   // where the file system loses the end of the file
        const char* said;   // what the message says became of the previous PDF
    };
    for (const Case& c : {Case{"temporaire ecrit", "Rien n'a été remplacé."},
                          Case{"fichier renomme", "La version précédente a été remise en place."}}) {
        SCOPED_TRACE(c.step);
        const bool renamed = qstrcmp(c.step, "fichier renomme") == 0;
        filefault::setStepHook([&](const char* s) {
            if (qstrcmp(s, c.step) != 0)
                return;
            if (renamed) {
                ::truncate(QFile::encodeName(path).constData(), 100);
                return;
            }
            for (const QString& n : QDir(g_Racine_Editions).entryList({QStringLiteral(".Facture 12.pdf.*.tmp")},
                                                                       QDir::Files | QDir::Hidden))
                ::truncate(QFile::encodeName(g_Racine_Editions + QLatin1Char('/') + n).constData(), 100);
        });
        const bool imprime = vp.PrintDoc(false);
        filefault::setStepHook({});
        EXPECT_FALSE(imprime);
        EXPECT_EQ(vp.Error(), VSPrinter::errDisk);
        EXPECT_TRUE(vp.ErrorReason().contains(QStringLiteral("n'a gardé que 100 octets"))) << qPrintable(vp.ErrorReason());
        EXPECT_TRUE(vp.ErrorReason().contains(QString::fromUtf8(c.said))) << qPrintable(vp.ErrorReason());
        ASSERT_TRUE(bon.open(QIODevice::ReadOnly));
        EXPECT_EQ(bon.readAll(), avant);
        bon.close();
        EXPECT_EQ(filesBut(g_Racine_Editions, QStringLiteral(".verrou")), QStringList({"Facture 12.pdf"}));
    }
}

// A PDF file its user may write but not read (mode 0200) is printed over:
// the checks of what the file system kept look at it without reading it,
// and never take it for a full disk. Under root, run again as an ordinary
// user, whom permissions bind.
TEST_F(VSPrintOutputTest, APdfFileThatMayBeWrittenButNotReadIsPrintedOver)
{
    if (testsupport::ranAsOrdinaryUser())
        return;
    const QString path = g_Racine_Editions + QStringLiteral("/Facture 13.pdf");
    ASSERT_TRUE(QDir().mkpath(g_Racine_Editions));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 ancien");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0200), 0);
    VSPrinter vp;
    recordTwoPages(vp, QStringLiteral("Facture 13"));
    const bool imprime = vp.PrintDoc(false);
    EXPECT_TRUE(imprime) << qPrintable(vp.ErrorReason());
    EXPECT_FALSE(vp.ErrorReason().contains(QStringLiteral("isque plein"))) << qPrintable(vp.ErrorReason());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(readPdf(path).pages, 2);
    EXPECT_EQ(filesBut(g_Racine_Editions, QStringLiteral(".verrou")), QStringList({"Facture 13.pdf"}));
}

TEST_F(VSPrintOutputTest, NothingIsPrintedWithoutAnEndedDocument)
{
    VSPrinter vp;
    EXPECT_FALSE(vp.PrintDoc(false));                 // no document
    vp.StartDoc();
    vp.setDocName(QStringLiteral("ouvert"));
    EXPECT_FALSE(vp.PrintDoc(false));                 // still being recorded
    vp.EndDoc();
    EXPECT_FALSE(vp.PrintDoc(false, 3, 2));           // empty range
    EXPECT_FALSE(QFile::exists(g_Racine_Editions + QStringLiteral("/ouvert.pdf")));
}

TEST_F(VSPrintOutputTest, PreviewShowsPagesAtTheZoomAndForwardsKeys)
{
    VSPrinter vp;
    vp.setPaperSize(9);
    vp.StartDoc();
    vp.setPenWidth(30);
    vp.DrawLine(1500, 1500, 4500, 1500);
    vp.NewPage();
    vp.NewPage();
    vp.EndDoc();

    VSPreview view(&vp);
    view.resize(800, 600);
    view.show();
    // at 100 % one pixel is 15 twips: an A4 page is 794 pixels wide
    EXPECT_NEAR(view.pixelsPerTwip(), 1.0 / 15, 1e-9);
    view.setPreviewPage(2);
    EXPECT_EQ(view.PreviewPage(), 2);
    view.setPreviewPage(9);
    EXPECT_EQ(view.PreviewPage(), 3);
    view.setPreviewPage(1);

    vp.setZoom(50);
    EXPECT_NEAR(view.pixelsPerTwip(), 0.5 / 15, 1e-9);
    EXPECT_EQ(view.PreviewPage(), 1);

    // the picture shows the line 1500 twips from the page's corner (100 px at 100 %, 50 at 50 %)
    vp.setZoom(100);
    const QImage shot = view.viewport()->grab().toImage();
    const QPointF origin = view.pageOrigin(1) - QPointF(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    EXPECT_LT(qGray(shot.pixel(qRound(origin.x() + 200), qRound(origin.y() + 100))), 128);
    EXPECT_EQ(qGray(shot.pixel(qRound(origin.x() + 200), qRound(origin.y() + 130))), 255);

    QList<QPair<int, int>> keys;
    QObject::connect(&vp, &VSPrinter::keyDown, [&](int k, int s) { keys.append({k, s}); });
    QKeyEvent ctrlP(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    QApplication::sendEvent(&view, &ctrlP);
    QKeyEvent next(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&view, &next);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.at(0), qMakePair(80, 2));
    EXPECT_EQ(view.PreviewPage(), 2);
}

} // namespace
