// Print control throughput: 1,000 pages of 20 text frames with their outlines
// and a table each, recorded by VSPrinter and printed to PDF, beside the same
// drawing made directly on a QPdfWriter in the same run.
// Prints pages per second, PDF bytes per page, recorded bytes per page and the
// process's peak memory.

#include "bench/BenchSupport.h"
#include "platform/print/VSPrinter.h"
#include "services/global.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <algorithm>
#include <malloc.h>
#include <memory>

namespace {

// Twenty frames per page, each 5000 by 1200 twips; frameRect lays them out two to a row, so ten
// rows.
constexpr int kFrames = 20;
constexpr double kFrameW = 5000, kFrameH = 1200;

// The column comes from i % 2 (x 700 or 6100) and the row from i / 2, rows 1300 twips apart; for i
// = 19 the rectangle starts at 6100, 12700 and ends at 13900, above the table at 14200.
QRectF frameRect(int i)
{
    return QRectF(700 + (i % 2) * 5400, 1000 + (i / 2) * 1300, kFrameW, kFrameH);
}

// The amount changes with page and frame: for page 3, frame 5 it reads 111,35 €, the cents padded
// to two digits, so consecutive pages carry different strings.
QString frameText(int page, int i)
{
    return QStringLiteral("Client %1-%2 SARL Dupont & Fils\n12 rue des Lilas, 69003 Lyon\nMontant : %3,%4 €")
        .arg(page).arg(i).arg(page * 37 % 10000).arg(i * 7 % 100, 2, 10, QLatin1Char('0'));
}

// Points as the space-separated integers passed to Polygon and Polyline here, each value cut
// toward zero by long(); a negative value gets no leading space because its minus sign separates
// it: (700, 1000) gives " 700 1000", (-5, 3) gives "-5 3".
QString pointText(const QList<QPointF>& pts)
{
    QString s;
    for (const QPointF& p : pts) {
        for (double v : {p.x(), p.y()}) {
            const long n = long(v);
            if (n >= 0)
                s += QLatin1Char(' ');
            s += QString::number(n);
        }
    }
    return s;
}

// Closed outline: the top-left corner repeats at the end so the polyline draws all four sides.
QList<QPointF> outline(const QRectF& r)
{
    return {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()};
}

// An L-shaped band 90 twips wide along the right and bottom edges, shifted down and right, as
// seven points that end where they start.
QList<QPointF> shadow(const QRectF& r)
{
    const double L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
    return {{R, T + 90}, {R + 90, T + 90}, {R + 90, B + 90}, {L + 90, B + 90}, {L + 90, B}, {R, B}, {R, T + 90}};
}

QFont frameFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(10);
    return f;
}

// The frames' text as a rich-text control would put it: onto a painter in twips.
void drawFrames(QPainter* p, int page)
{
    // Saved and restored so the font and pen set here do not carry into the outlines and table
    // drawn after.
    p->save();
    p->setFont(frameFont());
    p->setPen(Qt::black);
    // Text is inset 60 twips at the sides and 40 at top and bottom, and wrapped at the frame's
    // width.
    for (int i = 0; i < kFrames; ++i)
        p->drawText(frameRect(i).adjusted(60, 40, -60, -40), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap),
                    frameText(page, i));
    p->restore();
}

