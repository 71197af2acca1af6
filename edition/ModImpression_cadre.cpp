// A frame on the printed page: its rich text drawn by its own control at the
// frame's place, with its resulting background; its outline (full
// rectangle, sides, three-sided shapes; single, thick, double or shadow) with
// the rows of a table joined into one; the column rules of table frames.

#include "edition/ModImpression.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "edition/EditionLabelHooks.h"
#include "edition/frmApercu.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "platform/richtext/TXTextControl.h"
#include "services/ModJournal.h"
#include "services/global.h"

#include <QGuiApplication>
#include <QPainter>
#include <cmath>

namespace {

// Every routine here reaches the print job through the preview window's single instance, so a
// frame can only be printed while that window exists.
frmApercu& ap()
{
    return *frmApercu::instance();
}

// The window's print control, which receives every line, polygon and pen change made in this file.
VSPrinter& vp()
{
    return *frmApercu::instance()->vp;
}

// Nearest whole number, halves to the even neighbour.
int32_t arrondi(double v)
{
    // For example, a box edge computed as 1234.5 twips gives 1234, and 1235.5 gives 1236.
    return int32_t(std::nearbyint(v));
}

// The drawing routines show an error's description alone, under the
// program's title, and let the sheet go on.
void signaler(const std::exception& e)
{
    // Only the topmost override cursor is removed, so the message box does not show under a wait
    // cursor.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    msgbox::show(apperr::describe(e), msgbox::OKOnly);
}

// A table row after the first, with no body break, sits under the previous row. Its outline then
// leaves the top open and a separation is drawn instead. For example, RowNum 2 without BodyBreak
// gives true, and RowNum 1 or 0 gives false.
bool ligneSuite(const ClaCadre& c)
{
    return !c.BodyBreak() && c.RowNum() > 1;
}

// One line at the job's width, or 40 twips wide for the thick style.
void trait(double x1, double y1, double x2, double y2, bool epais)
{
    // The pen width is saved and put back so that the thick style does not carry over to the next
    // line drawn.
    if (epais) {
        const int32_t w = vp().PenWidth();
        vp().setPenWidth(40);
        vp().DrawLine(x1, y1, x2, y2);
        vp().setPenWidth(w);
    } else {
        vp().DrawLine(x1, y1, x2, y2);
    }
}

// This works like trait, for a point string built by fm_Texte_points.
void polyligne(const QString& points, bool epais)
{
    if (epais) {
        const int32_t w = vp().PenWidth();
        vp().setPenWidth(40);
        vp().Polyline(points);
        vp().setPenWidth(w);
    } else {
        vp().Polyline(points);
    }
}

} // namespace

// For example, {100, -20, 5} gives " 100-20 5", so each number keeps its own separator.
QString fm_Texte_points(std::initializer_list<int32_t> values)
{
    QString s;
    for (int32_t v : values) {
        if (v >= 0)
            s += QLatin1Char(' ');
        s += QString::number(v);
    }
    return s;
}

// ---------------------------------------------------------------------------
// text of a frame

void fa_Imp_Imprimer_cadre(TXTextControl& tx, ClaCadre& F)
{
    // The text is drawn first, with the frame's resulting background, then the outline over it.
    // Any exception is shown by signaler and ends only this frame.
    frmApercu& a = ap();
    try {
        if (g_Journal) {
            if (F.RowNum() <= 0)
                fa_App_Tracer(QStringLiteral("[+] Impression ") + F.Key());
            else
                fa_App_Tracer(QStringLiteral("[+] Impression ") + F.Key() + QStringLiteral("  (") + F.RowGroup()
                              + QStringLiteral(" #") + QString::number(F.RowNum()) + QStringLiteral(")"));
        }
        // x_TraceImp names the step in progress for the job's error reports. It is cleared on each
        // normal exit.
        a.x_TraceImp = QStringLiteral("Impression cadre ") + F.Key();
        // Without an open page (a command sheet that could not arm the next
        // job) there is nothing to print on.
        QPainter* page = a.vp->hDC();
        if (!page) {
            a.x_TraceImp.clear();
            return;
        }
        // Even table rows of a frame with AltLine take the alternate colour. For example, RowNum 4
        // gives ResAltColor, while RowNum 3 and non-row frames (RowNum 0) keep ResBackColor.
        int32_t C = F.ResBackColor();
        if (F.RowNum() != 0 && F.AltLine() && F.RowNum() % 2 == 0)
            C = F.ResAltColor();
        // Only when the printed colour differs from the frame's own is the text background changed
        // too. It is put back after printing.
        const bool autre = C != F.BackColor();
        tx.setBackColor(C);
        if (autre) {
            tx.setFormatSelection(false);
            tx.setTextBkColor(C);
        }
        tx.setPrintDevice(page);
        tx.setSelStart(0);
        tx.setSelLength(0);
        // The offset is the control's place plus the conditions' offset, scaled by the zoom
        // percentage. For example, Left 1000, ResPositionX 200 and Zoom 50 give X = 2400 twips.
        const double Z = tx.ZoomFactor();
        const double X = (double(tx.Left()) + F.ResPositionX()) * 100.0 / Z;
        const double Y = (double(tx.Top()) + F.ResPositionY() + tx.VerticalOffset()) * 100.0 / Z;
        tx.setPrintOffset(X, Y);
        tx.PrintPage(1);
        // This restores the control's own background, since the same control keeps serving the
        // frame after printing.
        tx.setBackColor(F.BackColor());
        if (autre) {
            tx.setTextBkColor(F.BackColor());
            tx.setFormatSelection(true);
        }
        if (F.ResOutLine()) {
            a.x_TraceImp = QStringLiteral("Impression contour cadre ") + F.Key();
            fm_Imprimer_contour_cadre(tx, F);
        }
        a.x_TraceImp.clear();
    } catch (const std::exception& e) {
        signaler(e);
    }
}

