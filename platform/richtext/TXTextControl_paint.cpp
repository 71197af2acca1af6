// TXTextControl, drawing: the content drawn on screen (with caret, selection, table grid and
// paragraph marks) and on paper through the same routine, and printing on a device.

#include "platform/richtext/TXTextControl_p.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

using namespace txctl;

void TXTextControl::Impl::drawContent(const TXTextControl& tx, QTextDocument* doc, QPainter* p, bool screen)
{
    const QRectF frame(0, 0, tx.m_widthTw / Unit, tx.m_heightTw / Unit);
    p->save();
    p->fillRect(frame, toQColor(tx.m_backColor));
    const bool outerClipping = p->hasClipping();
    const QPainterPath outerClip = outerClipping ? p->clipPath() : QPainterPath();
    p->setClipRect(frame, Qt::IntersectClip);

    QAbstractTextDocumentLayout* layout = doc == tx.doc() ? Impl::layout(tx) : doc->documentLayout();
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = frame;
    ctx.palette.setColor(QPalette::Text, Qt::black);
    if (screen && tx.hasFocus() && tx.m_editMode != 2) {
        ctx.cursorPosition = tx.caret().position();
        if (tx.caret().hasSelection()) {
            QAbstractTextDocumentLayout::Selection sel;
            sel.cursor = tx.caret();
            sel.format.setBackground(QColor(51, 153, 255));
            sel.format.setForeground(Qt::white);
            ctx.selections.append(sel);
        }
    }
    // Backgrounds the layout leaves to the control (a field whose lines stand
    // under their first character) go under the whole text, at their exact
    // place: no line's background covers the line above it.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* l = b.layout();
        if (!l || !l->lineCount())
            continue;
        QPointF origine;
        bool place = false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat cf = fr.charFormat();
            // a background given since is the layout's again
            if (!cf.hasProperty(PropFieldBack) || cf.background().style() != Qt::NoBrush)
                continue;
            const QBrush fond = qvariant_cast<QBrush>(cf.property(PropFieldBack));
            if (fond.style() == Qt::NoBrush)
                continue;
            if (!place) {
                // where the layout puts the paragraph's lines, in a table cell too
                origine = layout->blockBoundingRect(b).topLeft();
                place = true;
            }
            const int fa = fr.position() - b.position(), fz = fa + fr.length();
            for (int i = 0; i < l->lineCount(); ++i) {
                const QTextLine ligne = l->lineAt(i);
                const int a = std::max(fa, ligne.textStart());
                const int z = std::min(fz, ligne.textStart() + ligne.textLength());
                if (a >= z)
                    continue;
                const double x1 = ligne.cursorToX(a), x2 = ligne.cursorToX(z);
                p->fillRect(QRectF(origine.x() + std::min(x1, x2), origine.y() + ligne.y(), std::abs(x2 - x1),
                                   ligne.height()),
                            fond);
            }
        }
    }
    layout->draw(p, ctx);

    // pictures placed on the frame
    for (const auto& pi : tx.d->placed) {
        QImage img = tx.d->picture(pi.file);
        if (img.isNull())
            img = placeholderImage();
        const QSizeF tw = naturalTwips(img);
        const QRectF r(pi.xTwips / Unit, pi.yTwips / Unit, tw.width() / Unit * pi.scaleX / 100.0,
                       tw.height() / Unit * pi.scaleY / 100.0);
        p->drawImage(r, img);
        if (screen && pi.id == tx.m_objectCurrent) {
            p->setPen(QPen(Qt::darkGray, 0, Qt::DashLine));
            p->drawRect(r);
        }
    }

    // paragraph frame lines
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat bf = b.blockFormat();
        const int bits = bf.intProperty(PropFrameStyle);
        if (!(bits & 0x1F))
            continue;
        const double w = (bf.hasProperty(PropFrameWidth) ? bf.intProperty(PropFrameWidth) : DefaultFrameWidth) / Unit;
        const double dist = (bf.hasProperty(PropFrameDist) ? bf.intProperty(PropFrameDist) : DefaultFrameDist) / Unit;
        // the block's rectangle holds its margins; the lines stand in the room they make
        const QRectF br = layout->blockBoundingRect(b);
        const double originX = br.left() + bf.leftMargin();
        const double textWidth = b.layout()->lineCount() ? b.layout()->lineAt(0).width()
                                                         : br.width() - bf.leftMargin() - bf.rightMargin();
        QRectF box(originX, br.top() + bf.topMargin(), std::max(0.0, textWidth),
                   std::max(0.0, br.height() - bf.topMargin() - bf.bottomMargin()));
        box.adjust(-dist - w / 2, -dist - w / 2, dist + w / 2, dist + w / 2);
        QPen pen(Qt::black, std::max(w, 0.01));
        pen.setCapStyle(Qt::SquareCap);
        p->setPen(pen);
        auto lines = [&](const QRectF& r) {
            if (bits & FrameLeft) p->drawLine(r.topLeft(), r.bottomLeft());
            if (bits & FrameRight) p->drawLine(r.topRight(), r.bottomRight());
            if (bits & FrameTop) p->drawLine(r.topLeft(), r.topRight());
            if (bits & FrameBottom) p->drawLine(r.bottomLeft(), r.bottomRight());
        };
        lines(box);
        if (bits & FrameDouble)
            lines(box.adjusted(2 * w, 2 * w, -2 * w, -2 * w));
        if (bits & FrameTabLines)
            for (const auto& t : bf.tabPositions()) {
                const double x = originX + t.position;
                p->drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
            }
    }

    if (screen) {
        // grid of tables drawn without borders
        if (tx.m_tableGrid) {
            QList<QTextTable*> tables;
            allTables(doc->rootFrame(), tables);
            p->setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
            for (QTextTable* t : tables) {
                if (t->format().border() > 0)
                    continue;
                const double pad = t->format().cellPadding();
                QList<double> top(t->rows(), 1e9), bottom(t->rows(), -1e9);
                QList<std::tuple<int, int, QRectF>> cells;
                for (int r = 0; r < t->rows(); ++r)
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        if (cell.row() != r || cell.column() != c)
                            continue;
                        QRectF u;
                        for (auto it = cell.begin(); !it.atEnd(); ++it)
                            if (it.currentBlock().isValid())
                                u = u.isNull() ? layout->blockBoundingRect(it.currentBlock())
                                               : u.united(layout->blockBoundingRect(it.currentBlock()));
                        u.adjust(-pad, -pad, pad, pad);
                        cells.append({r, cell.rowSpan(), u});
                        top[r] = std::min(top[r], u.top());
                        bottom[r + cell.rowSpan() - 1] = std::max(bottom[r + cell.rowSpan() - 1], u.bottom());
                    }
                for (auto& [r, span, u] : cells)
                    p->drawRect(QRectF(QPointF(u.left(), top[r]), QPointF(u.right(), bottom[r + span - 1])));
            }
        }
        // paragraph marks
        if (tx.m_controlChars) {
            p->setPen(QColor(128, 128, 128));
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                QTextLayout* lay = b.layout();
                if (!lay || lay->lineCount() == 0)
                    continue;
                // the empty paragraph that only opens a table has no mark of its own
                if (b.length() == 1 && b.next().isValid() && !QTextCursor(b).currentTable()
                    && QTextCursor(b.next()).currentTable())
                    continue;
                const QTextLine last = lay->lineAt(lay->lineCount() - 1);
                const QRectF br = layout->blockBoundingRect(b);
                p->setFont(b.charFormat().font());
                p->drawText(QPointF(br.left() + last.x() + last.naturalTextWidth(),
                                    br.top() + last.y() + last.ascent()),
                            QString(QChar(0x00B6)));
            }
        }
        if (tx.m_borderStyle) {
            // The text is clipped to the frame; the outline is not, so its
            // left and top lines stay whole when the frame falls between
            // two device pixels.
            if (outerClipping)
                p->setClipPath(outerClip);
            else
                p->setClipping(false);
            p->setPen(QPen(Qt::black, 0));
            p->drawRect(frame.adjusted(0, 0, -0.5, -0.5));
        }
    }
    p->restore();
}

