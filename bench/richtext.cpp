// Figures of the rich-text control:
//  (a) content block round trip of a frame with 200 words and 30 fields;
//  (b) 20 such frames per page on 500 PDF pages, beside the same strings
//      drawn with plain QPainter::drawText, and the ratio of the two rates;
//  (c) 5,000 controls created and loaded on 250 sheets of one scene, with
//      the memory per control.

#include "bench/BenchSupport.h"
#include "platform/richtext/TXTextControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Twelve words taken in turn by index, so the 200 words repeat every twelve.
const QStringList words = {
    QStringLiteral("facture"), QStringLiteral("client"), QStringLiteral("montant"), QStringLiteral("livraison"),
    QStringLiteral("échéance"), QStringLiteral("référence"), QStringLiteral("article"), QStringLiteral("quantité"),
    QStringLiteral("remise"), QStringLiteral("total"), QStringLiteral("adresse"), QStringLiteral("règlement")};

// A frame of 200 words and 30 fields, returned with its plain text.
QString buildFrame(TXTextControl& tx)
{
    // A frame of 5400 by 3600 twips, emptied before the words go in.
    tx.setGeometryTwips(0, 0, 5400, 3600);
    tx.setText(QString());
    int w = 0;
    // Thirty runs of six words, each followed by a field and a space: 180 words, then the last 20
    // after the loop.
    for (int f = 0; f < 30; ++f) {
        QStringList run;
        for (int k = 0; k < 6 && w < 200; ++k, ++w)
            run << words[w % words.size()];
        tx.setSelText(run.join(QLatin1Char(' ')) + QLatin1Char(' '));
        tx.FieldInsert(QStringLiteral("[Champ%1]").arg(f + 1));
        tx.setSelText(QStringLiteral(" "));
    }
    QStringList rest;
    for (; w < 200; ++w)
        rest << words[w % words.size()];
    tx.setSelText(rest.join(QLatin1Char(' ')));
    // The first 20 characters are made bold, so the block holds formatting as well as text.
    tx.setSelStart(0);
    tx.setSelLength(20);
    tx.setFontBold(true);
    tx.setSelStart(0);
    tx.setFontSize(8);
    // This plain text is what part (b) draws with drawText for comparison.
    return tx.Text();
}

