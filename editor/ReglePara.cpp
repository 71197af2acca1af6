/*
 * Draws the paragraph ruler and turns mouse actions on it into indent and tab-stop changes on the
 * linked TXTextControl. placer sets the pixel of the frame's left edge and the zoom, and
 * versTwips/versPixels convert between strip pixels and frame twips at 15 twips per pixel for
 * every handler. mousePressEvent records the grabbed mark in m_prise, mouseMoveEvent moves it and
 * emits Change, and mouseReleaseEvent removes a stop dragged off the strip and ends the grab.
 * Stops are read by making each index current in turn, and each walk puts the caller's current
 * index back when it completes.
 */
#include "editor/ReglePara.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <cmath>

ReglePara::ReglePara(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(Hauteur);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    setPalette(pal);
    setMouseTracking(false);
}

void ReglePara::lier(TXTextControl* tx)
{
    m_tx = tx;
    update();
}

void ReglePara::placer(double gauchePx, int zoom)
{
    m_gauche = gauchePx;
    // A zoom of zero or less falls back to 100, so versTwips never divides by zero.
    m_zoom = zoom > 0 ? zoom : 100;
    update();
}

double ReglePara::versTwips(double px) const
{
    // Example: at zoom 200 with the frame edge at pixel 50, pixel 80 is (80 - 50) * 15 * 100 / 200
    // = 225 twips; pixels left of the edge give negative twips.
    return (px - m_gauche) * 15.0 * 100.0 / m_zoom;
}

double ReglePara::versPixels(double twips) const
{
    return m_gauche + twips * m_zoom / 100.0 / 15.0;
}

void ReglePara::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TXTextControl* tx = m_tx.data();
    // Without a linked control (none given, or the QPointer cleared when the control was
    // destroyed), only the background is drawn.
    if (!tx)
        return;
    const double x0 = versPixels(0);
    const double x1 = versPixels(tx->widthTwips());
    p.fillRect(QRectF(x0, 3, x1 - x0, height() - 6), Qt::white);
    p.setPen(Qt::gray);
    p.drawRect(QRectF(x0, 3, x1 - x0, height() - 6));
    // One graduation per centimetre (567 twips) or quarter inch (360).
    const double pas = m_units == 1 ? 360.0 : 567.0;
    QFont f = font();
    f.setPointSizeF(6.5);
    p.setFont(f);
    // Graduations start one step in and stop before the frame's right edge; versPixels(pas) - x0
    // is one step in pixels, and labels need more than 14 pixels per labelled step.
    for (int k = 1; k * pas < tx->widthTwips(); ++k) {
        const double x = versPixels(k * pas);
        const bool grand = m_units == 1 ? (k % 4 == 0) : true;
        p.drawLine(QPointF(x, height() / 2.0 - (grand ? 3 : 1)), QPointF(x, height() / 2.0 + (grand ? 3 : 1)));
        if (grand && (versPixels(pas) - x0) * (m_units == 1 ? 4 : 1) > 14)
            p.drawText(QPointF(x + 2, height() - 5), QString::number(m_units == 1 ? k / 4 : k));
    }
    p.setPen(Qt::black);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    try {
        // The first-line mark sits at IndentL + IndentFL in the top half, and the left and right
        // marks at IndentL and width - IndentR in the bottom half; mousePressEvent tests the same
        // halves.
        const double g = versPixels(tx->IndentL());
        const double pr = versPixels(tx->IndentL() + tx->IndentFL());
        const double d = versPixels(tx->widthTwips() - tx->IndentR());
        const double h = height();
        p.drawPolygon(QPolygonF({QPointF(pr - 4, 2), QPointF(pr + 4, 2), QPointF(pr, 8)}));
        p.drawPolygon(QPolygonF({QPointF(g - 4, h - 2), QPointF(g + 4, h - 2), QPointF(g, h - 8)}));
        p.drawPolygon(QPolygonF({QPointF(d - 4, h - 2), QPointF(d + 4, h - 2), QPointF(d, h - 8)}));
        const int courant = tx->TabCurrent();
        // Up to 14 stops are read; a position of zero or less ends the list.
        for (int k = 1; k <= 14; ++k) {
            tx->setTabCurrent(k);
            const int pos = tx->TabPos();
            if (pos <= 0)
                break;
            const double x = versPixels(pos);
            const int type = tx->TabType();
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(QPointF(x, h - 10), QPointF(x, h - 4));
            // Left and right stops get a foot on one side, centre stops on both sides, and decimal
            // stops a dot.
            if (type == TXTextControl::TabLeft || type == TXTextControl::TabCenter)
                p.drawLine(QPointF(x, h - 4), QPointF(x + 5, h - 4));
            if (type == TXTextControl::TabRight || type == TXTextControl::TabCenter)
                p.drawLine(QPointF(x - 5, h - 4), QPointF(x, h - 4));
            if (type == TXTextControl::TabDecimal)
                p.drawPoint(QPointF(x + 3, h - 7));
        }
        tx->setTabCurrent(courant);
    } catch (const std::exception&) {
    }
}

