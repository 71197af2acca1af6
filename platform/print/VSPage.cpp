/*
 * Records everything a QPainter draws on one page and plays it back later on any other painter.
 * begin() hands out a painter on a RecordingDevice, whose RecordingEngine turns each state change
 * and drawing call into an Op in ops. Numbers go to coords, objects to pools (pens, brushes,
 * fonts, texts, transforms, paths, regions, pixmaps, images), and an Op's index, count and extra
 * fields point into them. spoolTo() writes a finished recording to a shared file and frees it;
 * ensureLoaded() reads it back on demand, with at most kReadBackPages pages loaded at once through
 * the shared g_readBack queue. replay() redraws the ops under the target painter's transform, and
 * describe() lists them as text in page twips.
 */
#include "platform/print/VSPage.h"

#include "platform/barcode/BarcodeFonts.h"
#include "platform/barcode/DataMatrixEncoder.h"

#include <QDataStream>
#include <QFile>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QtMath>
#include <cmath>
#include <deque>

namespace {

// The device reports this as its resolution, so painter coordinates on a page are twips: an inch
// is 1440 units.
constexpr int kTwipsPerInch = 1440;

// Paint engine that stores every operation into a VSPage.
class RecordingEngine : public QPaintEngine
{
public:
    // Claiming every feature makes QPainter pass each primitive, text item and pixmap straight to
    // this engine instead of breaking it into simpler calls.
    explicit RecordingEngine(VSPage* page)
        : QPaintEngine(QPaintEngine::AllFeatures), m_page(page) {}

    // The page itself holds the recording, so starting and ending only toggle the active flag.
    bool begin(QPaintDevice*) override { setActive(true); return true; }
    bool end() override { setActive(false); return true; }
    Type type() const override { return QPaintEngine::User; }

    // Each dirty flag becomes one op, in the order tested here, and replay applies them in that
    // same order. A pen or brush is added to its pool only when it differs from the last one
    // added. Transforms, background brushes, regions and clip paths are appended every time.
    void updateState(const QPaintEngineState& st) override
    {
        const auto f = st.state();
        // index points into a pool or into coords, and count is the number of coords used; extra
        // stays 0 for state ops.
        auto push = [this](VSPage::OpKind k, uint8_t mode, uint32_t index, uint32_t count = 0) {
            m_page->ops.push_back({k, mode, 0, index, count});
        };
        if (f & DirtyTransform) {
            m_page->transforms.append(st.transform());
            push(VSPage::OpTransform, 0, uint32_t(m_page->transforms.size() - 1));
        }
        if (f & DirtyPen) {
            // Only the newest pool entry is compared, so the sequence A, B, A stores three pens.
            if (m_page->pens.isEmpty() || !(m_page->pens.last() == st.pen()))
                m_page->pens.append(st.pen());
            push(VSPage::OpPen, 0, uint32_t(m_page->pens.size() - 1));
        }
        if (f & DirtyBrush) {
            if (m_page->brushes.isEmpty() || !(m_page->brushes.last() == st.brush()))
                m_page->brushes.append(st.brush());
            push(VSPage::OpBrush, 0, uint32_t(m_page->brushes.size() - 1));
        }
        if (f & DirtyBrushOrigin)
            push(VSPage::OpBrushOrigin, 0, m_page->addCoords({st.brushOrigin().x(), st.brushOrigin().y()}), 2);
        if (f & DirtyBackground) {
            // The background brush shares the brushes pool with fill brushes, with no duplicate
            // check.
            m_page->brushes.append(st.backgroundBrush());
            push(VSPage::OpBackground, 0, uint32_t(m_page->brushes.size() - 1));
        }
        if (f & DirtyBackgroundMode)
            push(VSPage::OpBackgroundMode, uint8_t(st.backgroundMode()), 0);
        if (f & DirtyClipRegion) {
            m_page->regions.append(st.clipRegion());
            // The clip operation is kept in mode, so replay can replace or intersect as the
            // original did.
            push(VSPage::OpClipRegion, uint8_t(st.clipOperation()), uint32_t(m_page->regions.size() - 1));
        }
        if (f & DirtyClipPath) {
            m_page->paths.append(st.clipPath());
            push(VSPage::OpClipPath, uint8_t(st.clipOperation()), uint32_t(m_page->paths.size() - 1));
        }
        if (f & DirtyClipEnabled)
            push(VSPage::OpClipEnabled, st.isClipEnabled() ? 1 : 0, 0);
        // The hint bitmask is stored directly in the index field rather than in coords.
        if (f & DirtyHints)
            push(VSPage::OpHints, 0, uint32_t(st.renderHints()));
        if (f & DirtyCompositionMode)
            push(VSPage::OpComposition, uint8_t(st.compositionMode()), 0);
        // Opacity takes a single coord, read back as c[op.index].
        if (f & DirtyOpacity)
            push(VSPage::OpOpacity, 0, m_page->addCoords({st.opacity()}), 1);
    }

