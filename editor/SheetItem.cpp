// SheetItem: drawing a sheet with its margins and body, and handing the
// keys and mouse on the sheet surface to its document window.

#include "editor/SheetItem.h"

#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColPages.h"
#include "editor/frmDoc.h"
#include "platform/richtext/TXTextControl.h"
#include "services/ModApplication.h"

#include <QAction>
#include <QFocusEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>

SheetItem::SheetItem(frmDoc* window, int index) : m_window(window), m_index(index)
{
    // Focusable, so keyPressEvent and focusInEvent reach the item; children may draw outside the
    // sheet.
    setFlag(QGraphicsItem::ItemIsFocusable);
    setFlag(QGraphicsItem::ItemClipsChildrenToShape, false);
}

void SheetItem::setDisplaySize(int width, int height, int zoom)
{
    // Called before the size changes because boundingRect depends on m_w, m_h and m_zoom.
    prepareGeometryChange();
    m_w = width;
    m_h = height;
    m_zoom = zoom > 0 ? zoom : 100;
    update();
}

void SheetItem::setBackColor(int bgr)
{
    m_back = bgr;
    update();
}

QRectF SheetItem::boundingRect() const
{
    // Display units at the zoom back to layout units (twips / 15 at zoom 100).
    const double f = 100.0 / m_zoom / TXTextControl::TwipsPerUnit;
    // Display sizes already include the zoom, so dividing by zoom / 100 removes it: a width of
    // 2000 at zoom 200 becomes 1000, then is divided by TwipsPerUnit.
    return QRectF(0, 0, m_w * f, m_h * f);
}

void SheetItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF r = boundingRect();
    p->fillRect(r, TXTextControl::toQColor(m_back));
    p->setPen(QPen(Qt::darkGray, 0));
    p->drawRect(r);
    const ClaDoc* doc = m_window ? m_window->x_Doc.get() : nullptr;
    // With sheet 0 or lower, no document, or no margins menu item, only the sheet's fill and
    // border are drawn.
    if (!doc || !m_window->mnu_Marges || m_index <= 0)
        return;
    const bool marges = m_window->mnu_Marges->isChecked();
    const bool corps = m_window->mnu_Corps->isChecked();
    if (!marges && !corps)
        return;
    // Margins and body in display units, each value turned on its own, then
    // in the item's layout units.
    const int z = m_zoom;
    auto A = [z](int32_t twips) { return double(fa_App_Appliquer_pourcentage(twips, z)); };
    const int idx = doc->CurrentPageIdx();
    // A landscape current page swaps the axes: top and bottom margins run along x against the
    // document height, and left and right margins along y against its width.
    const bool paysage = idx > 0 && idx <= doc->Pages().Count() && doc->Pages().Item(idx)->Orientation() != 0;
    double x1, y1, x2, y2;
    if (!paysage) {
        x1 = A(doc->LeftMargin());
        y1 = A(doc->TopMargin());
        x2 = A(doc->Width()) - A(doc->RightMargin());
        y2 = A(doc->Height()) - A(doc->BottomMargin());
    } else {
        x1 = A(doc->TopMargin());
        y1 = A(doc->LeftMargin());
        x2 = A(doc->Height()) - A(doc->BottomMargin());
        y2 = A(doc->Width()) - A(doc->RightMargin());
    }
    // Body lines use TopBody and BottomBody without the landscape swap; a BottomBody of zero or
    // less means no body lines.
    const double t = A(doc->TopBody());
    const double b = A(doc->BottomBody());
    // The same display-to-layout factor as in boundingRect.
    const double k = 100.0 / z / TXTextControl::TwipsPerUnit;
    p->setPen(QPen(QColor(0, 0, 255), 0, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    // With margins on, the margin box is drawn with the body lines inside it; with only the body
    // on, the body is drawn as a box spanning the margins horizontally.
    if (marges) {
        p->drawRect(QRectF(QPointF(x1 * k, y1 * k), QPointF(x2 * k, y2 * k)));
        if (corps && doc->BottomBody() > 0) {
            p->drawLine(QPointF(x1 * k, t * k), QPointF(x2 * k, t * k));
            p->drawLine(QPointF(x1 * k, b * k), QPointF(x2 * k, b * k));
        }
    } else if (corps && doc->BottomBody() > 0) {
        p->drawRect(QRectF(QPointF(x1 * k, t * k), QPointF(x2 * k, b * k)));
    }
}

void SheetItem::keyPressEvent(QKeyEvent* e)
{
    if (m_window)
        m_window->fm_Touche(e->key(), true);
}

namespace {
// Buttons and modifiers become bit masks (left 1, right 2, middle 4; Shift 1, Ctrl 2, Alt 4);
// other buttons give 0.
int boutonSouris(Qt::MouseButton b)
{
    return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0;
}
int boutonsSouris(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}
int etatTouches(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}
} // namespace

void SheetItem::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    // Pressing takes keyboard focus, so focusInEvent can make this sheet active. Accepting the
    // press makes the item the scene's mouse grabber, so move and release events come back to it.
    setFocus();
    e->accept();
    // Item units (layout units) to display units of the window's zoom.
    const double k = TXTextControl::TwipsPerUnit * m_zoom / 100.0;
    if (m_window)
        m_window->pic_Page_MouseDown(m_index, boutonSouris(e->button()), etatTouches(e->modifiers()),
                                     e->pos().x() * k, e->pos().y() * k);
}

void SheetItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e)
{
    const double k = TXTextControl::TwipsPerUnit * m_zoom / 100.0;
    // Moves report every held button as a mask, while press and release report only the button
    // that changed.
    if (m_window)
        m_window->pic_Page_MouseMove(m_index, boutonsSouris(e->buttons()), etatTouches(e->modifiers()),
                                     e->pos().x() * k, e->pos().y() * k);
}

void SheetItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    const double k = TXTextControl::TwipsPerUnit * m_zoom / 100.0;
    if (m_window)
        m_window->pic_Page_MouseUp(m_index, boutonSouris(e->button()), etatTouches(e->modifiers()),
                                   e->pos().x() * k, e->pos().y() * k);
}

void SheetItem::focusInEvent(QFocusEvent* e)
{
    QGraphicsObject::focusInEvent(e);
    // The sheet becomes the window's active control.
    if (m_window && m_index > 0)
        m_window->fm_Feuille_active();
}
