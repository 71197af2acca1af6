#pragma once
// SheetItem: one sheet picture of the document window (frmDoc), an item of
// the window's QGraphicsScene in layout units (twips / 15 at zoom 100).

#include <QGraphicsObject>

class frmDoc;

// A sheet picture: a white sheet (light yellow for a command sheet) in layout
// units, with the margins and the body drawn when the window's display
// options say so. Parent of the frame controls of its sheet.
class SheetItem : public QGraphicsObject
{
    Q_OBJECT
public:
    SheetItem(frmDoc* window, int index);
    int Index() const { return m_index; }
    // Size in display units of the window's zoom (twips at zoom 100).
    void setDisplaySize(int width, int height, int zoom);
    int displayWidth() const { return m_w; }
    int displayHeight() const { return m_h; }
    void setBackColor(int bgr);
    int BackColor() const { return m_back; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    frmDoc* m_window;
    int m_index;
    int m_w = 0, m_h = 0, m_zoom = 100;
    int m_back = 0xFFFFFF;
};
