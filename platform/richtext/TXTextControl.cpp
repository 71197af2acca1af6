// TXTextControl: construction, the document and its fixed-resolution layout, units and
// geometry, editing switches. The other member groups are in the TXTextControl_*.cpp files.

#include "platform/richtext/TXTextControl.h"

#include "platform/AppError.h"
#include "platform/RegularFile.h"
#include "platform/SystemColours.h"
#include "platform/richtext/TXTextControl_p.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>

using namespace txctl;

// ---------------------------------------------------------------------------
// construction

QVariant TXDocument::loadResource(int type, const QUrl& name)
{
    const QString local = name.toLocalFile();
    if (type == QTextDocument::ImageResource) {
        QImage img = regularfile::readImage(local.isEmpty() ? name.toString() : local);
        if (img.isNull() && !local.isEmpty())
            img = regularfile::readImage(name.toString());
        if (img.isNull())
            img = placeholderImage();
        return img;
    }
    // style sheets named by pasted text: data and resources as Qt reads
    // them, files when they are regular files
    const QString scheme = name.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("qrc"))
        return QTextDocument::loadResource(type, name);
    QByteArray bytes;
    if (!regularfile::readAll(local.isEmpty() ? name.path() : local, &bytes, 1 << 20))
        return QVariant();
    return bytes;
}

TXTextControl::TXTextControl(int index, QGraphicsItem* sheet)
    : QGraphicsObject(sheet), m_index(index), d(std::make_unique<Impl>())
{
    setFlag(ItemIsFocusable, true);
    setFlag(ItemAcceptsInputMethod, true);
    setFlag(ItemUsesExtendedStyleOption, false);
    setAcceptHoverEvents(true);
    applyGeometry();
}

TXTextControl::~TXTextControl()
{
    // the document goes before the item does
    if (m_doc)
        disconnect(m_doc, nullptr, this, nullptr);
    m_cursor = QTextCursor();
    delete m_doc;
    m_doc = nullptr;
}

void TXTextControl::relayout()
{
    if (m_doc)
        settle(*m_doc);
}

// The document's settings are given before its layout exists, so that the
// layout is made once, at the fixed resolution.
void TXTextControl::settle(QTextDocument& doc) const
{
    static const QFont font = [] {
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(10);
        return f;
    }();
    if (!doc.useDesignMetrics())
        doc.setUseDesignMetrics(true);
    if (doc.documentMargin() != DocMargin)
        doc.setDocumentMargin(DocMargin);
    if (doc.defaultFont() != font)
        doc.setDefaultFont(font);
    const double w = std::max(1.0, m_widthTw / Unit);
    if (doc.textWidth() != w)
        doc.setTextWidth(w);
}

// The document is made when something first needs it (a paint, an edit, a
// query, a print); a control that is never shown keeps only its content's
// bytes. The document ends as it would have had it been made at once.
void TXTextControl::makeDocument() const
{
    auto* self = const_cast<TXTextControl*>(this);
    m_doc = new TXDocument(self);
    // settling and filling the document are not the user's to undo
    m_doc->setUndoRedoEnabled(false);
    readKept(*m_doc);
    m_doc->setUndoRedoEnabled(!m_programEditing);
    d->kept = Impl::Kept::Nothing;
    d->keptBlock = QByteArray();
    d->keptText = QString();
    d->keptImages = false;
    d->keptTables = false;
    m_cursor = QTextCursor(m_doc);
    connect(m_doc, &QTextDocument::contentsChanged, self, [self] { self->update(); });
}

QPaintDevice* txctl::layoutDevice()
{
    static QImage* img = [] {
        auto* i = new QImage(1, 1, QImage::Format_ARGB32);
        i->setDotsPerMeterX(3780);
        i->setDotsPerMeterY(3780);
        return i;
    }();
    return img;
}

QAbstractTextDocumentLayout* TXTextControl::Impl::layout(const TXTextControl& tx)
{
    QAbstractTextDocumentLayout* l = tx.doc()->documentLayout();
    if (!tx.d->layoutReady) {
        l->setPaintDevice(layoutDevice());
        tx.d->layoutReady = true;
    }
    return l;
}

QTextDocument* TXTextControl::document() const
{
    Impl::layout(*this);
    return m_doc;
}

void TXTextControl::setContainer(QGraphicsItem* sheet)
{
    setParentItem(sheet);
}