void TXTextControl::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Painting only draws: tables are fitted to the frame by the edits that
    // change widths (fitToFrame), never here.
    Impl::drawContent(*this, doc(), painter, true);
}

std::unique_ptr<QTextDocument> TXTextControl::Impl::printedDocument(const TXTextControl& tx)
{
    QTextDocument* doc = tx.doc();
    const FormatPieces labels = labelsWithoutHighlight(doc, tx.d->fieldColours);
    // Paper shows every column of a table inside the frame, and the lines of
    // a field under its first character for the text as it is now (fonts and
    // texts around it included): when the control's own text is not so, its
    // copy is made so. The control's text and its Undo stay as they are.
    const bool tables = tablesPastFrame(doc, Impl::layout(tx));
    const bool aligned = !tx.d->alignedFields.isEmpty();
    if (labels.isEmpty() && !tables && !aligned)
        return nullptr;
    // Copied as QTextDocument::clone copies, into a document that reads its
    // pictures as the control's does, with the control's settings and width.
    auto copy = std::make_unique<TXDocument>();
    copy->setUndoRedoEnabled(false);
    copy->documentLayout()->setPaintDevice(layoutDevice());
    tx.settle(*copy);
    copy->setTextWidth(doc->textWidth());
    QTextCursor(copy.get()).insertFragment(QTextDocumentFragment(doc));
    copy->rootFrame()->setFrameFormat(doc->rootFrame()->frameFormat());
    if (!labels.isEmpty())
        setFormats(*copy, labelsWithoutHighlight(copy.get(), tx.d->fieldColours));
    if (tables)
        fitTables(copy.get(), copy->documentLayout(), false);
    if (aligned)
        alignFieldLines(copy.get(), copy->documentLayout(), tx.d->alignedFields);
    return copy;
}

void TXTextControl::printTo(QPainter& painter, double xTwips, double yTwips) const
{
    // The highlight of field labels is the screen's only.
    const std::unique_ptr<QTextDocument> printed = Impl::printedDocument(*this);
    painter.save();
    painter.translate(xTwips, yTwips);
    painter.scale(Unit, Unit);
    Impl::drawContent(*this, printed ? printed.get() : doc(), &painter, false);
    painter.restore();
}

void TXTextControl::setPrintDevice(QPainter* painter) { d->printDevice = painter; }
QPainter* TXTextControl::PrintDevice() const { return d->printDevice; }
double TXTextControl::PrintOffsetX() const { return d->printX; }
double TXTextControl::PrintOffsetY() const { return d->printY; }
void TXTextControl::setPrintOffset(double xTwips, double yTwips) { d->printX = xTwips; d->printY = yTwips; }

void TXTextControl::PrintPage(int page)
{
    if (!d->printDevice)
        raiseError(ErrBadValue, QStringLiteral("Aucun périphérique d'impression"));
    if (page != 1)
        return;   // the content of a frame is one page
    // Printing only draws: what paper needs otherwise than the text as it is
    // (a table fitted to the frame, a field's lines under its first
    // character) is made in the copy printTo draws.
    printTo(*d->printDevice, d->printX, d->printY);
}