void ReglePara::mousePressEvent(QMouseEvent* e)
{
    TXTextControl* tx = m_tx.data();
    m_prise = Rien;
    // Any press first clears the previous grab; buttons other than the left one, and a control in
    // EditMode 2, leave the ruler idle.
    if (!tx || e->button() != Qt::LeftButton || tx->EditMode() == 2)
        return;
    const double x = e->position().x();
    const double y = e->position().y();
    // A mark is within reach 4 pixels either side of the click. Marks are tried in the order first
    // line, left, right, tabs, so overlapping marks go to the first tried; among tabs the last one
    // in reach wins.
    auto proche = [x](double px) { return std::abs(px - x) <= 4; };
    try {
        if (y < height() / 2.0 && proche(versPixels(tx->IndentL() + tx->IndentFL()))) {
            m_prise = Premiere;
            return;
        }
        if (y >= height() / 2.0 && proche(versPixels(tx->IndentL()))) {
            m_prise = Gauche;
            return;
        }
        if (y >= height() / 2.0 && proche(versPixels(tx->widthTwips() - tx->IndentR()))) {
            m_prise = Droite;
            return;
        }
        const int courant = tx->TabCurrent();
        // n ends as the number of existing stops, and the slot after it takes a new stop.
        int n = 0;
        for (int k = 1; k <= 14; ++k) {
            tx->setTabCurrent(k);
            const int pos = tx->TabPos();
            if (pos <= 0)
                break;
            n = k;
            if (proche(versPixels(pos))) {
                m_prise = Tab;
                m_tab = k;
            }
        }
        tx->setTabCurrent(courant);
        if (m_prise == Tab)
            return;
        // A new left tab stop where the user clicked, within the frame.
        const double t = versTwips(x);
        // No stop is added at or left of the frame edge, at or past its width, or when all 14
        // slots are used.
        if (t <= 0 || t >= tx->widthTwips() || n >= 14)
            return;
        tx->setTabCurrent(n + 1);
        tx->setTabPos(int(std::lround(t)));
        tx->setTabType(TXTextControl::TabLeft);
        tx->setTabCurrent(courant);
        emit Change(0, 0, 0, 0);
        update();
    } catch (const std::exception&) {
    }
}

void ReglePara::mouseMoveEvent(QMouseEvent* e)
{
    TXTextControl* tx = m_tx.data();
    if (!tx || m_prise == Rien)
        return;
    // The pointer is clamped to 0..width, so no mark can be dragged past either edge of the frame.
    const int t = int(std::lround(std::clamp(versTwips(e->position().x()), 0.0, tx->widthTwips())));
    try {
        switch (m_prise) {
        case Premiere:
            // IndentFL is relative to IndentL, so this puts the first line exactly at t.
            tx->setIndentFL(t - tx->IndentL());
            break;
        case Gauche: {
            // The first line keeps its place while the left indent moves.
            const int premiere = tx->IndentL() + tx->IndentFL();
            tx->setIndentL(t);
            tx->setIndentFL(premiere - t);
            break;
        }
        case Droite:
            // IndentR is measured from the right edge: a pointer at 9000 twips in a 10000-twip
            // frame gives an indent of 1000.
            tx->setIndentR(int(std::lround(tx->widthTwips())) - t);
            break;
        case Tab: {
            // More than 10 pixels above or below the strip marks the stop for removal on release,
            // and it stays where it is while outside.
            m_dehors = e->position().y() > height() + 10 || e->position().y() < -10;
            if (!m_dehors) {
                const int courant = tx->TabCurrent();
                tx->setTabCurrent(m_tab);
                const int type = tx->TabType();
                // The position is kept at 1 or more, since position 0 removes a stop; the type
                // read before the move is set again afterwards.
                tx->setTabPos(std::max(1, t));
                tx->setTabType(type);
                // Stops are kept in order: follow the dragged one to its new rank.
                for (int k = 1; k <= 14; ++k) {
                    tx->setTabCurrent(k);
                    if (tx->TabPos() == std::max(1, t)) {
                        m_tab = k;
                        break;
                    }
                }
                tx->setTabCurrent(courant);
            }
            break;
        }
        default:
            break;
        }
        // Change is emitted on every move, even while a stop is held outside the strip.
        emit Change(0, 0, 0, 0);
        update();
    } catch (const std::exception&) {
    }
}

void ReglePara::mouseReleaseEvent(QMouseEvent*)
{
    TXTextControl* tx = m_tx.data();
    // Only a tab released outside the strip is removed; any other grab simply ends.
    if (tx && m_prise == Tab && m_dehors) {
        try {
            const int courant = tx->TabCurrent();
            tx->setTabCurrent(m_tab);
            tx->setTabPos(0);   // removes the stop
            tx->setTabCurrent(courant);
            emit Change(0, 0, 0, 0);
        } catch (const std::exception&) {
        }
    }
    m_prise = Rien;
    m_dehors = false;
    update();
}