    void drawLines(const QLineF* lines, int n) override
    {
        // first is taken before anything is appended. Each line adds x1 y1 x2 y2, so three lines
        // give count 12.
        const uint32_t first = uint32_t(m_page->coords.size());
        for (int i = 0; i < n; ++i)
            m_page->addCoords({lines[i].x1(), lines[i].y1(), lines[i].x2(), lines[i].y2()});
        m_page->ops.push_back({VSPage::OpLines, 0, 0, first, uint32_t(4 * n)});
    }
    void drawRects(const QRectF* rects, int n) override
    {
        const uint32_t first = uint32_t(m_page->coords.size());
        // Rectangles are stored as x, y, width and height.
        for (int i = 0; i < n; ++i)
            m_page->addCoords({rects[i].x(), rects[i].y(), rects[i].width(), rects[i].height()});
        m_page->ops.push_back({VSPage::OpRects, 0, 0, first, uint32_t(4 * n)});
    }
    void drawEllipse(const QRectF& r) override
    {
        m_page->ops.push_back({VSPage::OpEllipse, 0, 0, m_page->addCoords({r.x(), r.y(), r.width(), r.height()}), 4});
    }
    void drawPoints(const QPointF* pts, int n) override
    {
        const uint32_t first = uint32_t(m_page->coords.size());
        for (int i = 0; i < n; ++i)
            m_page->addCoords({pts[i].x(), pts[i].y()});
        m_page->ops.push_back({VSPage::OpPoints, 0, 0, first, uint32_t(2 * n)});
    }
    // The draw mode is kept in mode so replay can choose winding or odd-even fill; polyline mode
    // becomes its own kind.
    void drawPolygon(const QPointF* pts, int n, PolygonDrawMode mode) override
    {
        const uint32_t first = uint32_t(m_page->coords.size());
        for (int i = 0; i < n; ++i)
            m_page->addCoords({pts[i].x(), pts[i].y()});
        m_page->ops.push_back({mode == PolylineMode ? VSPage::OpPolyline : VSPage::OpPolygon,
                               uint8_t(mode), 0, first, uint32_t(2 * n)});
    }
    // Paths are pooled without a duplicate check, one entry per call.
    void drawPath(const QPainterPath& path) override
    {
        m_page->paths.append(path);
        m_page->ops.push_back({VSPage::OpPath, 0, 0, uint32_t(m_page->paths.size() - 1), 0});
    }
    // Eight coords hold the target rectangle, then the source rectangle. Here count holds the
    // pixmap's pool index, not a number of coords.
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        m_page->pixmaps.append(pm);
        const uint32_t first = m_page->addCoords({r.x(), r.y(), r.width(), r.height(),
                                                  sr.x(), sr.y(), sr.width(), sr.height()});
        m_page->ops.push_back({VSPage::OpPixmap, 0, 0, first, uint32_t(m_page->pixmaps.size() - 1)});
    }
    // Six coords hold the target rectangle and the tile offset.
    void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& s) override
    {
        m_page->pixmaps.append(pm);
        const uint32_t first = m_page->addCoords({r.x(), r.y(), r.width(), r.height(), s.x(), s.y()});
        m_page->ops.push_back({VSPage::OpTiledPixmap, 0, 0, first, uint32_t(m_page->pixmaps.size() - 1)});
    }
    // The image conversion flags are not recorded.
    void drawImage(const QRectF& r, const QImage& img, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        m_page->images.append(img);
        const uint32_t first = m_page->addCoords({r.x(), r.y(), r.width(), r.height(),
                                                  sr.x(), sr.y(), sr.width(), sr.height()});
        m_page->ops.push_back({VSPage::OpImage, 0, 0, first, uint32_t(m_page->images.size() - 1)});
    }
    // An empty item records nothing. A run in the Data Matrix font is stored as filled module
    // shapes, not as text.
    void drawTextItem(const QPointF& p, const QTextItem& ti) override
    {
        const QString text = ti.text();
        if (text.isEmpty())
            return;
        if (ti.font().family() == QLatin1String(barcode::PoliceDataMatrix)) {
            recordModules(p, ti);
            return;
        }
        QFont font = ti.font();
        // The item's font may leave its family, weight and style to whatever
        // painter draws it (unresolved): played back, it would take the
        // device's default font. They are set explicitly so the page keeps
        // the font it was laid out with.
        font.setFamilies(font.families().isEmpty() ? QStringList{font.family()} : font.families());
        font.setFamily(font.family());
        font.setWeight(font.weight());
        font.setItalic(font.italic());
        font.setStretch(font.stretch());
        // A font sized in points was resolved for some device (this page at
        // 1440 dots per inch, or the screen when a text layout made for it is
        // drawn under a scaling transform). It is kept as a pixel size in twips
        // with the scale that brings it back to the size it was drawn at.
        double scale = 1;
        // Example: a 10 point font with no pixel size gets round(10 × 1440 / 72) = 200. If its
        // metrics report 96 dpi, scale becomes 96 / 1440 ≈ 0.0667, which brings the 200 back to
        // the 13.3 pixels it was drawn at. qMax keeps tiny sizes at least 1.
        if (font.pixelSize() <= 0) {
            const double dpi = QFontMetricsF(font).fontDpi();
            font.setPixelSize(qMax(1, qRound(font.pointSizeF() * kTwipsPerInch / 72.0)));
            if (dpi > 0 && qAbs(dpi - kTwipsPerInch) > 0.01)
                scale = dpi / kTwipsPerInch;
        }
        // Underline, overline and strike-out reach the engine as lines of their
        // own: the text is played back without them.
        font.setUnderline(false);
        font.setOverline(false);
        font.setStrikeOut(false);
        // Each text op gets its own string in the pool; the op's count field indexes it.
        m_page->texts.append(text);
        // fontIndex may return an existing index, and the width caches below are keyed by that
        // same index.
        const uint16_t fi = m_page->fontIndex(font);
        // Extra spacing of justified runs, shared out over their blanks. The
        // run's natural width is first estimated from cached advances of its
        // characters (kerning only narrows a run), and measured exactly only
        // when the run is visibly wider than that.
        double extra = 0;
        const int blanks = int(text.count(QLatin1Char(' ')));
        // Example: a run 130 screen pixels wide at scale 0.0667 measures 1950 in the stored font's
        // units.
        const double width = ti.width() / scale;              // in the font's units
        const double estimate = approximateWidth(fi, text);
        // Example: "a b c" has two blanks. With width 1000 and a natural width of 980, extra = 10,
        // played back as word spacing. A gap of one unit or less is ignored.
        if (blanks > 0 && width - estimate > 1.0) {
            const double natural = m_metrics[fi]->horizontalAdvance(text);
            if (width - natural > 1.0)
                extra = (width - natural) / blanks;
        } else if (estimate - width > 0.01 * width && width > 0) {
            // A run laid out narrower than the font's own widths (a layout
            // made with the font at whole screen pixels: 13 pixels for 10
            // points at 96 dots per inch) is drawn narrowed to its room, so
            // it ends where its layout ends instead of running over the
            // next one. Kept as the negative of the narrowing factor.
            const double natural = m_metrics[fi]->horizontalAdvance(text);
            if (natural - width > 0.01 * width)
                extra = -(width / natural);
        }
        // Four coords are written: the position, the extra value and the scale. The font index
        // goes in the extra field and the text index in count.
        const uint32_t first = m_page->addCoords({p.x(), p.y(), extra, scale});
        m_page->ops.push_back({VSPage::OpText, 0, fi, first, uint32_t(m_page->texts.size() - 1)});
    }

