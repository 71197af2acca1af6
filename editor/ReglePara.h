#pragma once
// The paragraph ruler of the document window (TX_Regle): a strip along the
// top of the window, graduated from the left edge of the focused frame at the
// window's zoom, showing the indents and tab stops of the paragraph at the
// caret. The user pulls the indent marks, clicks to add a left tab stop,
// drags a stop along the strip and drags it off the strip to remove it.

#include "platform/richtext/TXTextControl.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class ReglePara : public QWidget
{
    Q_OBJECT
public:
    explicit ReglePara(QWidget* parent = nullptr);
    static constexpr int Hauteur = 24;   // pixels
    // The frame control it works on (null: none), the left edge of that
    // frame in the strip's pixels, and the window's zoom.
    void lier(TXTextControl* tx);
    TXTextControl* controle() const { return m_tx.data(); }
    void placer(double gauchePx, int zoom);
    void setUnits(int units) { m_units = units; update(); }
    // Twips of the frame at a pixel of the strip, and back.
    double versTwips(double px) const;
    double versPixels(double twips) const;

signals:
    // The paragraph's indents or tab stops were changed by the user.
    void Change(int a, int b, int c, int d);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    enum Prise { Rien, Premiere, Gauche, Droite, Tab };
    QPointer<TXTextControl> m_tx;
    double m_gauche = 0;
    int m_zoom = 100;
    int m_units = 0;
    Prise m_prise = Rien;
    int m_tab = 0;          // tab stop being dragged (1 to 14)
    bool m_dehors = false;  // dragged off the strip
};
