#include "platform/richtext/TXTextControl.h"
#include "platform/FileFault.h"
#include "platform/SystemColours.h"

#include "platform/AppError.h"
#include "platform/Cp1252.h"
#include "platform/MsgBox.h"
#include "platform/RegularFile.h"
#include "platform/richtext/TXContentBlock.h"
#include "platform/richtext/TXRtf.h"
#include "platform/richtext/TXTextControl_p.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QtMath>
#include <cmath>
#include <functional>

using namespace txctl;

namespace {

int vkFromQt(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;   // same codes 65..90
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

int shiftState(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0)
           | (m & Qt::AltModifier ? 4 : 0);
}

int buttonCode(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

} // namespace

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
    : QGraphicsObject(sheet), m_index(index), m_doc(new TXDocument(this)), d(std::make_unique<Impl>())
{
    setFlag(ItemIsFocusable, true);
    setFlag(ItemAcceptsInputMethod, true);
    setFlag(ItemUsesExtendedStyleOption, false);
    setAcceptHoverEvents(true);
    m_doc->setUndoRedoEnabled(true);
    connect(m_doc, &QTextDocument::contentsChanged, this, [this] { update(); });
    relayout();
    m_cursor = QTextCursor(m_doc);
    applyGeometry();
}

TXTextControl::~TXTextControl()
{
    // the document goes before the item does
    disconnect(m_doc, nullptr, this, nullptr);
    m_cursor = QTextCursor();
    delete m_doc;
    m_doc = nullptr;
}

// The document's settings are given before its layout exists, so that the
// layout is made once, at the fixed resolution.
void TXTextControl::relayout()
{
    static const QFont font = [] {
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(10);
        return f;
    }();
    if (!m_doc->useDesignMetrics())
        m_doc->setUseDesignMetrics(true);
    if (m_doc->documentMargin() != DocMargin)
        m_doc->setDocumentMargin(DocMargin);
    if (m_doc->defaultFont() != font)
        m_doc->setDefaultFont(font);
    const double w = std::max(1.0, m_widthTw / Unit);
    if (m_doc->textWidth() != w)
        m_doc->setTextWidth(w);
}

namespace {
// Fixed-resolution device on which every document is laid out (96 dpi: 1 unit = 15 twips).
QPaintDevice* layoutDevice()
{
    static QImage* img = [] {
        auto* i = new QImage(1, 1, QImage::Format_ARGB32);
        i->setDotsPerMeterX(3780);
        i->setDotsPerMeterY(3780);
        return i;
    }();
    return img;
}
} // namespace

QAbstractTextDocumentLayout* TXTextControl::Impl::layout(const TXTextControl& tx)
{
    QAbstractTextDocumentLayout* l = tx.m_doc->documentLayout();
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
    if (!qFuzzyCompare(m_doc->textWidth(), w))
        m_doc->setTextWidth(w);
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

qint64 TXTextControl::estimatedMemory() const
{
    qint64 bytes = sizeof(*this) + sizeof(Impl) + 4096;   // item, document and layout objects
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next())
        bytes += 256 + b.length() * 16;
    return bytes;
}

// ---------------------------------------------------------------------------
// editing switches

void TXTextControl::setProgramEditing(bool on)
{
    if (m_programEditing == on)
        return;
    m_programEditing = on;
    // what the program writes is not for the user to undo
    m_doc->setUndoRedoEnabled(!on);
    d->undoKinds.clear();
    d->redoKinds.clear();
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

// ---------------------------------------------------------------------------
// events

void TXTextControl::Impl::userError(TXTextControl& tx, const std::exception& e)
{
    bool cancel = false;
    emit tx.Error(tx.m_index, apperr::numberOf(e), apperr::describe(e), 0,
                  QStringLiteral("TXTextControl"), QString(), 0, &cancel);
    if (!cancel)
        msgbox::show(apperr::describe(e), msgbox::Critical);
}

void TXTextControl::focusInEvent(QFocusEvent* e)
{
    QGraphicsObject::focusInEvent(e);
    update();
    emit GotFocus(m_index);
}

void TXTextControl::focusOutEvent(QFocusEvent* e)
{
    QGraphicsObject::focusOutEvent(e);
    update();
    emit LostFocus(m_index);
}

void TXTextControl::keyPressEvent(QKeyEvent* e)
{
    try {
        int vk = vkFromQt(e->key());
        int sh = shiftState(e->modifiers());
        emit KeyDown(m_index, &vk, &sh);
        e->accept();
        if (vk == 0 && vkFromQt(e->key()) != 0)
            return;                                  // the handler took the key
        if (m_programEditing || m_editMode == 2)
            return;
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        const auto mode = shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        auto move = [&](QTextCursor::MoveOperation op) {
            m_cursor.movePosition(op, mode);
            Impl::caretMoved(*this);
        };
        if (e == QKeySequence::Copy) { Clip(ClipCopy); return; }
        if (e == QKeySequence::Cut) { Clip(ClipCut); return; }
        if (e == QKeySequence::Paste) { Clip(ClipPaste); return; }
        if (e == QKeySequence::Undo) { Undo(); return; }
        if (e == QKeySequence::Redo || (ctrl && e->key() == Qt::Key_Y)) { Redo(); return; }
        if (e == QKeySequence::SelectAll) {
            m_cursor.select(QTextCursor::Document);
            Impl::caretMoved(*this);
            return;
        }
        switch (e->key()) {
        case Qt::Key_Left: move(ctrl ? QTextCursor::WordLeft : QTextCursor::Left); return;
        case Qt::Key_Right: move(ctrl ? QTextCursor::WordRight : QTextCursor::Right); return;
        case Qt::Key_Up: move(QTextCursor::Up); return;
        case Qt::Key_Down: move(QTextCursor::Down); return;
        case Qt::Key_Home: move(ctrl ? QTextCursor::Start : QTextCursor::StartOfLine); return;
        case Qt::Key_End: move(ctrl ? QTextCursor::End : QTextCursor::EndOfLine); return;
        case Qt::Key_Insert: case Qt::Key_PageUp: case Qt::Key_PageDown: return;
        default: break;
        }
        if (m_editMode != 0)
            return;
        const int s = m_cursor.selectionStart(), end = m_cursor.selectionEnd();
        if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
            if (s != end) {
                Impl::replace(*this, s, end, QString(), UndoDeletion);
                return;
            }
            QTextCursor c = m_cursor;
            const bool back = e->key() == Qt::Key_Backspace;
            c.movePosition(back ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter,
                           QTextCursor::KeepAnchor);
            if (c.hasSelection() && !c.currentTable() == !m_cursor.currentTable())
                Impl::replace(*this, c.selectionStart(), c.selectionEnd(), QString(), UndoDeletion);
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            Impl::replace(*this, s, end, QStringLiteral("\n"), UndoTyping);
            return;
        }
        QString text = e->text();
        if (e->key() == Qt::Key_Tab)
            text = QStringLiteral("\t");
        if (text.isEmpty() || (!text[0].isPrint() && text != QLatin1String("\t")) || ctrl)
            return;
        int e2 = end;
        if (!m_insertMode && s == end && !m_cursor.atBlockEnd())
            e2 = s + 1;                              // overwrite
        Impl::replace(*this, s, e2, text, UndoTyping);
    } catch (const std::exception& ex) {
        Impl::userError(*this, ex);
    }
}

void TXTextControl::inputMethodEvent(QInputMethodEvent* e)
{
    try {
        if (!e->commitString().isEmpty() && !m_programEditing && m_editMode == 0)
            Impl::replace(*this, m_cursor.selectionStart(), m_cursor.selectionEnd(), e->commitString(),
                          UndoTyping);
        e->accept();
    } catch (const std::exception& ex) {
        Impl::userError(*this, ex);
    }
}

namespace {
int edgesAt(const QRectF& r, const QPointF& p, double grip)
{
    int edges = 0;
    if (p.x() <= r.left() + grip) edges |= 1;
    if (p.y() <= r.top() + grip) edges |= 2;
    if (p.x() >= r.right() - grip) edges |= 4;
    if (p.y() >= r.bottom() - grip) edges |= 8;
    return edges;
}
} // namespace

void TXTextControl::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    try {
        if (!hasFocus()) {
            emit RequestFocus(m_index, 0);
            setFocus(Qt::MouseFocusReason);
        }
        e->accept();
        const QPointF lp = e->pos();
        const double k = Unit * m_zoom / 100.0;
        // the caret (or the picture) goes where the user clicked before the
        // mouse-down event, so that its handler sees the field clicked on
        auto mouseDown = [&] {
            emit MouseDown(m_index, buttonCode(e->button()), shiftState(e->modifiers()),
                           int(std::lround(lp.x() * k)), int(std::lround(lp.y() * k)));
        };
        const QRectF frame(0, 0, m_widthTw / Unit, m_heightTw / Unit);
        const double grip = Grip * 100.0 / std::max(1, m_zoom);
        const int edges = edgesAt(frame, lp, grip);
        if (e->button() == Qt::LeftButton && edges && m_sizeMode != 0) {
            d->drag = ((edges & (4 | 8)) && (m_sizeMode & 2)) ? Impl::Resize
                      : (m_sizeMode & 1) ? Impl::Move : Impl::None;
            d->resizeEdges = edges;
            d->dragStart = parentItem() ? parentItem()->mapFromScene(e->scenePos()) : e->scenePos();
            d->startL = m_leftTw; d->startT = m_topTw; d->startW = m_widthTw; d->startH = m_heightTw;
            d->geometryChanged = false;
            if (d->drag != Impl::None) {
                mouseDown();
                return;
            }
        }
        if (m_editMode == 2) {
            mouseDown();
            return;
        }
        // a picture placed on the frame
        for (auto it = d->placed.crbegin(); it != d->placed.crend(); ++it) {
            QImage img = d->picture(it->file);
            const QSizeF tw = img.isNull() ? QSizeF(480, 480) : naturalTwips(img);
            const QRectF r(it->xTwips / Unit, it->yTwips / Unit, tw.width() / Unit * it->scaleX / 100.0,
                           tw.height() / Unit * it->scaleY / 100.0);
            if (r.contains(lp)) {
                m_objectCurrent = it->id;
                update();
                mouseDown();
                return;
            }
        }
        const int pos = Impl::layout(*this)->hitTest(lp, Qt::FuzzyHit);
        const bool inSelection = m_cursor.hasSelection() && pos >= m_cursor.selectionStart()
                                 && pos <= m_cursor.selectionEnd();
        if (pos >= 0 && !(e->button() == Qt::RightButton && inSelection)) {
            m_cursor.setPosition(pos, (e->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor
                                                                            : QTextCursor::MoveAnchor);
            const QTextCharFormat f = imageFormatAt(m_doc, pos);
            m_objectCurrent = (f.isImageFormat() && f.intProperty(PropObject) > 0) ? f.intProperty(PropObject) : 0;
            if (e->button() == Qt::LeftButton)
                d->drag = Impl::Select;
            Impl::caretMoved(*this);
        }
        mouseDown();
    } catch (const std::exception& ex) {
        Impl::userError(*this, ex);
    }
}

void TXTextControl::mouseMoveEvent(QGraphicsSceneMouseEvent* e)
{
    const QPointF lp = e->pos();
    const double k = Unit * m_zoom / 100.0;
    emit MouseMove(m_index, buttonCode(e->buttons()), shiftState(e->modifiers()),
                   int(std::lround(lp.x() * k)), int(std::lround(lp.y() * k)));
    if (d->drag == Impl::Select) {
        const int pos = Impl::layout(*this)->hitTest(lp, Qt::FuzzyHit);
        if (pos >= 0 && pos != m_cursor.position()) {
            m_cursor.setPosition(pos, QTextCursor::KeepAnchor);
            Impl::caretMoved(*this);
        }
    } else if (d->drag == Impl::Move || d->drag == Impl::Resize) {
        // The pointer in the sheet's coordinates, from the scene position: the
        // item's own mapping may still hold its place before the last move.
        const QPointF p = parentItem() ? parentItem()->mapFromScene(e->scenePos()) : e->scenePos();
        const QPointF delta = (p - d->dragStart) * Unit;
        double l = d->startL, t = d->startT, w = d->startW, h = d->startH;
        if (d->drag == Impl::Move) {
            l += delta.x();
            t += delta.y();
        } else {
            if (d->resizeEdges & 4) w = std::max(Unit, w + delta.x());
            if (d->resizeEdges & 8) h = std::max(Unit, h + delta.y());
        }
        // whole display units at the current zoom
        auto snap = [this](double tw) { return toTwips(toDisplay(tw, m_zoom), m_zoom); };
        setGeometryTwips(snap(l), snap(t), snap(w), snap(h));
        d->geometryChanged = true;
    }
}

void TXTextControl::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    const auto drag = d->drag;
    d->drag = Impl::None;
    if (d->geometryChanged) {
        d->geometryChanged = false;
        if (drag == Impl::Move) {
            emit Moved(m_index);
        } else if (drag == Impl::Resize) {
            emit Resized(m_index);
            emit SizeNotify(m_index);
        }
    }
    e->accept();
}