// ---------------------------------------------------------------------------
// column rules

void fa_Imp_Imprimer_colonnes_tableau(TXTextControl& tx, TXTextControl& reference, ClaCadre& F)
{
    // The top and bottom here leave out the control's VerticalOffset, which the text's offset
    // includes. Each tab position P is added to L as it stands.
    try {
        const double Z = tx.ZoomFactor();
        const int32_t L = arrondi((double(tx.Left()) + F.ResPositionX()) * 100.0 / Z);
        const int32_t T = arrondi((double(tx.Top()) + F.ResPositionY()) * 100.0 / Z);
        const int32_t B = arrondi((double(tx.Top()) + F.ResPositionY() + tx.Height()) * 100.0 / Z);
        const int32_t saved = vp().PenColor();
        vp().setPenColor(F.ResInLineColor());
        // The reference's current tab is restored after the scan of stops 1 to 14. A rule is drawn
        // only for left tabs strictly inside the reference's width.
        const int courant = reference.TabCurrent();
        for (int k = 1; k <= 14; ++k) {
            reference.setTabCurrent(k);
            const int P = reference.TabPos();
            if (P > 0 && P < reference.Width() && reference.TabType() == TXTextControl::TabLeft)
                vp().DrawLine(L + P, T, L + P, B);
        }
        reference.setTabCurrent(courant);
        vp().setPenColor(saved);
    } catch (const std::exception& e) {
        signaler(e);
    }
}

// ---------------------------------------------------------------------------
// outlines

BoiteCadre fm_Boite_cadre(const TXTextControl& tx, const ClaCadre& F)
{
    // For example, Left 1000, ResPositionX 200, Width 3000 and Zoom 100 give L = 1200 and R =
    // 4200.
    const double Z = tx.ZoomFactor();
    BoiteCadre b;
    b.L = arrondi((double(tx.Left()) + F.ResPositionX()) * 100.0 / Z);
    b.T = arrondi((double(tx.Top()) + F.ResPositionY()) * 100.0 / Z);
    b.R = arrondi((double(tx.Left()) + F.ResPositionX() + tx.Width()) * 100.0 / Z);
    b.B = arrondi((double(tx.Top()) + F.ResPositionY() + tx.Height()) * 100.0 / Z);
    return b;
}

