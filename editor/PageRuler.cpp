// PageRuler: the strips along the top and the left of the work area,
// graduated in centimetres or quarter inches from the sheet's origins.

#include "editor/PageRuler.h"

#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPointF>

PageRuler::PageRuler(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    setPalette(pal);
}

void PageRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Inset is in twips; at 15 twips per pixel the strip is 23 pixels wide (354 / 15, truncated),
    // and the border lines sit just inside it.
    const int strip = Inset / 15;
    p.setPen(Qt::gray);
    p.drawLine(strip, strip - 1, width(), strip - 1);
    p.drawLine(strip - 1, strip, strip - 1, height());
    // One graduation per centimetre (567 twips) or per quarter inch (360).
    const double pas = m_units == 1 ? 360.0 : 567.0;
    // Spacing in pixels at the zoom: at 100 % a centimetre is 567 / 15 = 37.8 pixels. Below 2
    // pixels no graduations are drawn at all.
    const double pasPx = pas * m_zoom / 100.0 / 15.0;
    if (pasPx < 2)
        return;
    QFont f = font();
    f.setPointSizeF(6.5);
    p.setFont(f);
    const double x0 = strip + m_left / 15.0;
    const double y0 = strip + m_top / 15.0;
    // k starts one step before the sheet's origin, so graduations left of it (negative k) also
    // appear; those inside the corner strip are skipped. In quarter inches every fourth mark is
    // long and labelled in inches (k / 4), and a label needs more than 14 pixels per labelled
    // step.
    for (int k = -int((x0 - strip) / pasPx) - 1; x0 + k * pasPx < width(); ++k) {
        const double x = x0 + k * pasPx;
        if (x < strip)
            continue;
        const bool grand = m_units == 1 ? (k % 4 == 0) : true;
        p.drawLine(QPointF(x, strip - (grand ? 8 : 4)), QPointF(x, strip - 1));
        if (grand && k > 0 && pasPx * (m_units == 1 ? 4 : 1) > 14)
            p.drawText(QPointF(x + 2, strip - 10), QString::number(m_units == 1 ? k / 4 : k));
    }
    // The left strip repeats the same graduations along y, without labels.
    for (int k = -int((y0 - strip) / pasPx) - 1; y0 + k * pasPx < height(); ++k) {
        const double y = y0 + k * pasPx;
        if (y < strip)
            continue;
        const bool grand = m_units == 1 ? (k % 4 == 0) : true;
        p.drawLine(QPointF(strip - (grand ? 8 : 4), y), QPointF(strip - 1, y));
    }
}
