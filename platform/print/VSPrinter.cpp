// VSPrinter, drawing side: printers and papers, documents and pages, pens
// and brushes, text, tables, and the pages drawn on a printer or a PDF file.
// The PDF file is VSPrinter_pdf.cpp, the printer's job VSPrinter_job.cpp.

#include "platform/print/VSPrinter.h"

#include "platform/AppError.h"
#include "platform/AppFolders.h"
#include "platform/MemoryTuning.h"
#include "platform/SystemColours.h"
#include "platform/print/CupsQueue.h"
#include "platform/print/VSPrinter_p.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <map>

namespace {

// 1440 twips to the inch and 25.4 mm to the inch: about 56.69 twips per millimetre.
constexpr double kTwipsPerMm = 1440.0 / 25.4;

// Portrait size in millimetres of each known paper code, and the Qt page size it is sent as.
struct PaperEntry { int16_t code; double widthMm; double heightMm; QPageSize::PageSizeId id; };
constexpr PaperEntry kPapers[] = {
    {VSPrinter::PaperLetter, 215.9, 279.4, QPageSize::Letter},
    {VSPrinter::PaperLegal, 215.9, 355.6, QPageSize::Legal},
    {VSPrinter::PaperA3, 297, 420, QPageSize::A3},
    {VSPrinter::PaperA4, 210, 297, QPageSize::A4},
    {VSPrinter::PaperA5, 148, 210, QPageSize::A5},
    {VSPrinter::PaperB5, 182, 257, QPageSize::JisB5},
};

// Linear search over kPapers; null for any code not in the table, and callers then treat the page
// as a custom size.
const PaperEntry* paperEntry(int16_t code)
{
    for (const auto& e : kPapers)
        if (e.code == code)
            return &e;
    return nullptr;
}

// Gives the device that paper (the page's own, or the sheet it goes out on)
// in the page's orientation; false when it keeps another. Every page is drawn from the paper's corner (a printer prints in
// full-page mode), so what lies in the band a printer cannot print is lost
// there, never moved. A printer's driver refuses a layout whose margins are
// narrower than that band: the page then keeps the driver's margins, which
// change nothing of where it is drawn. A driver that takes sizes of the
// user's may take the refused layout's mode all the same, out of full-page
// mode: the mode is set again after each change, whatever the driver took.
bool setPageOf(QPagedPaintDevice& device, const VSPage& page, const QPageSize& size)
{
    // Orientation 1 is landscape and any other value portrait, as in VSPage::Width().
    const QPageLayout::Orientation orientation = page.Orientation() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
    QPageLayout layout(size, orientation, QMarginsF(0, 0, 0, 0));
    layout.setMode(QPageLayout::FullPageMode);
    QPrinter* printer = dynamic_cast<QPrinter*>(&device);
    // Only a QPrinter has a full-page flag; other paged devices are left as they are.
    const auto fullPage = [printer] {
        if (printer)
            printer->setFullPage(true);
    };
    // The whole layout is tried at once first; a driver may refuse it because of its zero margins.
    const bool taken = device.setPageLayout(layout);
    fullPage();
    if (taken)
        return true;
    // On refusal, size and orientation are set one by one, each followed by a return to full-page
    // mode.
    device.setPageSize(size);
    fullPage();
    device.setPageOrientation(orientation);
    fullPage();
    const QPageLayout now = device.pageLayout();
    // The answer is what the device ended up with, not what the calls returned: an equivalent size
    // in the page's orientation.
    return now.pageSize().isEquivalentTo(size) && now.orientation() == orientation;
}

Qt::Alignment horizontalOf(int16_t code)
{
    // The double modulo maps any code, negative ones included, into 0..3: 5 gives 1 (right) and -1
    // gives 3 (centre). Codes 4 and above thus share the horizontal alignment of code minus 4.
    switch (((code % 4) + 4) % 4) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignJustify;
    case 3: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

} // namespace

// Scale at which a page fits on a sheet, never above 1; an empty size on either side gives 1.
double vsprint::fitOn(const VSPage& page, const QPageSize& sheet)
{
    const QSizeF points = sheet.size(QPageSize::Point);
    if (page.PaperWidth() <= 0 || page.PaperHeight() <= 0 || points.isEmpty())
        return 1;
    // A sheet's points times 20 are twips. An A3 page (16838 x 23811 twips) on an A4 sheet (about
    // 11906 x 16838 twips) gives about 0.707; a page smaller than its sheet keeps 1.
    return std::min({1.0, points.width() * 20 / page.PaperWidth(), points.height() * 20 / page.PaperHeight()});
}

QPageSize vsprint::pageSizeOf(const VSPage& page)
{
    if (const PaperEntry* e = paperEntry(page.PaperCode()))
        return QPageSize(e->id);
    // A code not in the table gives the page's exact size in points (twips / 20); ExactMatch keeps
    // Qt from replacing it with a nearby standard size.
    return QPageSize(QSizeF(page.PaperWidth() / 20.0, page.PaperHeight() / 20.0), QPageSize::Point,
                     QString(), QPageSize::ExactMatch);
}

// ---------------------------------------------------------------- tables

struct VSPrinter::Table {
    // width is in twips; fixed is set only for a width above zero, and columns without it share
    // the remaining width in EndTable.
    struct Column { double width = 0; int16_t align = taLeftTop; bool fixed = false; };
    // back -1 is no colour and align -1 is the column's alignment; boldSet records that bold was
    // set on the cell.
    struct CellProps { bool bold = false; int32_t back = -1; int16_t align = -1; bool boldSet = false; };
    std::vector<Column> columns;
    std::vector<QStringList> rows;   // rows[0] = header
    // Keyed by (row, column): row 0 is the header, columns count from 1.
    std::map<std::pair<int, int>, CellProps> props;
    bool headerStyle = false;
    bool added = false;