void TXTextControl::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e)
{
    try {
        e->accept();
        if (m_editMode == 2)
            return;
        const QPointF lp = e->pos();
        if (m_objectCurrent > 0 && placedById(d->placed, m_objectCurrent)) {
            emit ObjectDblClicked(m_index, m_objectCurrent);
            return;
        }
        const int pos = Impl::layout(*this)->hitTest(lp, Qt::FuzzyHit);
        if (pos < 0)
            return;
        const QTextCharFormat f = imageFormatAt(m_doc, pos);
        if (f.isImageFormat() && f.intProperty(PropObject) > 0) {
            m_objectCurrent = f.intProperty(PropObject);
            emit ObjectDblClicked(m_index, m_objectCurrent);
            return;
        }
        m_cursor.setPosition(pos);
        const int field = fieldAtCaret(m_doc, pos);
        if (field > 0) {
            Impl::caretMoved(*this);
            emit FieldDblClicked(m_index, field);
            return;
        }
        m_cursor.select(QTextCursor::WordUnderCursor);
        Impl::caretMoved(*this);
    } catch (const std::exception& ex) {
        Impl::userError(*this, ex);
    }
}

void TXTextControl::hoverMoveEvent(QGraphicsSceneHoverEvent* e)
{
    const QRectF frame(0, 0, m_widthTw / Unit, m_heightTw / Unit);
    const int edges = m_sizeMode ? edgesAt(frame, e->pos(), Grip * 100.0 / std::max(1, m_zoom)) : 0;
    if ((edges & 12) == 12 && (m_sizeMode & 2))
        setCursor(Qt::SizeFDiagCursor);
    else if ((edges & 4) && (m_sizeMode & 2))
        setCursor(Qt::SizeHorCursor);
    else if ((edges & 8) && (m_sizeMode & 2))
        setCursor(Qt::SizeVerCursor);
    else if (edges && (m_sizeMode & 1))
        setCursor(Qt::SizeAllCursor);
    else
        setCursor(m_editMode == 2 ? Qt::ArrowCursor : Qt::IBeamCursor);
}