private:
    // A line of a Data Matrix symbol: its modules, each character as wide
    // as the layout made it, a quarter of the font's size high.
    void recordModules(const QPointF& p, const QTextItem& ti)
    {
        const QFont& font = ti.font();
        // em is the font's height in device units. A point size is converted with the font's own
        // dpi.
        const double em = font.pixelSize() > 0 ? font.pixelSize()
                                               : font.pointSizeF() * QFontMetricsF(font).fontDpi() / 72.0;
        const QString text = ti.text();
        // Each character gets an equal share of the run's laid-out width. When the width is zero,
        // it falls back to em divided by the encoder's RangsParLigne.
        const double advance = ti.width() > 0 ? ti.width() / text.size()
                                              : em / barcode::DataMatrixEncoder::RangsParLigne;
        m_page->paths.append(barcode::DataMatrixEncoder::modulesOfLine(text, p, advance, em));
        // Replay fills this path with the current pen's brush, so the modules take the pen colour.
        m_page->ops.push_back({VSPage::OpFill, 0, 0, uint32_t(m_page->paths.size() - 1), 0});
    }
    // Sums per-character advances, so kerning is ignored. The caches grow lazily up to index fi,
    // and metrics are built from the pooled font. Characters below 256 are cached as floats, with
    // -1 meaning not yet measured; other characters are measured every time.
    double approximateWidth(uint16_t fi, const QString& text)
    {
        if (m_metrics.size() <= fi) {
            m_metrics.resize(size_t(fi) + 1);
            m_advances.resize(size_t(fi) + 1);
        }
        if (!m_metrics[fi])
            m_metrics[fi] = std::make_unique<QFontMetricsF>(m_page->fonts.at(fi));
        auto& cache = m_advances[fi];
        double w = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u < 256) {
                if (cache.empty())
                    cache.assign(256, -1.0f);
                if (cache[u] < 0)
                    cache[u] = float(m_metrics[fi]->horizontalAdvance(ch));
                w += cache[u];
            } else {
                w += m_metrics[fi]->horizontalAdvance(ch);
            }
        }
        return w;
    }

    VSPage* m_page;
    // Indexed by the page's font index; null until a font is first measured.
    std::vector<std::unique_ptr<QFontMetricsF>> m_metrics;  // per font of the page
    // 256 entries per font once used, otherwise empty.
    std::vector<std::vector<float>> m_advances;             // Latin-1 advances per font
};