void TXTextControl::raiseError(int number, const QString& description) const
{
    throw AppError(number, description);
}

// ---------------------------------------------------------------------------
// units and geometry

int TXTextControl::toDisplay(double twips, int zoom)
{
    const double v = twips * zoom / 100.0;
    // smallest whole number not below v, tolerant of binary fractions
    return int(std::ceil(v - 1e-7));
}

QColor TXTextControl::toQColor(int bgr)
{
    if (QColor sys; syscolours::resolve(bgr, &sys))
        return sys;
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int TXTextControl::fromQColor(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

int TXTextControl::Left() const { return toDisplay(m_leftTw, m_zoom); }
int TXTextControl::Top() const { return toDisplay(m_topTw, m_zoom); }
int TXTextControl::Width() const { return toDisplay(m_widthTw, m_zoom); }
int TXTextControl::Height() const { return toDisplay(m_heightTw, m_zoom); }

// Writing back the value read at the current zoom keeps the twips as they were.
static double stickyTwips(double current, int display, int zoom)
{
    if (TXTextControl::toDisplay(current, zoom) == display)
        return current;
    return TXTextControl::toTwips(display, zoom);
}

void TXTextControl::setLeft(int v) { m_leftTw = stickyTwips(m_leftTw, v, m_zoom); applyGeometry(); }
void TXTextControl::setTop(int v) { m_topTw = stickyTwips(m_topTw, v, m_zoom); applyGeometry(); }
void TXTextControl::setWidth(int v) { m_widthTw = std::max(0.0, stickyTwips(m_widthTw, v, m_zoom)); applyGeometry(); }
void TXTextControl::setHeight(int v) { m_heightTw = std::max(0.0, stickyTwips(m_heightTw, v, m_zoom)); applyGeometry(); }

void TXTextControl::Move(int left, int top, int width, int height)
{
    m_leftTw = stickyTwips(m_leftTw, left, m_zoom);
    m_topTw = stickyTwips(m_topTw, top, m_zoom);
    m_widthTw = std::max(0.0, stickyTwips(m_widthTw, width, m_zoom));
    m_heightTw = std::max(0.0, stickyTwips(m_heightTw, height, m_zoom));
    applyGeometry();
}

void TXTextControl::setGeometryTwips(double left, double top, double width, double height)
{
    m_leftTw = left;
    m_topTw = top;
    m_widthTw = std::max(0.0, width);
    m_heightTw = std::max(0.0, height);
    applyGeometry();
}

void TXTextControl::setZoomFactor(int zoom)
{
    if (zoom < 1 || zoom > 32767)
        raiseError(ErrBadValue, QStringLiteral("Facteur de zoom incorrect"));
    m_zoom = zoom;
    update();
}

void TXTextControl::applyGeometry()
{
    prepareGeometryChange();
    setPos(m_leftTw / Unit, m_topTw / Unit);
    const double w = std::max(1.0, m_widthTw / Unit);
    if (m_doc && !qFuzzyCompare(m_doc->textWidth(), w)) {
        const bool narrower = w < m_doc->textWidth();
        m_doc->setTextWidth(w);
        // a table the frame no longer holds shares its width; while the
        // user drags the frame's edge, once the edge is let go
        if (narrower && d->drag != Impl::Resize)
            Impl::fitToFrame(*this, false);
    }
    update();
}

QRectF TXTextControl::boundingRect() const
{
    return QRectF(0, 0, m_widthTw / Unit, m_heightTw / Unit).adjusted(-1, -1, 1, 1);
}

void TXTextControl::setEditMode(int mode)
{
    m_editMode = mode;
    update();
}

void TXTextControl::setBackColor(int bgr)
{
    if (bgr < 0 || bgr > 0xFFFFFF)
        return;   // no single colour
    m_backColor = bgr;
    update();
}

// ---------------------------------------------------------------------------
// editing switches

namespace {

// An item of the document's undo stack that tells when the stack lets it go
// (cleared or cut), and runs a change when undone: the document records
// nothing while it undoes, so that change is made without a trace.
class UndoMark : public QAbstractUndoItem
{
public:
    explicit UndoMark(std::function<void()> onUndo = {}) : m_onUndo(std::move(onUndo)) {}
    ~UndoMark() override { *alive = false; }
    void undo() override
    {
        if (m_onUndo)
            m_onUndo();
    }
    void redo() override {}
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

private:
    std::function<void()> m_onUndo;
};

// Every format of a document: paragraphs and their pieces of text.
struct Formats {
    struct Block {
        QTextBlockFormat format;
        QTextCharFormat charFormat;
        QList<std::tuple<int, int, QTextCharFormat>> pieces;   // position, length, format
    };
    QList<Block> blocks;

    static Formats of(QTextDocument* doc)
    {
        Formats f;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            Block k{b.blockFormat(), b.charFormat(), {}};
            for (auto it = b.begin(); !it.atEnd(); ++it)
                k.pieces.append({it.fragment().position(), it.fragment().length(), it.fragment().charFormat()});
            f.blocks.append(k);
        }
        return f;
    }
    void applyTo(QTextDocument* doc) const
    {
        QTextCursor c(doc);
        QTextBlock b = doc->begin();
        for (const Block& k : blocks) {
            if (!b.isValid())
                return;
            c.setPosition(b.position());
            c.setBlockFormat(k.format);
            c.setBlockCharFormat(k.charFormat);
            for (const auto& [pos, len, format] : k.pieces) {
                c.setPosition(pos);
                c.setPosition(pos + len, QTextCursor::KeepAnchor);
                c.setCharFormat(format);
            }
            b = b.next();
        }
    }
};

} // namespace

// While the program edits, what it does is not for the user to undo. When
// the user has something to undo, the document records the program's changes
// behind a mark; at the end, changes of formats only (labels recoloured) are
// taken out of the record and made again without a trace, so the user's
// history stays. Any other change ends that history, as the changes of a
// document with nothing to undo always do.
void TXTextControl::setProgramEditing(bool on)
{
    if (m_programEditing == on)
        return;
    m_programEditing = on;
    d->runEnd = -1;
    if (d->userStepDepth > 0)
        return;   // the step records the changes for the user
    if (on && m_doc && m_doc->isUndoRedoEnabled() && m_doc->availableUndoSteps() > 0) {
        auto* mark = new UndoMark;
        Impl::History h{mark->alive, m_doc->availableUndoSteps(), d->undoKinds, m_doc->toPlainText(),
                        m_doc->blockCount()};
        m_doc->appendUndoItem(mark);
        d->history = std::make_unique<Impl::History>(std::move(h));
        return;
    }
    if (!on && d->history) {
        std::unique_ptr<Impl::History> h = std::move(d->history);
        if (Impl::keepHistory(*this, *h))
            return;
        // the program's changes stay out of the user's history
        forgetUndo(m_doc);
    }
    // what the program writes is not for the user to undo
    if (m_doc)
        m_doc->setUndoRedoEnabled(!on);
    d->undoKinds.clear();
    d->redoKinds.clear();
}

bool TXTextControl::Impl::keepHistory(TXTextControl& tx, const History& h)
{
    QTextDocument* doc = tx.m_doc;
    if (!doc || !*h.mark || !doc->isUndoRedoEnabled() || doc->availableUndoSteps() <= h.steps
        || doc->blockCount() != h.blocks || doc->toPlainText() != h.text)
        return false;   // the history is gone, or the text changed
    const QByteArray now = tx.blockOf(*doc);
    const Formats formats = Formats::of(doc);
    const int anchor = tx.m_cursor.anchor(), position = tx.m_cursor.position();
    while (doc->availableUndoSteps() > h.steps && doc->isUndoAvailable())
        doc->undo();
    doc->appendUndoItem(new UndoMark([doc, &formats] { formats.applyTo(doc); }));
    doc->undo();
    doc->clearUndoRedoStacks(QTextDocument::RedoStack);
    tx.d->undoKinds = h.kinds;
    tx.d->redoKinds.clear();
    if (tx.blockOf(*doc) != now) {
        // a change the formats do not hold (a table's, say): the content
        // the program left comes back, and the history goes
        tx.loadBlock(now);
        return false;
    }
    tx.m_cursor.setPosition(anchor);
    tx.m_cursor.setPosition(position, QTextCursor::KeepAnchor);
    return true;
}

namespace txctl {
void forgetUndo(QTextDocument* doc)
{
    if (doc->isUndoRedoEnabled()) {
        doc->setUndoRedoEnabled(false);
        doc->setUndoRedoEnabled(true);
    }
}
} // namespace txctl