void recordPage(VSPrinter& vp, int page)
{
    // The text goes straight onto the control's painter; only outlines, shadows and the table go
    // through the recorded calls.
    drawFrames(vp.hDC(), page);
    vp.setPenColor(0);
    for (int i = 0; i < kFrames; ++i) {
        const QRectF r = frameRect(i);
        // Every fourth frame (0, 4, 8, 12, 16: five per page) gets a shadow; the pen is switched
        // for its fill and put back to style 0, width 10 before the outline, the width the direct
        // path uses.
        if (i % 4 == 0) {
            vp.setPenStyle(5);
            vp.setPenWidth(0);
            vp.setBrushColor(0x808080);
            vp.Polygon(pointText(shadow(r)));
            vp.setPenStyle(0);
            vp.setPenWidth(10);
        }
        vp.Polyline(pointText(outline(r)));
    }
    // The table begins at 14200 twips, below the last row of frames, which ends at 13900.
    vp.setCurrentY(14200);
    vp.StartTable();
    vp.AddTable(QStringLiteral("|||"), QStringLiteral("Code|Désignation|Quantité|Prix"), QString());
    const int widths[] = {1500, 4500, 1500, 1500};
    // Widths 1500, 4500, 1500, 1500 (9000 twips), as directPage draws them; columns are numbered
    // from 1 here.
    for (int c = 1; c <= 4; ++c)
        vp.setTableCell(VSPrinter::tcColWidth, 0, c, widths[c - 1]);
    vp.setTableCell(VSPrinter::tcRowHeader, 0, 1, 0, 4, 7);
    // Four data rows below header row 0, filled next; the code cell carries page * 10 + r, so page
    // 7 row 2 reads A72.
    vp.setTableCell(VSPrinter::tcRows, 0, 0, 4);
    for (int r = 1; r <= 4; ++r) {
        vp.setTableCell(VSPrinter::tcText, r, 1, QStringLiteral("A%1").arg(page * 10 + r));
        vp.setTableCell(VSPrinter::tcText, r, 2, QStringLiteral("Article numéro %1").arg(r));
        vp.setTableCell(VSPrinter::tcText, r, 3, QString::number(r * 3));
        vp.setTableCell(VSPrinter::tcText, r, 4, QStringLiteral("%1,00").arg(r * 12));
    }
    vp.EndTable();
}

// The same page drawn directly: frames and shadows as in recordPage, then the table cell by cell,
// five rows of 290 twips from x 1440, the header row bold on a light grey fill.
void directPage(QPainter* p, int page)
{
    drawFrames(p, page);
    for (int i = 0; i < kFrames; ++i) {
        const QRectF r = frameRect(i);
        if (i % 4 == 0) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0x80, 0x80, 0x80));
            p->drawPolygon(QPolygonF(shadow(r)));
        }
        // Set on every frame because the shadow branch leaves the pen empty.
        p->setPen(QPen(QBrush(Qt::black), 10, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p->drawPolyline(QPolygonF(outline(r)));
    }
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(200);
    const double widths[] = {1500, 4500, 1500, 1500};
    double y = 14200;
    for (int r = 0; r <= 4; ++r) {
        double x = 1440;
        f.setBold(r == 0);
        p->setFont(f);
        for (int c = 0; c < 4; ++c) {
            const QRectF cell(x, y, widths[c], 290);
            p->setPen(QPen(QBrush(Qt::black), 10));
            p->setBrush(r == 0 ? QBrush(QColor(0xE0, 0xE0, 0xE0)) : QBrush(Qt::NoBrush));
            p->drawRect(cell);
            const QString text = r == 0 ? QStringList{"Code", "Désignation", "Quantité", "Prix"}.at(c)
                               : c == 0 ? QStringLiteral("A%1").arg(page * 10 + r)
                               : c == 1 ? QStringLiteral("Article numéro %1").arg(r)
                               : c == 2 ? QString::number(r * 3) : QStringLiteral("%1,00").arg(r * 12);
            p->drawText(cell.adjusted(60, 30, -60, -30), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap), text);
            x += widths[c];
        }
        y += 290;
    }
}

// The time covers the writer's creation through p.end(), which completes the file so its size can
// be read afterwards.
double directRun(const QString& path, int pages)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter writer(path);
    banc::enTwipsSurA4(writer);
    QPainter p(&writer);
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            writer.newPage();
        directPage(&p, n);
    }
    p.end();
    return t.nsecsElapsed() / 1e9;
}

// One recorded run: record and print times apart, heap growth while recording, the pages' own
// MemoryBytes estimate, and the page count.
struct RecordedRun { double recordSec = 0, printSec = 0; size_t heapBytes = 0; size_t estimate = 0; int pages = 0; };