// The page as a paint device: 1440 dots per inch, the page's size.
class RecordingDevice : public QPaintDevice
{
public:
    // The engine is a member, so it lives exactly as long as the device.
    explicit RecordingDevice(VSPage* page) : m_page(page), m_engine(page) {}
    ~RecordingDevice() override = default;
    // Qt declares this getter const but needs a mutable engine, hence the cast.
    QPaintEngine* paintEngine() const override { return const_cast<RecordingEngine*>(&m_engine); }

protected:
    // Sizes are reported in twips and in millimetres derived from them. Example: 11906 twips ×
    // 25.4 / 1440 = 210 mm. Metrics not listed report 0.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return qRound(m_page->Width());
        case PdmHeight: return qRound(m_page->Height());
        case PdmWidthMM: return qRound(m_page->Width() * 25.4 / kTwipsPerInch);
        case PdmHeightMM: return qRound(m_page->Height() * 25.4 / kTwipsPerInch);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return kTwipsPerInch;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    VSPage* m_page;
    RecordingEngine m_engine;
};

// A fully transparent colour is reported as "none". Any other colour gives #rrggbb, dropping
// partial alpha.
QString colourName(const QColor& c)
{
    if (c.alpha() == 0)
        return QStringLiteral("none");
    return c.name(QColor::HexRgb);
}

} // namespace

