// TXTextControl, events: keys, input method, mouse (caret, selection, pictures, moving and
// resizing the frame), focus and hover, told to the program as the control's signals.

#include "platform/richtext/TXTextControl_p.h"

#include "platform/AppError.h"
#include "platform/MsgBox.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QFocusEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>

using namespace txctl;

namespace {

int vkFromQt(int key)
{
    // Letters and digits pass through unchanged, because their Qt codes already equal the codes
    // sent out. Any key not matched below gives 0, and keyPressEvent relies on that 0.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;   // same codes 65..90
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
    // Function keys are numbered from 112. For example, F5 is Key_F1 + 4 and so maps to 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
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
    // Modifiers become a bit set: Shift 1, Control 2, Alt 4. For example, Ctrl+Shift gives 3 and
    // Alt alone gives 4.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0)
           | (m & Qt::AltModifier ? 4 : 0);
}

// Hands Tab and Shift+Tab to the focused control of a view's scene: the
// view and its viewport use them to move the focus on, which would take it
// out of the frame being typed in.
class TabKeys : public QObject
{
public:
    explicit TabKeys(QGraphicsView* view) : QObject(view), m_view(view) { setObjectName(name()); }
    static QString name() { return QStringLiteral("TXTextControl.TabKeys"); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Every other event goes on to the view unchanged.
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // Ctrl+Tab and Alt+Tab are left to the view, so only plain Tab and Shift+Tab are
        // redirected.
        if ((k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab)
            || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        QGraphicsScene* scene = m_view->scene();
        // A non-interactive view keeps its normal Tab handling. So does a focus item that is not a
        // TXTextControl.
        QGraphicsItem* item = scene && m_view->isInteractive() ? scene->focusItem() : nullptr;
        auto* tx = item && item->toGraphicsObject() ? qobject_cast<TXTextControl*>(item->toGraphicsObject())
                                                    : nullptr;
        if (!tx)
            return false;
        // The key is sent straight to the control. Returning true stops the view and viewport from
        // also acting on it.
        scene->sendEvent(tx, k);
        k->accept();
        return true;
    }

private:
    QGraphicsView* m_view;
};

// The caret to the first position of the next (or previous) cell of its
// table; false when it stands in the last (first) cell.
bool nextCell(QTextCursor& c, bool back)
{
    QTextTable* t = c.currentTable();
    if (!t)
        return false;
    const QTextTableCell cell = t->cellAt(c);
    const int cols = t->columns(), step = back ? -1 : 1;
    // Cells are walked by a flat index, row * columns + column. For example, with 3 columns, cell
    // (1,2) is index 5; the next index, 6, is row 2, column 0.
    for (int i = cell.row() * cols + cell.column() + step; i >= 0 && i < t->rows() * cols; i += step) {
        // a cell spanning several rows or columns is met once, at its first
        const QTextTableCell n = t->cellAt(i / cols, i % cols);
        // cellAt returns the spanning cell for every grid slot it covers. Slots whose reported row
        // or column differ from the slot's own are skipped.
        if (n.isValid() && n.row() == i / cols && n.column() == i % cols) {
            c.setPosition(n.firstPosition());
            return true;
        }
    }
    return false;
}

// The pop-up menu's keys: the Menu key, and Shift+F10.
bool contextMenuKey(const QKeyEvent* e)
{
    // Modifiers other than these three, such as the keypad flag, are masked out so they cannot
    // block the match.
    const Qt::KeyboardModifiers m = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return (e->key() == Qt::Key_Menu && m == Qt::NoModifier) || (e->key() == Qt::Key_F10 && m == Qt::ShiftModifier);
}

// The foot of the caret, in the control's own coordinates (a table cell's
// text included).
QPointF caretFoot(const QTextCursor& c, QAbstractTextDocumentLayout* layout)
{
    const QTextBlock b = c.block();
    const QTextLayout* l = b.layout();
    // With no layout, no block layout or an invalid block, the result is the origin.
    if (!layout || !l || !b.isValid())
        return {};
    const QPointF origin = layout->blockBoundingRect(b).topLeft();
    const int inBlock = c.position() - b.position();
    const QTextLine line = l->lineForTextPosition(inBlock);
    if (!line.isValid())
        return origin;
    return origin + QPointF(line.cursorToX(inBlock), line.y() + line.height());
}

int buttonCode(Qt::MouseButtons b)
{
    // Buttons use the same bit scheme as shiftState: left 1, right 2, middle 4.
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

} // namespace

void TXTextControl::Impl::userError(TXTextControl& tx, const std::exception& e)
{
    // The Error handler can set cancel through the pointer to suppress the message box shown
    // below.
    bool cancel = false;
    emit tx.Error(tx.m_index, apperr::numberOf(e), apperr::describe(e), 0,
                  QStringLiteral("TXTextControl"), QString(), 0, &cancel);
    if (!cancel)
        msgbox::show(apperr::describe(e), msgbox::Critical);
}

void TXTextControl::keepTabKeys(QGraphicsView* view)
{
    // The filter is found by object name among the view's direct children, so calling this again
    // for the same view installs nothing more.
    if (!view || view->findChild<QObject*>(TabKeys::name(), Qt::FindDirectChildrenOnly))
        return;
    auto* keys = new TabKeys(view);
    view->installEventFilter(keys);
    // Key events can reach the view or its viewport, so the filter is installed on both.
    view->viewport()->installEventFilter(keys);
}

bool TXTextControl::sceneEvent(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Tab and Shift+Tab are handled here and reported as used, before the base class's scene
        // handling sees them.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QGraphicsObject::sceneEvent(e);
}

void TXTextControl::focusInEvent(QFocusEvent* e)
{
    QGraphicsObject::focusInEvent(e);
    // A repaint is scheduled before the program hears of the focus change.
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
        // The handler receives the codes by pointer and may change them. Only a key code zeroed by
        // the handler is checked afterwards. The later tests read the event's own modifiers, not
        // sh.
        emit KeyDown(m_index, &vk, &sh);
        e->accept();
        // If the key had a code of its own and it is now 0, the KeyDown handler consumed the key.
        if (vk == 0 && vkFromQt(e->key()) != 0)
            return;                                  // the handler took the key
        if (contextMenuKey(e)) {
            // The menu key works even when editing is blocked. Its position is the caret's foot,
            // scaled like the mouse coordinates by Unit * zoom / 100.
            const QPointF foot = caretFoot(caret(), Impl::layout(*this));
            const double k = Unit * m_zoom / 100.0;
            emit ContextMenu(m_index, int(std::lround(foot.x() * k)), int(std::lround(foot.y() * k)));
            return;
        }
        // Edit mode 2 and program editing block everything below, including caret movement. Other
        // non-zero modes still allow movement and table navigation; editing stops later, at the
        // m_editMode check.
        if (m_programEditing || m_editMode == 2)
            return;
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        const auto mode = shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        auto move = [&](QTextCursor::MoveOperation op) {
            caret().movePosition(op, mode);
            // the caret stops where the user sees a place, not at the
            // joiners between the characters of a field kept whole
            const bool back = op == QTextCursor::Left || op == QTextCursor::WordLeft;
            // Only Left and WordLeft skip joiners backwards. Every other move, including Up, Down,
            // Home and End, skips them forwards.
            Impl::passJoiners(*this, back ? -1 : 1, mode);
            Impl::caretMoved(*this);
        };
        if (e == QKeySequence::Copy) { Clip(ClipCopy); return; }
        if (e == QKeySequence::Cut) { Clip(ClipCut); return; }
        if (e == QKeySequence::Paste) { Clip(ClipPaste); return; }
        if (e == QKeySequence::Undo) { Undo(); return; }
        // Ctrl+Y redoes as well, whatever the platform's standard Redo sequence is.
        if (e == QKeySequence::Redo || (ctrl && e->key() == Qt::Key_Y)) { Redo(); return; }
        if (e == QKeySequence::SelectAll) {
            caret().select(QTextCursor::Document);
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
        // These keys are consumed without effect, so they never fall through to the text insertion
        // below.
        case Qt::Key_Insert: case Qt::Key_PageUp: case Qt::Key_PageDown: return;
        default: break;
        }
        // Tab and Shift+Tab move between the cells of a table; outside one,
        // Tab writes a tab and Shift+Tab does nothing.
        const bool backTab = e->key() == Qt::Key_Backtab || (e->key() == Qt::Key_Tab && shift);
        if (e->key() == Qt::Key_Tab || backTab) {
            if (caret().currentTable()) {
                // In the last cell (or the first cell, for Shift+Tab) nextCell fails. The key is
                // still consumed and no tab is written.
                if (nextCell(caret(), backTab))
                    Impl::caretMoved(*this);
                return;
            }
            if (backTab)
                return;
        }
        // From here on the document changes. This happens only in edit mode 0.
        if (m_editMode != 0)
            return;
        const int s = caret().selectionStart(), end = caret().selectionEnd();
        if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
            // With a selection, both keys simply delete it as a single undo step.
            if (s != end) {
                Impl::replace(*this, s, end, QString(), UndoDeletion);
                return;
            }
            QTextCursor c = caret();
            const bool back = e->key() == Qt::Key_Backspace;
            c.movePosition(back ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter,
                           QTextCursor::KeepAnchor);
            // a character of a field kept whole goes with the joiner beside it
            const QChar joiner(WordJoiner);
            if (c.selectedText() == QString(joiner))
                c.movePosition(back ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter,
                               QTextCursor::KeepAnchor);
            // whichever side of the character the joiner stands, so that no
            // two joiners are left side by side: the one after it, else (the
            // symbol's last character) the one before it
            if (c.hasSelection() && !c.selectedText().contains(joiner)) {
                const int a = c.selectionStart(), z = c.selectionEnd();
                QTextDocument* d = doc();
                // Example: Delete at 2 selects B (2..3) and then takes J3, giving 2..4. Delete at
                // 4 selects C, which has no joiner after it, so it takes J3 before it, giving
                // 3..5.
                if (d->characterAt(z) == joiner) {
                    c.setPosition(a);
                    c.setPosition(z + 1, QTextCursor::KeepAnchor);
                } else if (a > 0 && d->characterAt(a - 1) == joiner) {
                    c.setPosition(a - 1);
                    c.setPosition(z, QTextCursor::KeepAnchor);
                }
            }
            // Nothing is deleted when the selection's end lies in a table but the caret does not,
            // or the other way round. So Backspace or Delete cannot reach across a table boundary.
            if (c.hasSelection() && !c.currentTable() == !caret().currentTable())
                Impl::replace(*this, c.selectionStart(), c.selectionEnd(), QString(), UndoDeletion);
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // Enter replaces any selection with a line break, recorded as typing.
            Impl::replace(*this, s, end, QStringLiteral("\n"), UndoTyping);
            return;
        }
        QString text = e->text();
        if (e->key() == Qt::Key_Tab)
            text = QStringLiteral("\t");
        // Control combinations and non-printable text are dropped. The exception is the tab that
        // Tab itself produces.
        if (text.isEmpty() || (!text[0].isPrint() && text != QLatin1String("\t")) || ctrl)
            return;
        int e2 = end;
        // In overwrite mode, with no selection and not at a paragraph's end, the character after
        // the caret is replaced. For example, a caret at 5 replaces the range 5..6.
        if (!m_insertMode && s == end && !caret().atBlockEnd())
            e2 = s + 1;                              // overwrite
        Impl::replace(*this, s, e2, text, UndoTyping, nullptr, true);
    } catch (const std::exception& ex) {
        Impl::userError(*this, ex);
    }
}