RecordedRun recordedRun(VSPrinter& vp, const QString& name, int pages)
{
    RecordedRun out;
    // In-use heap bytes from glibc before recording; the difference after EndDoc counts what the
    // recording still holds.
    const size_t before = mallinfo2().uordblks;
    QElapsedTimer t;
    t.start();
    vp.setDevice(QStringLiteral("PDF"));
    vp.setPaperSize(9);
    vp.StartDoc();
    vp.setDocName(name);
    vp.setMarginBottom(720);
    // pens and brush as the print job sets them when it creates its file
    vp.setPenColor(0);
    vp.setPenStyle(0);
    vp.setPenWidth(10);
    vp.setBrushColor(0x808080);
    vp.setBrushStyle(0);
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            vp.NewPage();
        recordPage(vp, n);
    }
    vp.EndDoc();
    // Record time stops at EndDoc; PrintDoc, which writes the PDF, is timed on its own.
    out.recordSec = t.nsecsElapsed() / 1e9;
    out.heapBytes = mallinfo2().uordblks - before;
    out.pages = vp.PageCount();
    for (int n = 1; n <= vp.PageCount(); ++n)
        out.estimate += vp.Page(n)->MemoryBytes();
    t.restart();
    vp.PrintDoc(false);
    out.printSec = t.nsecsElapsed() / 1e9;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    banc::sansEcranParDefaut();
    banc::reglagesPrives();
    QApplication app(argc, argv);
    // Page count from the first argument, at least 1, 1000 by default.
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    QTemporaryDir tmp;
    // an optional second argument keeps the two PDF files in that folder
    const QDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path());
    // The recorded run's PDF is read back from this folder as recorded.pdf.
    g_Racine_Editions = dir.path();

    {   // warm up fonts and caches on both paths
        // Scoped so the warm-up control is destroyed before the timed runs.
        VSPrinter warm;
        recordedRun(warm, QStringLiteral("warm"), 5);
        directRun(dir.filePath(QStringLiteral("warm-direct.pdf")), 5);
    }

    // Each side runs three times, alternately; the best time of each is kept
    // (the machine is shared, so single runs are noisy).
    const QString directPath = dir.filePath(QStringLiteral("direct.pdf"));
    // Both best times start at 1e9 seconds, so the first repetition is always kept.
    double direct = 1e9;
    RecordedRun rec;
    double recTotal = 1e9;
    for (int rep = 0; rep < 3; ++rep) {
        direct = std::min(direct, directRun(directPath, pages));
        VSPrinter vp;
        const RecordedRun run = recordedRun(vp, QStringLiteral("recorded"), pages);
        if (run.recordSec + run.printSec < recTotal) {
            recTotal = run.recordSec + run.printSec;
            // Since rep 0 always wins, rec.heapBytes always holds the first run's figure, even
            // when a later run is faster.
            const size_t heap = rep == 0 ? run.heapBytes : rec.heapBytes;
            rec = run;
            rec.heapBytes = heap;      // measured on the first run, on a fresh heap
        }
    }
    // Both files are rewritten each repetition, so these are the last run's sizes.
    const qint64 directBytes = QFileInfo(directPath).size();
    const qint64 recBytes = QFileInfo(dir.filePath(QStringLiteral("recorded.pdf"))).size();

    std::printf("pages                         %d (20 text frames, outlines, shadow and a table each)\n", pages);
    if (rec.pages != pages)
        std::printf("WARNING: the control recorded %d pages\n", rec.pages);
    std::printf("direct QPdfWriter             %.2f s  %.0f pages/s  %.1f KB/page\n", direct, pages / direct,
                directBytes / 1024.0 / pages);
    std::printf("VSPrinter record              %.2f s\n", rec.recordSec);
    std::printf("VSPrinter print to PDF        %.2f s\n", rec.printSec);
    std::printf("VSPrinter record + print      %.2f s  %.0f pages/s  %.1f KB/page\n", recTotal, pages / recTotal,
                recBytes / 1024.0 / pages);
    // Direct time over recorded time: 2 s direct and 2.5 s recorded give 80 %.
    std::printf("rate vs direct                %.0f %% (target >= 70 %%)\n", 100.0 * direct / recTotal);
    std::printf("PDF per page                  %.1f KB (target <= 12 KB)\n", recBytes / 1024.0 / pages);
    std::printf("recorded page, heap           %.1f KB (target <= 32 KB; pools estimate %.1f KB)\n",
                rec.heapBytes / 1024.0 / pages, rec.estimate / 1024.0 / pages);
    // VmHWM is the peak over the whole process, warm-up and all repetitions included.
    std::printf("peak memory (VmHWM)           %.1f MB\n", banc::picMemoireKo() / 1024.0);
    return 0;
}