// Only an orientation of 1 is kept as 1; any other value becomes 0.
VSPage::VSPage(int number, double paperWidth, double paperHeight, int16_t orientation, int16_t paperCode)
    : m_number(number), m_paperWidth(paperWidth), m_paperHeight(paperHeight),
      m_orientation(orientation == 1 ? 1 : 0), m_paperCode(paperCode)
{
}

// Repeated calls while recording return the same painter. Beginning the painter on the device
// activates the engine, and from then on every call lands in this page.
QPainter* VSPage::begin()
{
    if (m_painter)
        return m_painter.get();
    m_device = std::make_unique<RecordingDevice>(this);
    m_painter = std::make_unique<QPainter>();
    m_painter->begin(m_device.get());
    return m_painter.get();
}

// The painter must end before the device goes, because it draws through the device's engine.
// Trimming releases the spare capacity left by growth. Called with no painter, it only drops the
// device and trims.
void VSPage::end()
{
    if (m_painter) {
        m_painter->end();
        m_painter.reset();
    }
    m_device.reset();
    ops.shrink_to_fit();
    coords.shrink_to_fit();
    texts.squeeze();
    pens.squeeze();
    brushes.squeeze();
}

// Returns the index of the first value appended. Values are narrowed to float.
uint32_t VSPage::addCoords(std::initializer_list<double> v)
{
    const uint32_t first = uint32_t(coords.size());
    for (double d : v)
        coords.push_back(float(d));
    return first;
}

// Only the eight newest fonts are searched, newest first. An equal font further back is appended
// again as a duplicate.
uint16_t VSPage::fontIndex(const QFont& f)
{
    // Pages use few fonts: look back over the pool before adding one.
    for (qsizetype i = fonts.size() - 1; i >= 0 && i >= fonts.size() - 8; --i)
        if (fonts.at(i) == f)
            return uint16_t(i);
    fonts.append(f);
    return uint16_t(fonts.size() - 1);
}

// ---------------------------------------------------------------- spooling

namespace {
// Spooled pages read back, the most recently used last.
std::deque<const VSPage*> g_readBack;
// A ninth page loaded releases the oldest loaded one.
constexpr size_t kReadBackPages = 8;
}

// Dropping the page from the queue keeps ensureLoaded from later releasing a destroyed page.
VSPage::~VSPage()
{
    std::erase(g_readBack, this);
}

// Layout: op count and raw Op bytes, coord count and raw floats, then the pools in a fixed order.
// readRecording must read in exactly this order. The raw bytes depend on Op's in-memory layout.
void VSPage::writeRecording(QDataStream& out) const
{
    out << quint32(ops.size());
    out.writeRawData(reinterpret_cast<const char*>(ops.data()), int(ops.size() * sizeof(Op)));
    out << quint32(coords.size());
    out.writeRawData(reinterpret_cast<const char*>(coords.data()), int(coords.size() * sizeof(float)));
    out << pens << brushes << fonts << texts << transforms << paths << regions << pixmaps << images;
}

// A const method so that const replay and describe can load lazily; members are refilled through
// the cast. A short raw read or a stream error returns false.
bool VSPage::readRecording(QDataStream& in) const
{
    auto* self = const_cast<VSPage*>(this);
    quint32 n = 0;
    in >> n;
    self->ops.resize(n);
    if (in.readRawData(reinterpret_cast<char*>(self->ops.data()), int(n * sizeof(Op))) != int(n * sizeof(Op)))
        return false;
    in >> n;
    self->coords.resize(n);
    if (in.readRawData(reinterpret_cast<char*>(self->coords.data()), int(n * sizeof(float))) != int(n * sizeof(float)))
        return false;
    in >> self->pens >> self->brushes >> self->fonts >> self->texts >> self->transforms >> self->paths
        >> self->regions >> self->pixmaps >> self->images;
    return in.status() == QDataStream::Ok;
}

// Swapping with empty vectors frees their capacity, which clear() would keep.
void VSPage::releaseRecording() const
{
    auto* self = const_cast<VSPage*>(this);
    std::vector<Op>().swap(self->ops);
    std::vector<float>().swap(self->coords);
    self->pens = {};
    self->brushes = {};
    self->fonts = {};
    self->texts = {};
    self->transforms = {};
    self->paths = {};
    self->regions = {};
    self->pixmaps = {};
    self->images = {};
}