void fm_Imprimer_contour_cadre(TXTextControl& tx, ClaCadre& F)
{
    try {
        // The helpers each set their own pen colour, so the caller's colour is saved here and
        // restored at the end.
        const BoiteCadre b = fm_Boite_cadre(tx, F);
        const int32_t saved = vp().PenColor();
        const bool suite = ligneSuite(F);
        if (suite)
            fm_Imprimer_separation_ligne(b, F);
        // The shadow is drawn before the outline, so the outline lies over its edge.
        if (F.ResOutLineStyle() == 3)
            fm_Imprimer_ombre_cadre(b);
        // OutLine 1 draws the whole box; OutLine 2 draws only the sides flagged 1.
        if (F.OutLine() == 1)
            fm_Imprimer_contour_complet(b, F);
        if (F.OutLine() == 2) {
            const bool l = F.OutLineLeft() == 1, r = F.OutLineRight() == 1;
            const bool t = F.OutLineTop() == 1, bo = F.OutLineBottom() == 1;
            const int16_t st = F.ResOutLineStyle();
            const int32_t col = F.ResOutLineColor();
            auto gauche = [&] { fm_Imprimer_trait(b.L, b.T, b.L, b.B, st, -1, col); };
            auto droite = [&] { fm_Imprimer_trait(b.R, b.T, b.R, b.B, st, 1, col); };
            auto haut = [&] { fm_Imprimer_trait(b.L, b.T, b.R, b.T, st, -1, col); };
            auto bas = [&] { fm_Imprimer_trait(b.L, b.B, b.R, b.B, st, 1, col); };
            auto forme = [&](int16_t kind, bool closing) { fm_Imprimer_contour_partiel(b, F, kind, closing); };
            // The sides become a mask: left 1, right 2, top 4, bottom 8. For example, left plus
            // bottom gives 9, one corner shape of kind 3. On a continuation row every case drops
            // the top side. For 15, contour_complet handles this itself.
            const int cote = (l ? 1 : 0) | (r ? 2 : 0) | (t ? 4 : 0) | (bo ? 8 : 0);
            switch (cote) {
            case 0: break;
            case 1: gauche(); break;                                   // L
            case 2: droite(); break;                                   // R
            case 3: gauche(); droite(); break;                         // L R
            case 4: if (!suite) haut(); break;                         // T
            case 8: bas(); break;                                      // B
            case 12: if (!suite) haut(); bas(); break;                 // T B
            case 5: if (suite) gauche(); else forme(4, false); break;  // L T
            case 9: forme(3, false); break;                            // L B
            case 13: forme(3, !suite); break;                          // L T B
            case 6: if (suite) droite(); else forme(1, false); break;  // R T
            case 10: forme(2, false); break;                           // R B
            case 14: if (suite) forme(2, false); else forme(1, true); break; // R T B
            case 7: if (suite) { gauche(); droite(); } else forme(4, true); break; // L R T
            case 11: forme(2, true); break;                            // L R B
            case 15: fm_Imprimer_contour_complet(b, F); break;         // L R T B
            default: break;
            }
        }
        vp().setPenColor(saved);
    } catch (const std::exception& e) {
        signaler(e);
    }
}

// The top edge is painted in the frame's background colour to cover the line left by the row
// above, thick for style 1. For the double style, 60-twip white segments at T+60 just outside both
// sides are also drawn.
void fm_Imprimer_separation_ligne(const BoiteCadre& b, const ClaCadre& F)
{
    const int16_t style = F.ResOutLineStyle();
    vp().setPenColor(F.ResBackColor());
    trait(b.L, b.T, b.R, b.T, style == 1);
    if (style == 2) {
        vp().setPenColor(0xFFFFFF);
        vp().DrawLine(b.L - 60, b.T + 60, b.L, b.T + 60);
        vp().DrawLine(b.R, b.T + 60, b.R + 60, b.T + 60);
    }
    // HorizLine 1 then draws a fine rule between the rows in the inner line colour.
    if (F.HorizLine() == 1) {
        vp().setPenColor(F.ResInLineColor());
        vp().DrawLine(b.L, b.T, b.R, b.T);
    }
}

// A grey band 90 twips wide along the right and bottom edges, shifted 90 twips down and right. Pen
// style, width and brush are restored; the pen colour is left as it was.
void fm_Imprimer_ombre_cadre(const BoiteCadre& b)
{
    VSPrinter& p = vp();
    const int16_t style = p.PenStyle();
    const int32_t width = p.PenWidth();
    const int32_t brush = p.BrushColor();
    p.setBrushColor(0x808080);
    p.setPenStyle(5);
    p.setPenWidth(0);
    p.Polygon(fm_Texte_points({b.R, b.T + 90, b.R + 90, b.T + 90, b.R + 90, b.B + 90, b.L + 90, b.B + 90,
                               b.L + 90, b.B, b.R, b.B, b.R, b.T + 90}));
    p.setPenStyle(style);
    p.setPenWidth(width);
    p.setBrushColor(brush);
}

