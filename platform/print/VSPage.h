#pragma once
// One recorded page of the print control: the drawing operations made on it,
// in twips (1/1440 inch), with the page's paper and orientation.
//
// A page is recorded through an ordinary QPainter (VSPrinter::hDC()) whose
// device reports 1440 dots per inch, so a font of 10 points is 200 units high
// and every coordinate is a twip from the paper's top-left corner. The
// operations are kept in compact pools and played back onto any painter whose
// transform maps twips to its device: the preview, a printer and a PDF file all
// go through replay(), so they show exactly the same thing.
//
// A text in the Data Matrix barcode font is recorded as the modules its
// characters draw, filled rectangles in the text's colour, not as glyphs:
// a printer's driver that turns a font into pictures of its glyphs (a queue
// through Ghostscript) rounds each glyph on its own and leaves seams between
// the lines of a symbol, which then no longer decodes.

#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QRegion>
#include <QStringList>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <vector>

class QDataStream;
class QFile;
class QPainter;
class QPaintDevice;

class VSPage
{
public:
    enum OpKind : uint8_t {
        OpPen, OpBrush, OpBrushOrigin, OpBackground, OpBackgroundMode, OpTransform,
        OpClipEnabled, OpClipRegion, OpClipPath, OpHints, OpComposition, OpOpacity,
        OpLines, OpRects, OpEllipse, OpPolygon, OpPolyline, OpPoints, OpPath,
        OpText, OpPixmap, OpTiledPixmap, OpImage,
        OpFill,   // a path filled with the pen's colour: a text drawn as shapes
    };
    struct Op {
        OpKind kind;
        uint8_t mode;    // fill rule, clip operation, text decorations, composition...
        uint16_t extra;  // index of the font of a text
        uint32_t index;  // first coordinate, or index in the pool of its kind
        uint32_t count;  // number of coordinates, or pool index of a second item
    };

    VSPage(int number, double paperWidth, double paperHeight, int16_t orientation, int16_t paperCode);

    int Number() const { return m_number; }
    int16_t Orientation() const { return m_orientation; }
    int16_t PaperCode() const { return m_paperCode; }
    // Paper size as loaded (portrait dimensions), in twips.
    double PaperWidth() const { return m_paperWidth; }
    double PaperHeight() const { return m_paperHeight; }
    // Page size as drawn (landscape swaps the two), in twips.
    double Width() const { return m_orientation == 1 ? m_paperHeight : m_paperWidth; }
    double Height() const { return m_orientation == 1 ? m_paperWidth : m_paperHeight; }

    // A painter on this page, coordinates in twips. The page records until end().
    QPainter* begin();
    QPainter* painter() const { return m_painter.get(); }
    void end();

    // Plays the page back. The painter's world transform must map twips to its
    // device; the painter's state is saved and restored around the page.
    // `clipToPaper`: nothing is drawn beyond the page's own paper (a page
    // printed on a larger sheet), whatever clips the page sets.
    void replay(QPainter* p, bool clipToPaper = false) const;

    // One line per drawing operation, in page twips (the painter's transform at
    // the time applied), rounded to whole twips: "line x1 y1 x2 y2",
    // "rect x y w h", "polyline x y x y...", "polygon ...", "ellipse x y w h",
    // "path x y w h" (bounds), "text x y <family> <height in twips> <text>"
    // (x, y: start of the baseline), "fill x y w h" (bounds of a text drawn
    // as shapes), "image x y w h"; state lines
    // "pen #rrggbb width style" or "pen none", "brush #rrggbb style".
    QStringList describe() const;

    // Heap bytes held by the recorded operations (an estimate of the pools).
    size_t MemoryBytes() const;

    // ---- Spooling (long documents) ----
    // Writes the ended page's operations at the end of the spool file and
    // frees them; replay() and describe() read them back when needed (a few
    // pages stay read at a time). False when the file could not be written:
    // the page then keeps its operations in memory.
    bool spoolTo(const std::shared_ptr<QFile>& file);
    bool isSpooled() const { return m_spoolOffset >= 0; }

    // ---- Recording side (used by the page's paint engine) ----
    std::vector<Op> ops;
    std::vector<float> coords;
    QList<QPen> pens;
    QList<QBrush> brushes;
    QList<QFont> fonts;      // pixel sizes in twips
    QStringList texts;
    QList<QTransform> transforms;
    QList<QPainterPath> paths;
    QList<QRegion> regions;
    QList<QPixmap> pixmaps;
    QList<QImage> images;

    uint32_t addCoords(std::initializer_list<double> v);
    uint16_t fontIndex(const QFont& f);

    ~VSPage();

private:
    void ensureLoaded() const;
    void releaseRecording() const;
    void writeRecording(QDataStream& out) const;
    bool readRecording(QDataStream& in) const;

    std::shared_ptr<QFile> m_spool;
    qint64 m_spoolOffset = -1;
    mutable bool m_loaded = true;
    int m_number;
    double m_paperWidth;
    double m_paperHeight;
    int16_t m_orientation;
    int16_t m_paperCode;
    std::unique_ptr<QPaintDevice> m_device;
    std::unique_ptr<QPainter> m_painter;
};