// Refuses while a painter is open, without an open file, or when isSpooled() reports true. The
// recording is appended at the file's end. If writing or flushing fails, the file is cut back to
// its old size so it holds only complete pages. Several pages can share one file, and each keeps
// it alive.
bool VSPage::spoolTo(const std::shared_ptr<QFile>& file)
{
    if (m_painter || !file || !file->isOpen() || isSpooled())
        return false;
    const qint64 offset = file->size();
    if (!file->seek(offset))
        return false;
    QDataStream out(file.get());
    // Reading in ensureLoaded pins the same stream version.
    out.setVersion(QDataStream::Qt_6_0);
    writeRecording(out);
    if (out.status() != QDataStream::Ok || !file->flush()) {
        file->resize(offset);
        return false;
    }
    m_spool = file;
    m_spoolOffset = offset;
    releaseRecording();
    m_loaded = false;
    return true;
}

// Pages never spooled keep their recording in memory, so there is nothing to load.
void VSPage::ensureLoaded() const
{
    if (m_loaded || !m_spool)
        return;
    bool ok = m_spool->seek(m_spoolOffset);
    if (ok) {
        QDataStream in(m_spool.get());
        in.setVersion(QDataStream::Qt_6_0);
        ok = readRecording(in);
    }
    // The page is still marked loaded and queued, so it is not reread on every replay.
    if (!ok)
        releaseRecording();   // an unreadable page shows blank rather than half drawn
    m_loaded = true;
    // The queue is kept in load order. Example: with eight pages loaded, loading a ninth releases
    // the first and marks it unloaded, so its next use reads it again.
    g_readBack.push_back(this);
    while (g_readBack.size() > kReadBackPages) {
        const VSPage* old = g_readBack.front();
        g_readBack.pop_front();
        old->releaseRecording();
        old->m_loaded = false;
    }
}

