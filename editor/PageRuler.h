#pragma once
// PageRuler: the document window's page ruler (TX_Reglepage). Lengths are
// twips; the strips are drawn at 15 twips per pixel and the window's zoom.

#include <QWidget>

// The page ruler: a strip along the top and the left of the work area
// graduated in the document's unit, whose origins follow the sheet.
class PageRuler : public QWidget
{
    Q_OBJECT
public:
    explicit PageRuler(QWidget* parent = nullptr);
    static constexpr int Inset = 354;    // twips of the strips
    void setUnits(int units) { m_units = units; update(); }
    int Units() const { return m_units; }
    void setZoom(int zoom) { m_zoom = zoom; update(); }
    int Zoom() const { return m_zoom; }
    // Origins: the sheet's left and top in display units of the work area.
    void setOrigins(int left, int top) { m_left = left; m_top = top; update(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int m_units = 0, m_zoom = 100, m_left = 0, m_top = 0;
};