long rssKb()
{
    // The second field of statm is resident pages, taken as 4 KB each: "9000 3000 ..." gives 12000
    // KB; 0 when the file cannot be read.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless a platform is already set, so the bench runs without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    banc::reglagesPrives();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // optional argument: the parts to run ("abc" by default)
    const QString parts = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("abc");

    TXTextControl frame;
    const QString plain = buildFrame(frame);
    // The block is saved once and reused as the content loaded in parts (b) and (c).
    const QByteArray block = frame.SaveToMemory();

    // (a) block round trip
    if (parts.contains(QLatin1Char('a'))) {
        const int n = 2000;
        TXTextControl back;
        QElapsedTimer t;
        t.start();
        // Each iteration both saves and loads, so the time per frame covers both.
        for (int i = 0; i < n; ++i) {
            const QByteArray b = frame.SaveToMemory();
            back.LoadFromMemory(b);
        }
        const double ms = t.nsecsElapsed() / 1e6 / n;
        const QString path = dir.filePath(QStringLiteral("blocks.bin"));
        t.restart();
        qint64 off = 0;
        // Save returns the offset after what it wrote, so 200 blocks follow each other in one
        // file; loading from offset 0 reads them back in the same order, and the 200 saves plus
        // 200 loads are divided by 200.
        for (int i = 0; i < 200; ++i)
            off = frame.Save(path, off);
        off = 0;
        for (int i = 0; i < 200; ++i)
            off = back.Load(path, off);
        const double msFile = t.nsecsElapsed() / 1e6 / 200;
        std::printf("(a) block of %d bytes (200 words, 30 fields): round trip in memory %.3f ms/frame, "
                    "through a file at an offset %.3f ms/frame (target < 1 ms)\n",
                    int(block.size()), ms, msFile);
    }

    // (b) printing onto PDF pages
    const int pages = 500, perPage = 20;
    double controlRate = 0, plainRate = 0;
    if (parts.contains(QLatin1Char('b'))) {
        std::vector<std::unique_ptr<TXTextControl>> frames;
        for (int i = 0; i < perPage; ++i) {
            frames.push_back(std::make_unique<TXTextControl>(i + 1));
            frames.back()->LoadFromMemory(block);
            frames.back()->setGeometryTwips(0, 0, 5400, 3600);
        }
        auto run = [&](bool control) {
            QPdfWriter pdf(dir.filePath(control ? QStringLiteral("tx.pdf") : QStringLiteral("plain.pdf")));
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setResolution(600);
            QPainter p(&pdf);
            // Device units per twip: 600 dpi over 1440 twips per inch, so k is about 0.417.
            const double k = pdf.resolution() / 1440.0;
            QFont font(QStringLiteral("Arial"));
            font.setPointSizeF(8);
            QElapsedTimer t;
            t.start();
            for (int page = 0; page < pages; ++page) {
                if (page > 0)
                    pdf.newPage();
                // Reset and rescaled on each page, so the twip scale is set afresh on every new
                // page.
                p.resetTransform();
                p.scale(k, k);   // twips
                for (int i = 0; i < perPage; ++i) {
                    // The same layout on both paths: two columns 5600 twips apart and rows 1600
                    // apart, frame 19 at 5900, 14700.
                    const double x = 300 + (i % 2) * 5600, y = 300 + (i / 2) * 1600;
                    if (control) {
                        frames[i]->setPrintDevice(&p);
                        frames[i]->setPrintOffset(x, y);
                        frames[i]->PrintPage(1);
                    } else {
                        p.save();
                        // The plain text is clipped to a 1500-twip band although its wrap
                        // rectangle is taller.
                        p.setClipRect(QRectF(x, y, 5400, 1500));
                        p.setFont(font);
                        p.drawText(QRectF(x + 30, y + 30, 5340, 3540), Qt::TextWordWrap, plain);
                        p.restore();
                    }
                }
            }
            p.end();
            // Frames per second: 10,000 frames over the run's seconds.
            return pages * perPage / (t.nsecsElapsed() / 1e9);
        };
        plainRate = run(false);
        controlRate = run(true);
        std::printf("(b) %d pages x %d frames on PDF: control %.0f frames/s, plain drawText %.0f frames/s, "
                    "ratio %.0f%% (target >= 40%%)\n",
                    pages, perPage, controlRate, plainRate, 100.0 * controlRate / plainRate);
    }

    // (c) 5,000 controls on 250 sheets of one scene
    if (parts.contains(QLatin1Char('c'))) {
        QGraphicsScene scene;
        std::vector<QGraphicsRectItem*> sheets;
        for (int s = 0; s < 250; ++s) {
            sheets.push_back(scene.addRect(0, 0, 794, 1123));
            sheets.back()->setPos(0, s * 1200);
        }
        const long before = rssKb();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 5000; ++i) {
            // Twenty controls per sheet: control i goes on sheet i / 20, so 5000 fill the 250
            // sheets.
            auto* tx = new TXTextControl(i + 1, sheets[i / 20]);
            // The same two-column layout as part (b), 1500 twips high, the row taken from i % 20.
            tx->setGeometryTwips(300 + (i % 2) * 5600, 300 + ((i % 20) / 2) * 1600, 5400, 1500);
            tx->LoadFromMemory(block);
        }
        const double secs = t.nsecsElapsed() / 1e9;
        const long after = rssKb();
        // Resident growth over the 5000 creations and loads, per control.
        std::printf("(c) 5000 controls loaded on 250 sheets in %.2f s (target < 2 s), "
                    "%.1f KB per control (target <= 64 KB)\n",
                    secs, double(after - before) / 5000.0);
    }
    return 0;
}