// The recording holds only changes, so the painter is first reset to a fresh page's state. save
// and restore return the caller's painter as it was. Every recorded transform is composed with
// base, so the page lands where the caller placed it.
void VSPage::replay(QPainter* p, bool clipToPaper) const
{
    ensureLoaded();
    p->save();
    // the state a new page's painter starts with
    p->setPen(QPen());
    p->setBrush(Qt::NoBrush);
    p->setBackgroundMode(Qt::TransparentMode);
    p->setOpacity(1.0);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QTransform base = p->worldTransform();
    // The page's own paper, on the device: every clip the page sets is kept
    // within it (a clip replaced or turned off included).
    const QPainterPath paper = clipToPaper ? base.map([this] {
        QPainterPath path;
        path.addRect(QRectF(0, 0, Width(), Height()));
        return path;
    }()) : QPainterPath();
    // paper is already in device coordinates, so the transform is cleared while clipping. The
    // paper intersects an active clip or replaces a disabled one. This runs again after each clip
    // op so no recorded clip can reach past the paper.
    const auto keepWithinPaper = [&] {
        if (!clipToPaper)
            return;
        const QTransform now = p->worldTransform();
        p->setWorldTransform(QTransform());
        p->setClipPath(paper, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        p->setWorldTransform(now);
    };
    keepWithinPaper();
    const float* c = coords.data();
    // The index of the font last set, so consecutive texts in one font skip setFont. -1 forces a
    // reset after a word-spaced copy.
    int currentFont = -1;
    for (const Op& op : ops) {
        switch (op.kind) {
        case OpPen: p->setPen(pens.at(op.index)); break;
        case OpBrush: p->setBrush(brushes.at(op.index)); break;
        case OpBrushOrigin: p->setBrushOrigin(QPointF(c[op.index], c[op.index + 1])); break;
        case OpBackground: p->setBackground(brushes.at(op.index)); break;
        case OpBackgroundMode: p->setBackgroundMode(Qt::BGMode(op.mode)); break;
        case OpTransform: p->setWorldTransform(transforms.at(op.index) * base); break;
        case OpClipEnabled:
            p->setClipping(op.mode != 0);
            keepWithinPaper();
            break;
        case OpClipRegion:
            p->setClipRegion(regions.at(op.index), Qt::ClipOperation(op.mode));
            keepWithinPaper();
            break;
        case OpClipPath:
            p->setClipPath(paths.at(op.index), Qt::ClipOperation(op.mode));
            keepWithinPaper();
            break;
        case OpHints:
            // All hints are cleared first, so the result matches the recorded set exactly rather
            // than adding to it.
            p->setRenderHints(p->renderHints(), false);
            p->setRenderHints(QPainter::RenderHints(int(op.index)), true);
            break;
        case OpComposition: p->setCompositionMode(QPainter::CompositionMode(op.mode)); break;
        case OpOpacity: p->setOpacity(c[op.index]); break;
        case OpLines:
            for (uint32_t i = 0; i < op.count; i += 4) {
                const float* q = c + op.index + i;
                p->drawLine(QLineF(q[0], q[1], q[2], q[3]));
            }
            break;
        case OpRects:
            for (uint32_t i = 0; i < op.count; i += 4) {
                const float* q = c + op.index + i;
                p->drawRect(QRectF(q[0], q[1], q[2], q[3]));
            }
            break;
        case OpEllipse: {
            const float* q = c + op.index;
            p->drawEllipse(QRectF(q[0], q[1], q[2], q[3]));
            break;
        }
        case OpPoints: case OpPolygon: case OpPolyline: {
            QPolygonF poly;
            poly.reserve(op.count / 2);
            for (uint32_t i = 0; i < op.count; i += 2)
                poly.append(QPointF(c[op.index + i], c[op.index + i + 1]));
            if (op.kind == OpPoints)
                p->drawPoints(poly);
            else if (op.kind == OpPolyline)
                p->drawPolyline(poly);
            else
                p->drawPolygon(poly, op.mode == QPaintEngine::WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
            break;
        }
        case OpPath: p->drawPath(paths.at(op.index)); break;
        // Same rule as in recording: Data Matrix modules take the pen's colour.
        case OpFill: p->fillPath(paths.at(op.index), p->pen().brush()); break;
        case OpText: {
            const float* q = c + op.index;
            // q[2] > 0 is word spacing, applied to a copy of the font. q[2] < 0 is a narrowing
            // factor, and q[3] is the size scale. Example: extra -0.909 with scale 0.0667 draws at
            // x scale 0.0606 and y scale 0.0667.
            if (q[2] > 0) {
                QFont f = fonts.at(op.extra);
                f.setWordSpacing(q[2]);
                p->setFont(f);
                currentFont = -1;
            } else if (currentFont != op.extra) {
                p->setFont(fonts.at(op.extra));
                currentFont = op.extra;
            }
            if (q[3] != 1.0f || q[2] < 0) {
                p->save();
                p->translate(q[0], q[1]);
                p->scale(q[2] < 0 ? -q[2] * q[3] : q[3], q[3]);
                p->drawText(QPointF(0, 0), texts.at(op.count));
                p->restore();
            } else {
                p->drawText(QPointF(q[0], q[1]), texts.at(op.count));
            }
            break;
        }
        case OpPixmap: {
            const float* q = c + op.index;
            p->drawPixmap(QRectF(q[0], q[1], q[2], q[3]), pixmaps.at(op.count), QRectF(q[4], q[5], q[6], q[7]));
            break;
        }
        case OpTiledPixmap: {
            const float* q = c + op.index;
            p->drawTiledPixmap(QRectF(q[0], q[1], q[2], q[3]), pixmaps.at(op.count), QPointF(q[4], q[5]));
            break;
        }
        case OpImage: {
            const float* q = c + op.index;
            p->drawImage(QRectF(q[0], q[1], q[2], q[3]), images.at(op.count), QRectF(q[4], q[5], q[6], q[7]));
            break;
        }
        }
    }
    p->restore();
}

// One line per drawing op, pen and brush; other state ops are skipped. Positions are mapped
// through the recorded transform only, not any caller's, and rounded to whole twips.
QStringList VSPage::describe() const
{
    ensureLoaded();
    QStringList out;
    const float* c = coords.data();
    QTransform t;   // the recorded world transform: everything is shown in page twips
    auto pts = [&](uint32_t first, uint32_t n) {
        QStringList parts;
        // An odd trailing coord is ignored.
        for (uint32_t i = 0; i + 1 < n; i += 2) {
            const QPointF q = t.map(QPointF(c[first + i], c[first + i + 1]));
            parts << QString::number(qRound(q.x())) << QString::number(qRound(q.y()));
        }
        return parts.join(QLatin1Char(' '));
    };
    auto box = [&](const QRectF& r) {
        const QRectF m = t.mapRect(r);
        return QStringLiteral("%1 %2 %3 %4").arg(qRound(m.x())).arg(qRound(m.y()))
            .arg(qRound(m.width())).arg(qRound(m.height()));
    };
    for (const Op& op : ops) {
        const float* q = c + op.index;
        switch (op.kind) {
        case OpTransform: t = transforms.at(op.index); break;
        case OpPen: {
            const QPen& pen = pens.at(op.index);
            if (pen.style() == Qt::NoPen)
                out << QStringLiteral("pen none");
            else
                out << QStringLiteral("pen %1 %2 %3").arg(colourName(pen.color()))
                           .arg(qRound(pen.widthF())).arg(int(pen.style()));
            break;
        }
        case OpBrush: {
            const QBrush& b = brushes.at(op.index);
            out << QStringLiteral("brush %1 %2")
                       .arg(b.style() == Qt::NoBrush ? QStringLiteral("none") : colourName(b.color()))
                       .arg(int(b.style()));
            break;
        }
        case OpLines:
            for (uint32_t i = 0; i < op.count; i += 4)
                out << QStringLiteral("line ") + pts(op.index + i, 4);
            break;
        case OpRects:
            for (uint32_t i = 0; i < op.count; i += 4)
                out << QStringLiteral("rect ") + box(QRectF(q[i], q[i + 1], q[i + 2], q[i + 3]));
            break;
        case OpEllipse: out << QStringLiteral("ellipse ") + box(QRectF(q[0], q[1], q[2], q[3])); break;
        case OpPolyline: out << QStringLiteral("polyline ") + pts(op.index, op.count); break;
        case OpPolygon: out << QStringLiteral("polygon ") + pts(op.index, op.count); break;
        case OpPoints: out << QStringLiteral("points ") + pts(op.index, op.count); break;
        case OpPath: out << QStringLiteral("path ") + box(paths.at(op.index).boundingRect()); break;
        case OpFill: out << QStringLiteral("fill ") + box(paths.at(op.index).boundingRect()); break;
        case OpText: {
            const QFont& f = fonts.at(op.extra);
            // Size is the pixel size × the stored scale × the transform's linear scale. Example:
            // pixel size 200, scale 1, transform halving both axes (determinant 0.25) gives 100.
            const double size = f.pixelSize() * q[3] * std::sqrt(std::abs(t.determinant()));
            out << QStringLiteral("text %1 %2 %3 %4").arg(pts(op.index, 2), f.family())
                       .arg(qRound(size)).arg(texts.at(op.count));
            break;
        }
        case OpPixmap: case OpImage: case OpTiledPixmap:
            out << QStringLiteral("image ") + box(QRectF(q[0], q[1], q[2], q[3]));
            break;
        default:
            break;
        }
    }
    return out;
}

// An estimate: ops and coords count by capacity, while texts, pens, brushes, fonts, transforms,
// paths and regions get fixed allowances per entry. Pixmaps and images are not counted. It covers
// only what is loaded now.
size_t VSPage::MemoryBytes() const
{
    size_t bytes = sizeof(VSPage) + ops.capacity() * sizeof(Op) + coords.capacity() * sizeof(float);
    for (const QString& t : texts)
        bytes += sizeof(QString) + 32 + size_t(t.capacity()) * 2;
    bytes += size_t(pens.size()) * (sizeof(QPen) + 64) + size_t(brushes.size()) * (sizeof(QBrush) + 48);
    bytes += size_t(fonts.size()) * (sizeof(QFont) + 32) + size_t(transforms.size()) * sizeof(QTransform);
    bytes += size_t(paths.size() + regions.size()) * 128;
    return bytes;
}