void fm_Imprimer_contour_complet(const BoiteCadre& b, const ClaCadre& F)
{
    const int16_t style = F.ResOutLineStyle();
    const int32_t L = b.L, T = b.T, R = b.R, B = b.B;
    vp().setPenColor(F.ResOutLineColor());
    // On a continuation row, the sides start E twips above the top to overlap the row above, and
    // the top is left open.
    const int32_t E = style == 1 ? 40 : 10;
    const bool suite = ligneSuite(F);
    if (suite)
        polyligne(fm_Texte_points({R, T - E, R, B, L, B, L, T - E}), style == 1);
    else
        polyligne(fm_Texte_points({L, T, R, T, R, B, L, B, L, T}), style == 1);
    // The double style adds a second outline 60 twips outside, drawn with the current pen width.
    if (style == 2) {
        if (suite)
            vp().Polyline(fm_Texte_points({R + 60, T - 60, R + 60, B + 60, L - 60, B + 60, L - 60, T - 60}));
        else
            vp().Polyline(fm_Texte_points({L - 60, T - 60, R + 60, T - 60, R + 60, B + 60, L - 60, B + 60, L - 60, T - 60}));
    }
}

void fm_Imprimer_contour_partiel(const BoiteCadre& b, const ClaCadre& F, int16_t kind, bool closing)
{
    const int16_t style = F.ResOutLineStyle();
    const int32_t L = b.L, T = b.T, R = b.R, B = b.B;
    vp().setPenColor(F.ResOutLineColor());
    QString inner, outer;
    // Each kind traces three sides starting at one corner. Kind 1 is top, right, bottom-open; kind
    // 2 is right, bottom; kind 3 is bottom, left; kind 4 is left, top. With closing set, a fourth
    // point adds the next side. The outer path follows 60 twips out.
    switch (kind) {
    case 1:
        inner = closing ? fm_Texte_points({L, T, R, T, R, B, L, B}) : fm_Texte_points({L, T, R, T, R, B});
        outer = closing ? fm_Texte_points({L, T - 60, R + 60, T - 60, R + 60, B + 60, L, B + 60})
                        : fm_Texte_points({L, T - 60, R + 60, T - 60, R + 60, B});
        break;
    case 2:
        inner = closing ? fm_Texte_points({R, T, R, B, L, B, L, T}) : fm_Texte_points({R, T, R, B, L, B});
        outer = closing ? fm_Texte_points({R + 60, T, R + 60, B + 60, L - 60, B + 60, L - 60, T})
                        : fm_Texte_points({R + 60, T, R + 60, B + 60, L, B + 60});
        break;
    case 3:
        inner = closing ? fm_Texte_points({R, B, L, B, L, T, R, T}) : fm_Texte_points({R, B, L, B, L, T});
        outer = closing ? fm_Texte_points({R, B + 60, L - 60, B + 60, L - 60, T - 60, R, T - 60})
                        : fm_Texte_points({R, B + 60, L - 60, B + 60, L - 60, T});
        break;
    case 4:
        inner = closing ? fm_Texte_points({L, B, L, T, R, T, R, B}) : fm_Texte_points({L, B, L, T, R, T});
        outer = closing ? fm_Texte_points({L - 60, B, L - 60, T - 60, R + 60, T - 60, R + 60, B})
                        : fm_Texte_points({L - 60, B, L - 60, T - 60, R, T - 60});
        break;
    default:
        return;
    }
    polyligne(inner, style == 1);
    if (style == 2)
        vp().Polyline(outer);
}

// side is -1 for a left or top line and 1 for a right or bottom one, so the second line of the
// double style lies outside the box. For example, a left side at x 1200 gets its second line at
// 1140.
void fm_Imprimer_trait(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t style, int16_t side, int32_t colour)
{
    vp().setPenColor(colour);
    trait(x1, y1, x2, y2, style == 1);
    if (style == 2) {
        if (x1 == x2)
            vp().DrawLine(x1 + 60 * side, y1, x2 + 60 * side, y2);
        else
            vp().DrawLine(x1, y1 + 60 * side, x2, y2 + 60 * side);
    }
}

// ---------------------------------------------------------------------------
// fields before an edition

void fa_Imp_Preparer_champs_cadre(TXTextControl& tx, ClaCadre& F)
{
    // When the parent document's Edition is 1, fields follow CanModify. Otherwise, including when
    // there is no parent document, each field's font is read through the labels hook.
    const bool ecran = F.DocParent() && F.DocParent()->Edition() == 1;
    for (ClaChamp* champ : F.Champs.NewEnum()) {
        tx.setFieldCurrent(champ->TxFieldIndex());
        if (ecran)
            tx.setFieldChangeable(champ->CanModify());
        else
            edition_labels::fa_Cad_Lire_police_champ(tx, *champ);
    }
}