    int colCount() const { return int(columns.size()); }
    // Body rows only, rows[0] being the header.
    int rowCount() const { return int(rows.size()) - 1; }
    // Keeps n + 1 entries and pads each row up to the column count with empty strings; longer rows
    // are left as they are.
    void setRowCount(int n)
    {
        n = qMax(0, n);
        rows.resize(size_t(n + 1));
        for (auto& r : rows)
            while (r.size() < colCount())
                r.append(QString());
    }
};

// ---------------------------------------------------------------- life

namespace {
// Shared by every VSPrinter: pages stay in memory until their estimated size passes this limit, 16
// MiB by default.
size_t g_memoryForPages = size_t(16) << 20;
}

size_t VSPrinter::MemoryForPages()
{
    return g_memoryForPages;
}

void VSPrinter::setMemoryForPages(size_t bytes)
{
    g_memoryForPages = bytes;
}

VSPrinter::VSPrinter(QObject* parent) : QObject(parent), m_Device(DefaultDevice())
{
}

VSPrinter::~VSPrinter()
{
    for (auto& p : m_Pages)
        p->end();
}

// ---------------------------------------------------------------- printers

void VSPrinter::setPrinterSource(PrinterSource source)
{
    // The source replaces the system's list of printers for every printer object, as used by
    // tests.
    cupsqueue::setPrinterSource(std::move(source));
}

QString VSPrinter::DefaultDevice()
{
    // The system default if it is in the list, otherwise the first queue that takes jobs,
    // otherwise the PDF device.
    const QStringList printers = cupsqueue::printers();
    const QString def = cupsqueue::systemDefault();
    if (printers.contains(def))
        return def;
    // No default: the first printer that would print a job now. A stopped
    // queue would hold it, a refusing one lose it.
    for (const QString& name : printers)
        if (!cupsqueue::holds(name))
            return name;
    return PdfDevice();
}

QString VSPrinter::ProposedDevice(const QString& device)
{
    // The given device is kept when it is the PDF device or a queue that takes jobs; an empty name
    // or a holding queue falls back to the default, then to any queue that takes jobs, then to the
    // PDF device.
    if (device == PdfDevice() || (!device.isEmpty() && !cupsqueue::holds(device)))
        return device;
    const QString def = DefaultDevice();
    if (def == PdfDevice() || !cupsqueue::holds(def))
        return def;
    for (const QString& name : cupsqueue::printers())
        if (!cupsqueue::holds(name))
            return name;
    return PdfDevice();
}

QString VSPrinter::ServerAway()
{
    // A test's list of printers has no server to ask.
    if (cupsqueue::hasPrinterSource())
        return QString();
    const cupsqueue::Server server = cupsqueue::server();
    if (server.state != cupsqueue::Server::Away)
        return QString();
    // The French message is made only when the server is away.
    return QStringLiteral("le serveur d'impression %1 ne répond pas (%2)").arg(server.name, server.reason);
}

bool VSPrinter::TakesJobs(const QString& device)
{
    return device == PdfDevice() || !cupsqueue::holds(device);
}

QString VSPrinter::queueReasons(const QStringList& keywords, const QString& message)
{
    return cupsqueue::reasonsInFrench(keywords, message);
}

const QStringList& VSPrinter::printers(bool refresh) const
{
    // The list is read once and reused until a caller asks for a refresh.
    if (refresh || !m_PrintersRead) {
        m_Printers = cupsqueue::printers();
        m_PrintersRead = true;
    }
    return m_Printers;
}

int VSPrinter::NDevices() const
{
    // Refreshes the list and adds one for the PDF device, which Devices() gives at the index just
    // past the printers.
    return int(printers(true).size()) + 1;
}

QString VSPrinter::Devices(int index) const
{
    // Uses the list NDevices() last read, so indexes stay the same between the two calls.
    const QStringList& list = printers(false);
    if (index >= 0 && index < list.size())
        return list.at(index);
    return index == list.size() ? PdfDevice() : QString();
}

QString VSPrinter::Device() const
{
    return m_Device;
}

void VSPrinter::setDevice(const QString& name)
{
    // An empty name chooses the default device again rather than raising an error.
    if (name.isEmpty()) {
        m_Device = DefaultDevice();
        return;
    }
    // When the print server is away the list cannot be checked, so any name is taken.
    if (name == PdfDevice() || printers(true).contains(name) || !ServerAway().isEmpty()) {
        m_Device = name;
        return;
    }
    // An unknown name leaves the device unchanged.
    RaiseError(errPrinterUnavailable);
}

QString VSPrinter::Driver() const
{
    return DriverOf(m_Device);
}

QString VSPrinter::DriverOf(const QString& device)
{
    if (device == PdfDevice())
        return PdfDevice();
    return cupsqueue::driver(device);
}

// ---------------------------------------------------------------- paper

bool VSPrinter::paperSizeOf(int16_t code, double& width, double& height)
{
    const PaperEntry* e = paperEntry(code);
    if (!e)
        return false;
    // Rounded to whole twips: A4's 210 mm gives 210 x 1440 / 25.4 = 11905.5, so 11906.
    width = qRound(e->widthMm * kTwipsPerMm);
    height = qRound(e->heightMm * kTwipsPerMm);
    return true;
}

bool VSPrinter::PaperSupported(int16_t code) const
{
    const PaperEntry* e = paperEntry(code);
    // PaperUser is accepted although it has no entry in the table.
    if (!e && code != PaperUser)
        return false;
    // The PDF device takes every paper, custom sizes included.
    if (m_Device == PdfDevice())
        return true;
    if (code == PaperUser)
        return cupsqueue::takesCustomSizes(m_Device);
    return cupsqueue::hasPaper(m_Device, e->id);
}

void VSPrinter::setPaperSize(int16_t code)
{
    // For PaperUser paperSizeOf fails, so the width and height already set are kept.
    if (!paperEntry(code) && code != PaperUser) {
        RaiseError(errUnsupported);
        return;
    }
    m_PaperSize = code;
    double w = 0, h = 0;
    if (paperSizeOf(code, w, h)) {
        m_PaperWidth = w;
        m_PaperHeight = h;
    }
}

void VSPrinter::setPaperHeight(double twips)
{
    if (twips <= 0) {
        RaiseError(errUnsupported);
        return;
    }
    m_PaperHeight = twips;
    // Setting either dimension makes the paper custom, even to a standard paper's size.
    m_PaperSize = PaperUser;
}

void VSPrinter::setPaperWidth(double twips)
{
    if (twips <= 0) {
        RaiseError(errUnsupported);
        return;
    }
    m_PaperWidth = twips;
    m_PaperSize = PaperUser;
}

void VSPrinter::setOrientation(int16_t value)
{
    // Any value other than 1 becomes portrait (0).
    m_Orientation = value == 1 ? 1 : 0;
}

// ---------------------------------------------------------------- documents

int VSPrinter::CurrentPage() const
{
    // While a document is open the current page is the last one begun; 0 when none is open.
    return m_DocOpen ? int(m_Pages.size()) : 0;
}

int VSPrinter::PageCount() const
{
    return int(m_Pages.size());
}

const VSPage* VSPrinter::Page(int number) const
{
    if (number < 1 || number > int(m_Pages.size()))
        return nullptr;
    return m_Pages[size_t(number - 1)].get();
}

double VSPrinter::PageWidth() const
{
    // While a document is open this is the page being drawn, with the paper it began with;
    // otherwise the size the next page would get.
    if (m_DocOpen && !m_Pages.empty())
        return m_Pages.back()->Width();
    return m_Orientation == 1 ? m_PaperHeight : m_PaperWidth;
}

double VSPrinter::PageHeight() const
{
    if (m_DocOpen && !m_Pages.empty())
        return m_Pages.back()->Height();
    return m_Orientation == 1 ? m_PaperWidth : m_PaperHeight;
}

void VSPrinter::StartDoc()
{
    // A second StartDoc leaves the open document as it is.
    if (m_DocOpen) {
        RaiseError(errDocOpen);
        return;
    }
    // The previous document's pages are dropped only here and in KillDoc, so after EndDoc they
    // stay for the preview and printing.
    dropDocument();
    m_Error = errNone;
    m_DocOpen = true;
    // A new document already has page 1 begun, so drawing can start at once.
    beginPage();
    emit documentChanged();
    emit docStarted();
}

void VSPrinter::EndDoc()
{
    if (!m_DocOpen)
        return;
    // The last page gets its header, footer and spooling before the document is closed.
    closePage();
    m_DocOpen = false;
    m_Table.reset();
    emit docEnded();
    emit documentChanged();
}

void VSPrinter::KillDoc()
{
    // docEnded is emitted only when a document was open, documentChanged in every case.
    const bool open = m_DocOpen;
    dropDocument();
    m_DocOpen = false;
    if (open)
        emit docEnded();
    emit documentChanged();
}

void VSPrinter::dropDocument()
{
    // Each page's painter is ended before the pages are destroyed.
    for (auto& p : m_Pages)
        p->end();
    m_Pages.clear();
    // Dropping the pages first lets the spool file's last reference go here.
    m_Spool.reset();
    m_PagesBytes = 0;
    m_Table.reset();
}

void VSPrinter::NewPage()
{
    if (!m_DocOpen)
        return;
    closePage();
    beginPage();
}

void VSPrinter::beginPage()
{
    // A page takes the paper, size and orientation set at the moment it begins; later changes
    // apply only to the pages after it.
    auto page = std::make_unique<VSPage>(int(m_Pages.size()) + 1, m_PaperWidth, m_PaperHeight,
                                         m_Orientation, m_PaperSize);
    QPainter* p = page->begin();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setRenderHint(QPainter::TextAntialiasing, true);
    m_Pages.push_back(std::move(page));
    // Each page starts with the current position at its top-left margin.
    m_CurrentX = m_MarginLeft;
    m_CurrentY = m_MarginTop;
}

void VSPrinter::closePage()
{
    VSPage* page = m_Pages.back().get();
    // Emitted while the page is still the last one and open, so a handler can still draw on it
    // through hDC().
    emit pageFooter(page->Number());
    if (QPainter* p = page->painter()) {
        if (!m_Header.isEmpty())
            drawHeaderFooter(p, m_Header, m_MarginHeader, page->Number());
        if (!m_Footer.isEmpty())
            drawHeaderFooter(p, m_Footer, page->Height() - m_MarginFooter, page->Number());
    }
    page->end();
    // While the estimate stays at or below the limit the page is kept and its bytes counted; once
    // it is passed, every later page is spooled. With 3 MiB pages and 16 MiB: pages 1 to 6 are
    // kept (15 MiB before page 6), page 7 onward spooled.
    if (m_PagesBytes <= MemoryForPages()) {
        m_PagesBytes += page->MemoryBytes();
    } else {
        if (!m_Spool) {
            QString folder = appfolders::tempFolder();
            // With no application temporary folder the system one is used.
            if (folder.isEmpty())
                folder = QDir::tempPath();
            auto file = std::make_shared<QTemporaryFile>(folder + QStringLiteral("/spool-XXXXXX.tmp"));
            // When the file cannot be opened the page stays in memory, and the next page tries
            // again.
            if (file->open())
                m_Spool = file;
        }
        // When spoolTo fails the page keeps its operations in memory.
        if (m_Spool)
            page->spoolTo(m_Spool);
    }
}

void VSPrinter::drawHeaderFooter(QPainter* p, const QString& text, double top, int page)
{
    prepare(p);
    QFont f(m_HdrFontName);
    // Points times 20 give twips, the pixel size on the page's 1440 dpi device: 10 points is 200.
    f.setPixelSize(qMax(1, qRound(m_HdrFontSize * 20)));
    f.setBold(m_HdrFontBold);
    f.setItalic(m_HdrFontItalic);
    p->setFont(f);
    const QColor ink = toQColor(m_TextColor);
    p->setPen(ink.isValid() ? ink : QColor(Qt::black));
    // Up to three parts split by '|' go left, centre and right; "%d" in each becomes the page
    // number, and empty parts draw nothing.
    const QStringList parts = text.split(QLatin1Char('|'));
    // The box is twice the page's height, so the text is never cut vertically; only its top
    // matters.
    const QRectF box(m_MarginLeft, top, PageWidth() - m_MarginLeft - m_MarginRight, PageHeight() * 2);
    const Qt::Alignment aligns[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        QString part = parts.at(i);
        part.replace(QLatin1String("%d"), QString::number(page));
        part.remove(QLatin1Char('\r'));
        if (!part.isEmpty())
            p->drawText(box, int(aligns[i] | Qt::AlignTop), part);
    }
}

// ---------------------------------------------------------------- drawing

QColor VSPrinter::toQColor(int32_t bgr)
{
    // System colour codes are resolved first; anything else in 0..0xFFFFFF is read as
    // blue-green-red, so 0x0000FF is red (255, 0, 0). Any other value gives an invalid colour,
    // which callers take as no pen, no brush or black text.
    if (QColor sys; syscolours::resolve(bgr, &sys))
        return sys;
    if (bgr < 0 || bgr > 0xFFFFFF)
        return QColor();
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QPainter* VSPrinter::hDC() const
{
    // Null when no document is open, and every drawing method then does nothing.
    if (!m_DocOpen || m_Pages.empty())
        return nullptr;
    return m_Pages.back()->painter();
}

void VSPrinter::prepare(QPainter* p) const
{
    // Undoes a transform, clip or opacity that a caller drawing through hDC() may have left, so
    // each call draws in plain page twips; nothing is set when the state is already plain.
    if (!p->worldTransform().isIdentity())
        p->resetTransform();
    if (p->hasClipping())
        p->setClipping(false);
    if (p->opacity() != 1.0)
        p->setOpacity(1.0);
}

void VSPrinter::applyPen(QPainter* p) const
{
    const QColor c = toQColor(m_PenColor);
    // A transparent style or an invalid colour gives no pen at all.
    if (m_PenStyle == psTransparent || !c.isValid()) {
        p->setPen(Qt::NoPen);
        return;
    }
    Qt::PenStyle style = Qt::SolidLine;
    switch (m_PenStyle) {
    case psDash: style = Qt::DashLine; break;
    case psDot: style = Qt::DotLine; break;
    case psDashDot: style = Qt::DashDotLine; break;
    case psDashDotDot: style = Qt::DashDotDotLine; break;
    default: break;
    }
    // Width in twips, negatives raised to 0, which Qt draws as a one-pixel cosmetic line.
    p->setPen(QPen(QBrush(c), qMax(0, m_PenWidth), style, Qt::SquareCap, Qt::MiterJoin));
}

void VSPrinter::applyBrush(QPainter* p) const
{
    const QColor c = toQColor(m_BrushColor);
    if (m_BrushStyle == bsTransparent || !c.isValid()) {
        p->setBrush(Qt::NoBrush);
        return;
    }
    // The six hatch styles get a tiled brush; any other non-transparent style is solid.
    switch (m_BrushStyle) {
    case bsHorizontal:
    case bsVertical:
    case bsUpDiagonal:
    case bsDownDiagonal:
    case bsCross:
    case bsDiagCross:
        p->setBrush(hatchBrush(m_BrushStyle, c));
        return;
    default:
        p->setBrush(QBrush(c, Qt::SolidPattern));
        return;
    }
}

// A hatch is a tile of one pitch (60 twips, about 1 mm) in page twips, so it
// keeps its size on paper, in a PDF and in the preview at any zoom. The tile
// is transparent between its lines, as a hatch brush is.
QBrush VSPrinter::hatchBrush(int16_t style, const QColor& colour)
{
    // A pitch of 60 twips gives 24 hatch lines per inch, each 12 twips thick.
    constexpr int pitch = 60, line = 12;
    // Static cache keyed by style and colour, shared by every printer: each tile is drawn once.
    static QHash<QPair<int, QRgb>, QImage> tiles;
    const auto key = qMakePair(int(style), colour.rgba());
    auto it = tiles.find(key);
    if (it == tiles.end()) {
        QImage tile(pitch, pitch, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        QPainter t(&tile);
        t.setRenderHint(QPainter::Antialiasing, true);
        t.setPen(Qt::NoPen);
        t.setBrush(colour);
        const bool hor = style == bsHorizontal || style == bsCross;
        const bool ver = style == bsVertical || style == bsCross;
        const bool up = style == bsUpDiagonal || style == bsDiagCross;
        const bool down = style == bsDownDiagonal || style == bsDiagCross;
        if (hor)
            t.drawRect(QRectF(0, (pitch - line) / 2.0, pitch, line));
        if (ver)
            t.drawRect(QRectF((pitch - line) / 2.0, 0, line, pitch));
        // Diagonals are drawn with their neighbours, so tiles join seamlessly.
        auto diagonal = [&](bool rising) {
            // Shifts of -60, 0 and 60 also draw the neighbouring tiles' bands, so the parts that
            // cross this tile's edges are included.
            for (int shift = -pitch; shift <= pitch; shift += pitch) {
                QPolygonF band;
                // A 45-degree band that is 2 x 8.485 twips wide horizontally is 12 twips thick
                // across its length.
                const double h = line * 0.7071;
                if (rising)
                    band << QPointF(shift - h, pitch) << QPointF(shift + pitch - h, 0)
                         << QPointF(shift + pitch + h, 0) << QPointF(shift + h, pitch);
                else
                    band << QPointF(shift - h, 0) << QPointF(shift + pitch - h, pitch)
                         << QPointF(shift + pitch + h, pitch) << QPointF(shift + h, 0);
                t.drawPolygon(band);
            }
        };
        if (up)
            diagonal(true);
        if (down)
            diagonal(false);
        t.end();
        it = tiles.insert(key, tile);
    }
    QBrush brush(*it);
    brush.setColor(colour);
    return brush;
}

void VSPrinter::DrawLine(double x1, double y1, double x2, double y2)
{
    QPainter* p = hDC();
    if (!p)
        return;
    prepare(p);
    applyPen(p);
    p->drawLine(QLineF(x1, y1, x2, y2));
}

void VSPrinter::DrawRectangle(double x1, double y1, double x2, double y2)
{
    QPainter* p = hDC();
    if (!p)
        return;
    prepare(p);
    applyPen(p);
    applyBrush(p);
    // Normalising makes the rectangle the same whichever opposite corners are given, in any order.
    p->drawRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
}

QList<QPointF> VSPrinter::parsePoints(const QString& points)
{
    // Values are separated by spaces, each an optional '-' then ASCII digits. A value above
    // 100000000 throws error 6; a sign or character without digits throws error 5, so "12,5" and
    // "- 3" both fail. An odd last value is dropped: "0 0 100 -50 7" gives (0, 0) and (100, -50).
    QList<double> values;
    const int n = int(points.size());
    int i = 0;
    while (i < n) {
        const QChar ch = points.at(i);
        if (ch == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        bool negative = false;
        if (ch == QLatin1Char('-')) {
            negative = true;
            ++i;
        }
        const int start = i;
        qint64 v = 0;
        while (i < n && points.at(i).isDigit() && points.at(i).unicode() < 128) {
            v = v * 10 + (points.at(i).unicode() - '0');
            // The check inside the digit loop keeps the value from overflowing however many digits
            // follow.
            if (v > 100000000)
                throw apperr::error(6);
            ++i;
        }
        if (i == start)
            throw apperr::error(5);
        values.append(negative ? -double(v) : double(v));
    }
    QList<QPointF> out;
    for (qsizetype k = 0; k + 1 < values.size(); k += 2)
        out.append(QPointF(values.at(k), values.at(k + 1)));
    return out;
}

void VSPrinter::drawPointList(const QString& points, bool closed)
{
    // The points are parsed before hDC() is checked, so a malformed string throws even when no
    // document is open.
    const QList<QPointF> pts = parsePoints(points);
    QPainter* p = hDC();
    // Fewer than two points draws nothing.
    if (!p || pts.size() < 2)
        return;
    prepare(p);
    applyPen(p);
    if (closed) {
        applyBrush(p);
        p->drawPolygon(QPolygonF(pts));
    } else {
        p->drawPolyline(QPolygonF(pts));
    }
}

void VSPrinter::Polyline(const QString& points)
{
    drawPointList(points, false);
}

void VSPrinter::Polygon(const QString& points)
{
    drawPointList(points, true);
}

// ---------------------------------------------------------------- text

QFont VSPrinter::currentFont() const
{
    QFont f(m_FontName);
    // Points to twips, at least 1 so a tiny size still gives a usable font.
    f.setPixelSize(qMax(1, qRound(m_FontSize * 20)));
    f.setBold(m_FontBold);
    f.setItalic(m_FontItalic);
    f.setUnderline(m_FontUnderline);
    f.setStrikeOut(m_FontStrikethru);
    return f;
}

double VSPrinter::TextWidth(const QString& text) const
{
    // Measured in twips with the current font, with no document needed.
    return QFontMetricsF(currentFont()).horizontalAdvance(text);
}

void VSPrinter::Text(const QString& text)
{
    QPainter* p = hDC();
    if (!p || text.isEmpty())
        return;
    prepare(p);
    const QFont f = currentFont();
    const QFontMetricsF fm(f);
    const double w = fm.horizontalAdvance(text);
    const double right = PageWidth() - m_MarginRight;
    double x = m_CurrentX;
    const Qt::Alignment h = horizontalOf(m_TextAlign);
    // Right alignment ends the text at the right margin, centring places it between the current X
    // and that margin; left and justify start at the current X.
    if (h == Qt::AlignRight)
        x = right - w;
    else if (h == Qt::AlignHCenter)
        x = m_CurrentX + (right - m_CurrentX - w) / 2;
    // Codes 4 and above take the current Y as the text's top and add the ascent; below 4 it is the
    // baseline.
    const double baseline = m_TextAlign >= 4 ? m_CurrentY + fm.ascent() : m_CurrentY;
    p->setFont(f);
    const QColor ink = toQColor(m_TextColor);
    p->setPen(ink.isValid() ? ink : QColor(Qt::black));
    p->drawText(QPointF(x, baseline), text);
    // Only X moves, to the text's end, so consecutive Text calls continue the same line.
    m_CurrentX = x + w;
}

void VSPrinter::Paragraph(const QString& text)
{
    QPainter* p = hDC();
    if (!p)
        return;
    const double left = m_MarginLeft + m_IndentLeft;
    // The text width is at least 100 twips, even when the margins and indents leave less.
    const double width = qMax(100.0, PageWidth() - m_MarginRight - m_IndentRight - left);
    QString body = text;
    body.remove(QLatin1Char('\r'));
    // Newlines become line separators, so the paragraph breaks there without starting a new
    // paragraph in the layout.
    body.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont f = currentFont();
    QTextLayout layout(body, f);
    QTextOption option(horizontalOf(m_TextAlign));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // The first pass places the lines from y 0 to get their heights; the second pass below places
    // them on the pages.
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();

    double top = m_CurrentY + m_SpaceBefore;
    const QColor ink = toQColor(m_TextColor);
    const double bottom = PageHeight() - m_MarginBottom;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // A line that would cross the bottom margin starts a new page, unless it is already at the
        // top margin: a line taller than the page is drawn anyway instead of opening pages without
        // end.
        if (top + line.height() > bottom && top > m_MarginTop) {
            NewPage();
            top = m_MarginTop;
        }
        // NewPage gives a new painter, so it is read again for every line.
        p = hDC();
        prepare(p);
        p->setPen(ink.isValid() ? ink : QColor(Qt::black));
        // draw() adds the line's own y from the first pass, so it is subtracted to put the line at
        // top.
        line.draw(p, QPointF(left, top - line.y()));
        top += line.height();
    }
    // X returns to the left margin and Y goes below the last line plus the space after.
    m_CurrentY = top + m_SpaceAfter;
    m_CurrentX = m_MarginLeft;
}

// ---------------------------------------------------------------- tables

void VSPrinter::StartTable()
{
    // A table in progress is dropped with its text and cell settings.
    m_Table = std::make_unique<Table>();
}

void VSPrinter::AddTable(const QString& format, const QString& header, const QString& body)
{
    if (!m_Table)
        StartTable();
    Table& t = *m_Table;
    // Each '|'-separated item is an optional alignment sign ('<' left, '>' right, '^' centre, '='
    // justify) then a width: ">1440" is a right-aligned column one inch wide, "^" a centred column
    // sharing the free width.
    t.columns.clear();
    for (const QString& column : format.split(QLatin1Char('|'))) {
        Table::Column col;
        QString item = column.trimmed();
        if (!item.isEmpty()) {
            switch (item.at(0).unicode()) {
            case '<': col.align = taLeftTop; item.remove(0, 1); break;
            case '>': col.align = taRightTop; item.remove(0, 1); break;
            case '^': col.align = taCenterTop; item.remove(0, 1); break;
            case '=': col.align = taJustTop; item.remove(0, 1); break;
            default: break;
            }
            bool ok = false;
            const double w = item.trimmed().toDouble(&ok);
            if (ok && w > 0) {
                col.width = w;
                col.fixed = true;
            }
        }
        t.columns.push_back(col);
    }
    t.rows.clear();
    // Row 0 is the header, an empty list when there is none; body rows are separated by ';' and
    // their cells by '|'.
    t.rows.push_back(header.isEmpty() ? QStringList() : header.split(QLatin1Char('|')));
    if (!body.isEmpty())
        for (const QString& row : body.split(QLatin1Char(';')))
            t.rows.push_back(row.split(QLatin1Char('|')));
    // Pads every row to the number of columns.
    t.setRowCount(t.rowCount());
    t.added = true;
}

QVariant VSPrinter::TableCell(int16_t setting, int row, int col) const
{
    if (!m_Table)
        return QVariant();
    const Table& t = *m_Table;
    switch (setting) {
    case tcRows: return t.rowCount();
    case tcCols: return t.colCount();
    case tcColWidth:
        return col >= 1 && col <= t.colCount() ? QVariant(t.columns[size_t(col - 1)].width) : QVariant();
    // Row 0 reads the header; a cell outside the rows gives an empty string.
    case tcText:
        if (row >= 0 && row < int(t.rows.size()) && col >= 1 && col <= t.rows[size_t(row)].size())
            return t.rows[size_t(row)].at(col - 1);
        return QString();
    case tcRowHeader: return t.headerStyle;
    default: {
        // Other settings read the cell's own properties; a cell with none gives an empty QVariant.
        auto it = t.props.find({row, col});
        if (it == t.props.end())
            return QVariant();
        if (setting == tcFontBold) return it->second.bold;
        if (setting == tcBackColor) return it->second.back;
        if (setting == tcAlign) return it->second.align;
        return QVariant();
    }
    }
}

void VSPrinter::setTableCell(int16_t setting, int row1, int col1, int row2, int col2, const QVariant& value)
{
    if (!m_Table)
        StartTable();
    Table& t = *m_Table;
    // tcRows sets the number of body rows and ignores the cell range.
    if (setting == tcRows) {
        t.setRowCount(value.toInt());
        return;
    }
    // A second row or column of 0 or below means the range is the first cell alone.
    if (row2 <= 0) row2 = row1;
    if (col2 <= 0) col2 = col1;
    if (setting == tcRowHeader) {
        // Accepts either a number or a boolean.
        t.headerStyle = value.toInt() != 0 || value.toBool();
        return;
    }
    for (int c = col1; c <= col2; ++c) {
        // Columns outside the table are skipped; settings never add columns.
        if (c < 1 || c > t.colCount())
            continue;
        if (setting == tcColWidth) {
            t.columns[size_t(c - 1)].width = value.toDouble();
            t.columns[size_t(c - 1)].fixed = value.toDouble() > 0;
            continue;
        }
        for (int r = row1; r <= row2; ++r) {
            if (r < 0)
                continue;
            if (setting == tcText) {
                // Writing past the last row grows the table to r body rows, so row r exists and is
                // padded.
                if (r >= int(t.rows.size()))
                    t.setRowCount(r);
                t.rows[size_t(r)][c - 1] = value.toString();
            } else {
                // The properties entry is created the first time a cell is set.
                Table::CellProps& props = t.props[{r, c}];
                if (setting == tcFontBold) { props.bold = value.toBool(); props.boldSet = true; }
                else if (setting == tcBackColor) props.back = value.toInt();
                else if (setting == tcAlign) props.align = int16_t(value.toInt());
            }
        }
    }
}

void VSPrinter::EndTable()
{
    // The table is taken out of m_Table first, so it is gone after this call even when nothing is
    // drawn.
    std::unique_ptr<Table> owned = std::move(m_Table);
    QPainter* p = hDC();
    if (!owned || !p || owned->colCount() == 0)
        return;
    Table& t = *owned;
    const double left = m_MarginLeft + m_IndentLeft;
    const double free = PageWidth() - m_MarginRight - m_IndentRight - left;
    double fixedTotal = 0;
    int loose = 0;
    for (const auto& c : t.columns) {
        if (c.fixed) fixedTotal += c.width;
        else ++loose;
    }
    // Columns without a width share what the fixed ones leave, at least 300 twips each: 9000 free,
    // two fixed of 1440 and two loose give (9000 - 2880) / 2 = 3060 each.
    const double share = loose > 0 ? qMax(300.0, (free - fixedTotal) / loose) : 0;
    std::vector<double> widths;
    for (const auto& c : t.columns)
        widths.push_back(c.fixed ? c.width : share);

    // Cell padding in twips: 60 left and right, 30 top and bottom.
    const double padX = 60, padY = 30;
    const QFont base = currentFont();
    const QColor ink = toQColor(m_TextColor).isValid() ? toQColor(m_TextColor) : QColor(Qt::black);
    // The header row is drawn when the header style is set or any header cell has text.
    const bool hasHeader = t.headerStyle || std::any_of(t.rows[0].begin(), t.rows[0].end(),
                                                        [](const QString& s) { return !s.isEmpty(); });

    auto cellFont = [&](int r, int c) {
        QFont f = base;
        auto it = t.props.find({r, c});
        // A cell is bold when it is in a header with the header style or was set bold explicitly.
        if ((r == 0 && t.headerStyle) || (it != t.props.end() && it->second.boldSet && it->second.bold))
            f.setBold(true);
        return f;
    };
    // One laid-out text per cell: measured once, drawn from the same layout.
    struct Cell { std::unique_ptr<QTextLayout> layout; };
    auto layoutRow = [&](int r, std::vector<Cell>& cells) {
        cells.clear();
        cells.resize(size_t(t.colCount()));
        // An empty row still gets one line of height, from the font of its first cell.
        double h = QFontMetricsF(cellFont(r, 1)).height();
        for (int c = 1; c <= t.colCount(); ++c) {
            const QString s = c <= t.rows[size_t(r)].size() ? t.rows[size_t(r)].at(c - 1) : QString();
            if (s.isEmpty())
                continue;
            int16_t align = t.columns[size_t(c - 1)].align;
            auto it = t.props.find({r, c});
            if (it != t.props.end() && it->second.align >= 0)
                align = it->second.align;
            QString body = s;
            body.remove(QLatin1Char('\r'));
            body.replace(QLatin1Char('\n'), QChar::LineSeparator);
            auto layout = std::make_unique<QTextLayout>(body, cellFont(r, c));
            QTextOption option(horizontalOf(align));
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout->setTextOption(option);
            layout->beginLayout();
            double lh = 0;
            // The text width is the column less its padding, at least 1 twip.
            const double inner = qMax(1.0, widths[size_t(c - 1)] - 2 * padX);
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(inner);
                line.setPosition(QPointF(0, lh));
                lh += line.height();
            }
            layout->endLayout();
            h = qMax(h, lh);
            cells[size_t(c - 1)].layout = std::move(layout);
        }
        // Two lines of 240 twips give 480 + 2 x 30 = 540.
        return h + 2 * padY;
    };
    auto drawRow = [&](int r, const std::vector<Cell>& cells, double y, double h) {
        QPainter* painter = hDC();
        prepare(painter);
        double x = left;
        for (int c = 1; c <= t.colCount(); ++c) {
            const double w = widths[size_t(c - 1)];
            const QRectF cell(x, y, w, h);
            auto it = t.props.find({r, c});
            int32_t back = it != t.props.end() ? it->second.back : -1;
            // A styled header without its own colour gets a light grey background.
            if (back < 0 && r == 0 && t.headerStyle)
                back = 0xE0E0E0;
            const QColor fill = toQColor(back);
            // Every cell, empty or not, gets a black border 10 twips wide.
            painter->setPen(QPen(QBrush(Qt::black), 10, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter->setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
            painter->drawRect(cell);
            if (const QTextLayout* layout = cells[size_t(c - 1)].layout.get()) {
                painter->setPen(ink);
                layout->draw(painter, QPointF(x + padX, y + padY));
            }
            x += w;
        }
    };

    double y = m_CurrentY + m_SpaceBefore;
    const double bottom = PageHeight() - m_MarginBottom;
    std::vector<Cell> header, cells;
    const double headerH = hasHeader ? layoutRow(0, header) : 0;
    if (hasHeader) {
        // The header starts a new page when it does not fit, unless it is already at the top.
        if (y + headerH > bottom && y > m_MarginTop) {
            NewPage();
            y = m_MarginTop;
        }
        drawRow(0, header, y, headerH);
        y += headerH;
    }
    for (int r = 1; r <= t.rowCount(); ++r) {
        const double h = layoutRow(r, cells);
        // A row directly under the header at the top of a page is drawn even when too tall, so an
        // oversized row cannot open pages without end.
        if (y + h > bottom && y > m_MarginTop + headerH) {
            NewPage();
            y = m_MarginTop;
            // The header is repeated on later pages only with the header style; a header without
            // it appears only on the first page.
            if (hasHeader && t.headerStyle) {
                drawRow(0, header, y, headerH);
                y += headerH;
            }
        }
        drawRow(r, cells, y, h);
        y += h;
    }
    m_CurrentY = y + m_SpaceAfter;
    m_CurrentX = m_MarginLeft;
}

// ---------------------------------------------------------------- pages on a device

bool VSPrinter::renderTo(QPagedPaintDevice& device, const QString& deviceName, const QList<int>& pages, QString& failure,
                         QList<Notice>& notices, const QList<QPair<QPageSize, QPageSize>>& sheets)
{
    // Qt's PDF output allocates and frees buffers of several megabytes for
    // every page: keep them in the heap rather than mapping them again.
    memorytuning::keepFreedMemory();
    // The painter is begun on the first page only after that page's layout is set.
    QPainter painter;
    bool said = false;   // a page on another paper or orientation, said once
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // The page numbers in pages must lie within 1..PageCount(); Page() gives null outside it.
        const VSPage& page = *Page(pages[i]);
        const QPageSize own = vsprint::pageSizeOf(page);
        QPageSize sheet = own;
        // A later matching pair overrides an earlier one.
        for (const auto& [paper, other] : sheets)
            if (paper.isEquivalentTo(own))
                sheet = other;
        // A page that could not get its paper is still printed; the notice is given for the first
        // such page only.
        if (!setPageOf(device, page, sheet) && !said) {
            // The print goes on: what the page came out on is said.
            said = true;
            const QPageLayout now = device.pageLayout();
            const QString line = QStringLiteral("Impression : la page %1 (%2 %3) sort en %4 %5, seul format que l'imprimante accepte")
                                     .arg(pages[i])
                                     .arg(paperName(page), page.Orientation() == 1 ? QStringLiteral("paysage") : QStringLiteral("portrait"),
                                          now.pageSize().name(),
                                          now.orientation() == QPageLayout::Landscape ? QStringLiteral("paysage") : QStringLiteral("portrait"));
            notices << Notice{Notice::PaperMissing, deviceName, line, QString()};
        }
        // After the first page, newPage() follows the layout change so the next page comes out on
        // its own paper.
        if (i == 0) {
            if (!painter.begin(&device)) {
                failure = QStringLiteral("begin");
                return false;
            }
        } else if (!device.newPage()) {
            failure = QStringLiteral("newPage");
            return false;
        }
        const double fit = vsprint::fitOn(page, sheet);
        // Twips to device dots, times the fit: at 600 dpi and a fit of 1 this is 600 / 1440, about
        // 0.417.
        const double scale = fit * double(device.logicalDpiX()) / 1440.0;
        painter.resetTransform();
        painter.scale(scale, fit * double(device.logicalDpiY()) / 1440.0);
        // On a sheet other than its own paper, the page is cut at its
        // paper's edge, as the preview shows it.
        page.replay(&painter, !sheet.isEquivalentTo(own) || !device.pageLayout().pageSize().isEquivalentTo(own));
    }
    // end() flushes the output, and a failure there is reported like the others.
    if (!painter.end()) {
        failure = QStringLiteral("end");
        return false;
    }
    return true;
}

QString VSPrinter::paperName(const VSPage& page)
{
    if (const PaperEntry* e = paperEntry(page.PaperCode()))
        return QPageSize(e->id).name();
    // Centimetres to the millimetre, written with the French decimal comma.
    auto cm = [](double twips) {
        // 12000 twips gives 12000 x 2.54 / 1440 = 21.17, written "21,2".
        return QString::number(twips * 2.54 / 1440.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    };
    return QStringLiteral("personnalisé %1 x %2 cm").arg(cm(page.PaperWidth()), cm(page.PaperHeight()));
}

// ---------------------------------------------------------------- preview and errors

void VSPrinter::setZoom(int16_t percent)
{
    // The zoom is kept within 10..1000 percent, and nothing is emitted when it does not change.
    const int16_t z = int16_t(qBound(10, int(percent), 1000));
    if (z == m_Zoom)
        return;
    m_Zoom = z;
    emit zoomChanged();
}

void VSPrinter::RaiseError(int16_t code)
{
    // The code is stored and signalled; the call that raised it returns without drawing or
    // changing anything.
    m_Error = code;
    emit error();
}