void TXTextControl::inputMethodEvent(QInputMethodEvent* e)
{
    try {
        // Only committed text is inserted; preedit text is ignored. The event is accepted even
        // when editing is blocked.
        if (!e->commitString().isEmpty() && !m_programEditing && m_editMode == 0)
            Impl::replace(*this, caret().selectionStart(), caret().selectionEnd(), e->commitString(),
                          UndoTyping, nullptr, true);
        e->accept();
    } catch (const std::exception& ex) {
        Impl::userError(*this, ex);
    }
}

namespace {
int edgesAt(const QRectF& r, const QPointF& p, double grip)
{
    int edges = 0;
    // The result is an edge bit set: left 1, top 2, right 4, bottom 8. For example, in a frame 200
    // wide with a grip of 5, x ≤ 5 gives 1 and x ≥ 195 gives 4. A bottom-right corner gives 12.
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
            // The RequestFocus signal is emitted before focus is taken, and only when the control
            // lacks focus.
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
        // The grip band shrinks as zoom grows; for example, zoom 200 halves it. max(1, …) keeps a
        // zoom of 0 or less from dividing by zero.
        const double grip = Grip * 100.0 / std::max(1, m_zoom);
        const int edges = edgesAt(frame, lp, grip);
        if (e->button() == Qt::LeftButton && edges && m_sizeMode != 0) {
            // Only the right and bottom edges resize, and only when size mode bit 2 is set. Any
            // grabbed edge moves the frame if bit 1 is set. Otherwise the drag is None and the
            // press falls through to a normal click.
            d->drag = ((edges & (4 | 8)) && (m_sizeMode & 2)) ? Impl::Resize
                      : (m_sizeMode & 1) ? Impl::Move : Impl::None;
            d->resizeEdges = edges;
            d->dragStart = parentItem() ? parentItem()->mapFromScene(e->scenePos()) : e->scenePos();
            // The starting geometry and pointer are saved so mouseMoveEvent can apply the offset
            // to these values rather than to an already-moved frame.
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
            // A picture whose file yields no image is hit-tested as 480 × 480 before its scale
            // percentages are applied.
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
        // A fuzzy hit gives the nearest text position, or -1 when there is none.
        const int pos = Impl::layout(*this)->hitTest(lp, Qt::FuzzyHit);
        const bool inSelection = caret().hasSelection() && pos >= caret().selectionStart()
                                 && pos <= caret().selectionEnd();
        // A right click inside the selection keeps the selection, so a context action can still
        // use it.
        if (pos >= 0 && !(e->button() == Qt::RightButton && inSelection)) {
            const auto mode = (e->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
            caret().setPosition(pos, mode);
            Impl::passJoiners(*this, 1, mode);
            const QTextCharFormat f = imageFormatAt(doc(), pos);
            // current object becomes the inline image's object number, or 0 when the click is not
            // on one.
            m_objectCurrent = (f.isImageFormat() && f.intProperty(PropObject) > 0) ? f.intProperty(PropObject) : 0;
            // Only the left button starts a drag that extends the selection.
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
    // The signal's coordinates use the same Unit * zoom / 100 scale as MouseDown.
    emit MouseMove(m_index, buttonCode(e->buttons()), shiftState(e->modifiers()),
                   int(std::lround(lp.x() * k)), int(std::lround(lp.y() * k)));
    if (d->drag == Impl::Select) {
        const int pos = Impl::layout(*this)->hitTest(lp, Qt::FuzzyHit);
        // Extends the selection from the anchor set at the press, and only when the hit position
        // actually changes.
        if (pos >= 0 && pos != caret().position()) {
            caret().setPosition(pos, QTextCursor::KeepAnchor);
            Impl::passJoiners(*this, 1, QTextCursor::KeepAnchor);
            Impl::caretMoved(*this);
        }
    } else if (d->drag == Impl::Move || d->drag == Impl::Resize) {
        // The pointer in the sheet's coordinates, from the scene position: the
        // item's own mapping may still hold its place before the last move.
        const QPointF p = parentItem() ? parentItem()->mapFromScene(e->scenePos()) : e->scenePos();
        // The offset is taken from the pointer position saved at the press and converted to frame
        // units by multiplying by Unit.
        const QPointF delta = (p - d->dragStart) * Unit;
        double l = d->startL, t = d->startT, w = d->startW, h = d->startH;
        if (d->drag == Impl::Move) {
            l += delta.x();
            t += delta.y();
        } else {
            // Width and height never drop below one Unit. Left and top edges never resize, since
            // only bits 4 and 8 are checked.
            if (d->resizeEdges & 4) w = std::max(Unit, w + delta.x());
            if (d->resizeEdges & 8) h = std::max(Unit, h + delta.y());
        }
        // whole display units at the current zoom
        auto snap = [this](double tw) { return toTwips(toDisplay(tw, m_zoom), m_zoom); };
        setGeometryTwips(snap(l), snap(t), snap(w), snap(h));
        // This flag makes the release report the change. A click on the grip with no movement
        // reports nothing.
        d->geometryChanged = true;
    }
}

void TXTextControl::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    const auto drag = d->drag;
    // The drag ends before any signal is emitted, so handlers see no drag in progress.
    d->drag = Impl::None;
    if (d->geometryChanged) {
        d->geometryChanged = false;
        if (drag == Impl::Move) {
            emit Moved(m_index);
        } else if (drag == Impl::Resize) {
            // After a resize, the content is fitted to the new frame before Resized and SizeNotify
            // are emitted.
            Impl::fitToFrame(*this, false);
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
        // Relies on the preceding press having already made the clicked placed picture the current
        // object.
        if (m_objectCurrent > 0 && placedById(d->placed, m_objectCurrent)) {
            emit ObjectDblClicked(m_index, m_objectCurrent);
            return;
        }
        const int pos = Impl::layout(*this)->hitTest(lp, Qt::FuzzyHit);
        if (pos < 0)
            return;
        const QTextCharFormat f = imageFormatAt(doc(), pos);
        if (f.isImageFormat() && f.intProperty(PropObject) > 0) {
            m_objectCurrent = f.intProperty(PropObject);
            emit ObjectDblClicked(m_index, m_objectCurrent);
            return;
        }
        // The caret moves only when the double click is on plain text or a field, not on an
        // object.
        caret().setPosition(pos);
        Impl::passJoiners(*this, 1, QTextCursor::MoveAnchor);
        const int field = fieldAtCaret(doc(), pos);
        if (field > 0) {
            Impl::caretMoved(*this);
            emit FieldDblClicked(m_index, field);
            return;
        }
        // Outside a field, a double click selects the word under the caret.
        caret().select(QTextCursor::WordUnderCursor);
        Impl::caretMoved(*this);
    } catch (const std::exception& ex) {
        Impl::userError(*this, ex);
    }
}

void TXTextControl::hoverMoveEvent(QGraphicsSceneHoverEvent* e)
{
    const QRectF frame(0, 0, m_widthTw / Unit, m_heightTw / Unit);
    const int edges = m_sizeMode ? edgesAt(frame, e->pos(), Grip * 100.0 / std::max(1, m_zoom)) : 0;
    // 12 means both the right and bottom bits are set, so the bottom-right corner shows a diagonal
    // resize cursor.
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
