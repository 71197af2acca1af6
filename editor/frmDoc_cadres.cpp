// The document window's sheets and frames: adding and deleting them, keeping
// the frame objects and their controls in step, moving and resizing frames
// with the mouse, and the sheet surface (drawing a new frame, margins).

#include "editor/frmDoc.h"

#include "document/ClaCadre.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "dialogs/ModDialogues.h"
#include "editor/BarreFormat.h"
#include "platform/MsgBox.h"
#include "platform/richtext/TXTextControl.h"
#include "services/ModApplication.h"
#include "services/global.h"
#include "shell/frmMain.h"

#include <QGraphicsView>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest integer in the current floating-point rounding mode, which is ties-to-even
// by default: 2.5 gives 2 and 3.5 gives 4. Mouse coordinates and row-group heights below go
// through it.
int arrondi(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

// The rubber band of a new frame: a box drawn in yellow with the exclusive-or
// pen on its sheet, so it shows whatever lies under it.
class BoiteCadre : public QGraphicsObject
{
public:
    explicit BoiteCadre(QGraphicsItem* parent) : QGraphicsObject(parent)
    {
        // The very high z-value keeps the box above the frames and every other child of the sheet.
        // Accepting no mouse buttons lets presses and drags pass through to the sheet and the
        // frames under it.
        setZValue(1e6);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    void setBoite(const QRectF& r)
    {
        // prepareGeometryChange has to come before m_r changes, because boundingRect is derived
        // from m_r. Without it the scene keeps the old area indexed and can leave traces of the
        // previous box on screen.
        prepareGeometryChange();
        m_r = r;
        update();
    }
    // Normalised so that a drag up or to the left, which gives a negative width or height, still
    // yields a valid area. It is widened by one unit on each side so the cosmetic one-pixel
    // outline on the edges is repainted.
    QRectF boundingRect() const override { return m_r.normalized().adjusted(-1, -1, 1, 1); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->save();
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // A pen width of 0 is cosmetic, so the outline stays one pixel wide at every zoom.
        p->setPen(QPen(QColor(255, 255, 0), 0));
        p->setBrush(Qt::NoBrush);
        p->drawRect(m_r.normalized());
        p->restore();
    }

private:
    QRectF m_r;
};

// The selection handles of the active frame: small squares at its corners
// and the middles of its sides (hollow when the frame cannot be resized),
// the same size on screen at every zoom.
class PoigneesCadre : public QGraphicsObject
{
public:
    // Like the rubber band, the handles float above everything and let mouse presses through to
    // the frame control they are attached to.
    PoigneesCadre() { setZValue(1e6); setAcceptedMouseButtons(Qt::NoButton); }
    QRectF boundingRect() const override
    {
        // The handles are a child item of the frame control. With no such parent the area is empty
        // and nothing is painted.
        const TXTextControl* tx = cadreParent();
        if (!tx)
            return QRectF();
        // The frame's size is its twips divided by TwipsPerUnit, in the parent's coordinates. The
        // area is widened by twice the handle size because handles centred on the edges stick out
        // by half their side.
        const double m = taille() * 2;
        return QRectF(0, 0, tx->widthTwips() / TXTextControl::TwipsPerUnit,
                      tx->heightTwips() / TXTextControl::TwipsPerUnit).adjusted(-m, -m, m, m);
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const TXTextControl* tx = cadreParent();
        // SizeMode 0 shows no handles at all. Otherwise bit 2 of SizeMode chooses filled black
        // squares, and its absence chooses white squares with a black outline.
        if (!tx || tx->SizeMode() == 0)
            return;
        const double w = tx->widthTwips() / TXTextControl::TwipsPerUnit;
        const double h = tx->heightTwips() / TXTextControl::TwipsPerUnit;
        const double t = taille();
        p->save();
        p->setPen(QPen(Qt::black, 0));
        p->setBrush((tx->SizeMode() & 2) ? QBrush(Qt::black) : QBrush(Qt::white));
        // The 3×3 grid of corners, side middles and centre, with the centre skipped, gives the
        // eight handles.
        for (double x : {0.0, w / 2, w})
            for (double y : {0.0, h / 2, h})
                if (x != w / 2 || y != h / 2)
                    p->drawRect(QRectF(x - t / 2, y - t / 2, t, t));
        p->restore();
    }

private:
    const TXTextControl* cadreParent() const { return dynamic_cast<const TXTextControl*>(parentItem()); }
    double taille() const
    {
        const TXTextControl* tx = cadreParent();
        // Handle side in layout units: 5 at zoom 100, 2.5 at 200 and 10 at 50, so on screen it
        // stays about the same. A zoom of 0 or less is taken as 1, which avoids a division by
        // zero.
        return 5.0 * 100.0 / std::max(1, tx ? tx->ZoomFactor() : 100);
    }
};

} // namespace

// A single PoigneesCadre is made on the first call and then reused. It is moved onto the given
// frame control or, with nullptr, detached and hidden, and either way the ruler is placed again
// afterwards.
void frmDoc::fm_Marquer_cadre_actif(TXTextControl* tx)
{
    // Another active frame, or none: Annuler and Répéter follow.
    fm_Suivre_annulation();
    if (!m_poignees)
        m_poignees = new PoigneesCadre();
    if (!tx) {
        // Clearing the parent leaves the item in the scene as a top-level item, so it is also
        // taken out of the scene explicitly.
        m_poignees->setParentItem(nullptr);
        m_poignees->setVisible(false);
        if (m_poignees->scene())
            m_poignees->scene()->removeItem(m_poignees);
        fm_Placer_regle();
        return;
    }
    // Reparenting puts the handles into the frame's scene, with coordinates relative to the
    // frame's top-left corner, so they move with it.
    m_poignees->setParentItem(tx);
    m_poignees->setVisible(true);
    m_poignees->update();
    fm_Placer_regle();
}

// ---------------------------------------------------------------------------
// The active control
// ---------------------------------------------------------------------------

TXTextControl* frmDoc::fm_Controle_actif() const
{
    // The remembered control counts only if it still exists and has a positive index, if the
    // control registered at that index is still this one, and if a document is loaded.
    TXTextControl* tx = m_actif.data();
    if (!tx || tx->Index() <= 0 || cadre(tx->Index()) != tx || !x_Doc)
        return nullptr;
    // A removed frame's control lies parked on the template sheet.
    if (tx->parentItem() == pic_Page[0])
        return nullptr;
    return tx;
}

TXTextControl* frmDoc::fa_Doc_Controle_format() const
{
    // No control is offered for formatting while the document is locked, when Edition is 2 or 3,
    // or when the control's EditMode is 2.
    if (!x_Doc || x_Doc->Locked() || x_Doc->Edition() == 2 || x_Doc->Edition() == 3)
        return nullptr;
    TXTextControl* tx = fm_Controle_actif();
    return tx && tx->EditMode() != 2 ? tx : nullptr;
}

void frmDoc::fm_Suivre_barre_format() const
{
    if (BarreFormat* b = BarreFormat::instance())
        b->suivre();
}

void frmDoc::fm_Feuille_active()
{
    m_actif = nullptr;
    fm_Marquer_cadre_actif(nullptr);
    fm_Placer_regle();
    fm_Suivre_barre_format();
}

ClaCadre* frmDoc::fm_Cadre_de(const TXTextControl* tx) const
{
    // Frame indexes are 1-based and checked against the collection's Count, so a control with
    // index 0 or one past the end gives nullptr instead of a lookup.
    if (!tx || !x_Doc || tx->Index() <= 0 || tx->Index() > x_Doc->Cadres().Count())
        return nullptr;
    return x_Doc->Cadres().Item(tx->Index());
}

// ---------------------------------------------------------------------------
// Sheets
// ---------------------------------------------------------------------------

void frmDoc::fm_Supprimer_feuille()
{
    if (!x_Doc)
        return;
    // ActivesCount must stay at least 1, so the last sheet is refused. The wording names a
    // document when Edition is above 0 and a document template otherwise.
    if (x_Doc->Pages().ActivesCount() <= 1) {
        msgbox::show(x_Doc->Edition() > 0 ? QStringLiteral("Le document doit contenir au moins 1 feuille !")
                                          : QStringLiteral("Le modèle de document doit contenir au moins 1 feuille !"),
                     msgbox::Critical);
        return;
    }
    const ClaPage* p = x_Doc->Pages().Item(x_Doc->CurrentPageIdx());
    const int r = msgbox::show(QStringLiteral("Supprimer la feuille ") + QString::number(p->PageNum())
                                   + QStringLiteral(" et tout ce qu'elle contient ?"),
                               msgbox::YesNo | msgbox::Question);
    if (r != msgbox::Yes)
        return;
    // The frames go first, while CurrentPageIdx still names the sheet being removed; DeletePage
    // then removes the sheet itself.
    fm_Supprimer_cadres_feuille();
    x_Doc->DeletePage();
}

void frmDoc::fm_Supprimer_cadres_feuille()
{
    const int16_t courante = x_Doc->CurrentPageIdx();
    // Count() is read again on every pass. Only active frames on the current sheet are matched,
    // and they are removed without a question.
    for (int i = 1; i <= x_Doc->Cadres().Count(); ++i) {
        ClaCadre* f = x_Doc->Cadres().Item(i);
        if (f->IsActive() && f->PageIdx() == courante)
            fm_Supprimer_cadre(cadre(i), true);
    }
}

// ---------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------

void frmDoc::fm_Supprimer_cadre(TXTextControl* tx, bool p_SansQuestion)
{
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f)
        return;
    if (!p_SansQuestion
        && msgbox::show(QStringLiteral("Supprimer le cadre ?"), msgbox::YesNo | msgbox::Question) != msgbox::Yes)
        return;
    // In Edition 0, removing the first row of a row group first removes the group's following
    // rows, then the frame itself.
    if (x_Doc->Edition() == 0 && f->RowNum() == 1)
        fa_Doc_Supprimer_cadres_lignes(f->RowGroup());
    fm_Detruire_controle_cadre(tx);
}

void frmDoc::fa_Doc_Supprimer_cadres_lignes(const QString& p_RowGroup)
{
    if (!x_Doc)
        return;
    for (int i = 1; i <= x_Doc->Cadres().Count(); ++i) {
        ClaCadre* f = x_Doc->Cadres().Item(i);
        // Only rows after the first, and only active ones, are destroyed. The first row and frames
        // with RowNum 0 are left alone.
        if (f->RowGroup() == p_RowGroup && f->RowNum() > 1 && f->IsActive())
            fm_Detruire_controle_cadre(cadre(i));
    }
}

// The frame leaves the document's collection and every reference to its control is cleared. The
// control itself is kept and parked on the template sheet pic_Page[0], which is how
// fm_Controle_actif knows it was removed.
void frmDoc::fm_Detruire_controle_cadre(TXTextControl* tx)
{
    if (!tx || !x_Doc || tx->Index() <= 0)
        return;
    x_Doc->Cadres().Delete(tx->Index());
    if (m_actif == tx) {
        m_actif = nullptr;
        fm_Marquer_cadre_actif(nullptr);
        fm_Suivre_barre_format();
    }
    if (g_TX_Actif == tx)
        g_TX_Actif = nullptr;
    // Focus is cleared before reparenting so the keyboard does not stay on a control parked on the
    // template sheet.
    tx->clearFocus();
    tx->setContainer(pic_Page[0]);
    // The status bar's line and message panels described the removed frame, so both are emptied.
    ecrirePanneau(QStringLiteral("Ligne"), QString());
    ecrirePanneau(QStringLiteral("Msg"), QString());
}

bool frmDoc::fm_Associer_groupe(TXTextControl* tx, const QString& p_RowGroup)
{
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f)
        return false;
    // Frame positions are saved before the dialog opens. The result is true only if the dialog
    // accepts and the frame really ends up in p_RowGroup.
    fm_Memoriser_positions_cadres();
    // The frame dialog takes the group (or refuses it with its own message)
    // and is shown; a cancelled dialog leaves the frame outside the group.
    const bool pris = fa_Dlg_Associer_groupe_cadre(x_Doc.get(), x_Cat, f, tx,
                                                   x_Doc->Pages().Item(x_Doc->CurrentPageIdx()), p_RowGroup);
    if (!pris)
        return false;
    // The group's other row frames are built from this first frame, then its identifier label is
    // written again.
    fm_Creer_cadres_lignes(int16_t(tx->Index()), 0);
    fm_Libeller_identifiant_cadre(int16_t(tx->Index()));
    return f->RowGroup() == p_RowGroup;
}

void frmDoc::fm_Appliquer_proprietes_cadres()
{
    if (!x_Doc)
        return;
    for (int i = 1; i <= x_Doc->Cadres().Count(); ++i) {
        ClaCadre* f = x_Doc->Cadres().Item(i);
        TXTextControl* tx = cadre(i);
        if (!f->IsActive() || !tx)
            continue;
        // A row frame whose RowNum is now beyond its group's RowCount is deleted without asking;
        // for example row 3 of a group that has 2 rows. The remaining frames take their SizeMode
        // and EditMode again.
        if (f->RowCount() < f->RowNum()) {
            fm_Supprimer_cadre(tx, true);
        } else {
            tx->setSizeMode(f->SizeMode());
            tx->setEditMode(f->EditMode());
        }
    }
}

// ---------------------------------------------------------------------------
// Moved and resized by the user
// ---------------------------------------------------------------------------

void frmDoc::TX_Cadre_Moved(int Index)
{
    ClaCadre* f = x_Doc && Index > 0 && Index <= x_Doc->Cadres().Count() ? x_Doc->Cadres().Item(Index) : nullptr;
    TXTextControl* tx = cadre(Index);
    SheetItem* s = f ? page(f->PageIdx()) : nullptr;
    // Index is the 1-based frame index. The frame, its control and its sheet must all exist.
    if (!f || !tx || !s)
        return;
    const int H = s->displayHeight();
    const int W = s->displayWidth();
    // The frame is first pulled back from the right and bottom edges, then negative positions are
    // set to 0. With W 1000, Left 900 and Width 200, Left becomes 800; a frame wider than the
    // sheet ends up at Left 0.
    if (tx->Left() >= 0 && tx->Left() + tx->Width() > W)
        tx->setLeft(W - tx->Width());
    if (tx->Left() < 0)
        tx->setLeft(0);
    if (tx->Top() >= 0 && tx->Top() + tx->Height() > H)
        tx->setTop(H - tx->Height());
    if (tx->Top() < 0)
        tx->setTop(0);
    // For a group's first row when RowMove is false, the whole group height G = row height ×
    // RowCount must fit on the sheet. With a height of 300, 4 rows, H 3000 and Top 2000, G is 1200
    // and Top becomes 1800.
    if (f->RowNum() == 1 && !f->RowMove()) {
        const int G = arrondi(double(tx->Height()) * f->RowCount());
        if (tx->Top() + G > H)
            tx->setTop(H - G);
        for (int j = 1; j <= x_Doc->Cadres().Count(); ++j) {
            ClaCadre* r = x_Doc->Cadres().Item(j);
            TXTextControl* txj = cadre(j);
            if (r->RowGroup() != f->RowGroup() || r->RowNum() <= 1 || !txj || !r->IsActive())
                continue;
            // Each following row is stacked under the first at the same left: row n sits at Top +
            // Height × (n − 1), and keeps its own size.
            txj->Move(tx->Left(), tx->Top() + tx->Height() * (r->RowNum() - 1), txj->Width(), txj->Height());
        }
    }
    x_Doc->NeedUpdate(true);
    fm_Placer_regle();
}

void frmDoc::TX_Cadre_Resized(int Index)
{
    ClaCadre* f = x_Doc && Index > 0 && Index <= x_Doc->Cadres().Count() ? x_Doc->Cadres().Item(Index) : nullptr;
    TXTextControl* tx = cadre(Index);
    if (!f || !tx)
        return;
    // The identifier label follows the first row's new size. The group rules below apply only in
    // Edition 0 to the first row of a group.
    fm_Placer_identifiant_cadre(int16_t(Index));
    SheetItem* s = page(f->PageIdx());
    if (x_Doc->Edition() == 0 && f->RowNum() == 1 && s) {
        const int H = s->displayHeight();
        const int W = s->displayWidth();
        const int G = arrondi(double(tx->Height()) * f->RowCount());
        const int B = tx->Top() + G;
        if (!f->RowMove()) {
            // If the whole group is taller than the sheet, the first row goes to the top and its
            // height becomes H divided by RowCount (never by less than 1); with H 3000 and 4 rows
            // that is 750. If only the bottom B overruns, the group is raised until it ends on the
            // sheet's bottom.
            if (G > H) {
                tx->setTop(0);
                tx->setHeight(H / std::max<int>(1, f->RowCount()));
            } else if (B > H) {
                tx->setTop(H - G);
            }
        }
        for (int j = 1; j <= x_Doc->Cadres().Count(); ++j) {
            ClaCadre* r = x_Doc->Cadres().Item(j);
            TXTextControl* txj = cadre(j);
            if (r->RowGroup() != f->RowGroup() || r->RowNum() <= 1 || !txj || !r->IsActive())
                continue;
            // With RowMove each row keeps its own position and only takes the first row's size;
            // without it each row is stacked under the first. In both cases the row is pulled back
            // from the right or bottom edge using the first row's width and height.
            int left = txj->Left(), top = txj->Top();
            if (!f->RowMove()) {
                top = tx->Top() + tx->Height() * (r->RowNum() - 1);
                left = tx->Left();
            }
            if (tx->Width() + left > W)
                left = W - tx->Width();
            if (tx->Height() + top > H)
                top = H - tx->Height();
            txj->Move(left, top, tx->Width(), tx->Height());
            fm_Placer_identifiant_cadre(int16_t(j));
        }
    }
    x_Doc->NeedUpdate(true);
    fm_Placer_regle();
}

// ---------------------------------------------------------------------------
// The sheet surface
// ---------------------------------------------------------------------------

void frmDoc::dessinerBoite()
{
    SheetItem* s = x_Doc ? page(x_Doc->CurrentPageIdx()) : nullptr;
    if (!s)
        return;
    // The box belongs to the current sheet. It is made again whenever there is none yet or the
    // current sheet has changed.
    if (!m_boite || m_boite->parentItem() != s) {
        delete m_boite;
        m_boite = new BoiteCadre(s);
    }
    // Display units to the sheet's layout units.
    const double k = 100.0 / x_Zoom / TXTextControl::TwipsPerUnit;
    static_cast<BoiteCadre*>(m_boite)->setBoite(
        QRectF(QPointF(x_Rect_gauche * k, x_Rect_haut * k), QPointF(x_Rect_droite * k, x_Rect_bas * k)));
    m_boite->setVisible(true);
}

void frmDoc::pic_Page_MouseDown(int Index, int Button, int Shift, double X, double Y)
{
    if (!x_Doc || x_Doc->Locked())
        return;
    // Every press puts both corners of the box on the press point. A release without movement then
    // finds equal corners and creates nothing. The same corner is where the pop-up's Insérer and
    // Coller place a frame.
    x_Rect_gauche = x_Rect_droite = arrondi(X);
    x_Rect_haut = x_Rect_bas = arrondi(Y);
    // Alt + left drag draws a frame where Alt reaches the program; most Linux
    // window managers take Alt + drag to move the window, so Shift + left drag
    // draws one too. A plain left press on the bare sheet says so.
    if (Button == 1 && (Shift == 4 || Shift == 1))
        x_Trace_cadre = 1;
    else if (Button == 1)
        ecrirePanneau(QStringLiteral("Msg"), QStringLiteral("Pour tracer un cadre : Maj + glisser (ou Alt + glisser) sur la feuille"));
    // A right press opens the sheet pop-up at the press point. Coller un cadre is enabled only
    // when a frame has been copied.
    if (Button == 2) {
        pop_ColCadre->setEnabled(g_Cadre_copie != nullptr);
        ouvrirPopup(pop_Page, pointEcran(page(Index), X, Y));
    }
}

void frmDoc::pic_Page_MouseMove(int, int Button, int, double X, double Y)
{
    // The free corner follows the pointer only while the left button bit is set and a frame is
    // being drawn.
    if (!(Button & 1) || x_Trace_cadre != 1)
        return;
    x_Rect_droite = arrondi(X);
    x_Rect_bas = arrondi(Y);
    dessinerBoite();
}

void frmDoc::pic_Page_MouseUp(int Index, int Button, int, double, double)
{
    if (frmMain* m = frmMain::instance())
        m->unsetCursor();
    if (m_boite)
        m_boite->setVisible(false);
    // A frame is created only after a left drag while drawing with a non-zero width. The corners
    // are swapped so gauche and haut hold the smaller values, and each side must exceed 250 units;
    // smaller boxes are dropped.
    if (Button == 1 && x_Trace_cadre == 1 && x_Rect_gauche != x_Rect_droite) {
        if (x_Rect_gauche > x_Rect_droite)
            std::swap(x_Rect_gauche, x_Rect_droite);
        if (x_Rect_haut > x_Rect_bas)
            std::swap(x_Rect_haut, x_Rect_bas);
        if (x_Rect_bas - x_Rect_haut > 250 && x_Rect_droite - x_Rect_gauche > 250) {
            // Drawing stops before the frame is created, so mouse events during the creation
            // cannot extend the box. It is reset again after every release.
            x_Trace_cadre = 0;
            fm_Creer_cadre(int16_t(Index));
        }
    }
    x_Trace_cadre = 0;
}

void frmDoc::fm_Creer_cadre(int16_t p_PageIdx)
{
    if (!x_Doc)
        return;
    // Add appends, so the new frame is the last one, at index Count(). Its geometry is the drawn
    // box converted with zoomB, and its control is built by fm_Poser_cadre.
    ClaCadre* f = x_Doc->Cadres().Add(p_PageIdx, QString());
    if (!f)
        return;
    const int n = x_Doc->Cadres().Count();
    f->setTop(int16_t(zoomB(x_Rect_haut)));
    f->setLeft(int16_t(zoomB(x_Rect_gauche)));
    f->setHeight(int16_t(zoomB(std::abs(x_Rect_bas - x_Rect_haut))));
    f->setWidth(int16_t(zoomB(std::abs(x_Rect_droite - x_Rect_gauche))));
    fm_Poser_cadre(int16_t(n));
    if (TXTextControl* tx = cadre(n)) {
        // The view takes focus, then the new control inside it. The control becomes the active one
        // both for this window (m_actif) and program-wide (g_TX_Actif).
        pic_Espace->setFocus();
        tx->setFocus();
        m_actif = tx;
        g_TX_Actif = tx;
        fm_Marquer_cadre_actif(tx);
        fm_Suivre_barre_format();
    }
}

void frmDoc::pop_InsCadre_Click()
{
    if (!x_Doc)
        return;
    const int W = zoomA(x_Doc->Width());
    const int H = zoomA(x_Doc->Height());
    // The frame starts at the corner set by the right press and is a third of the sheet's width
    // wide, stopping at the right edge. With W 12000 and a press at 3000, the right edge is 7000.
    // The bottom goes down by a quarter of the width, at most to the sheet's height.
    x_Rect_droite = std::min(W, x_Rect_gauche + W / 3);
    x_Rect_bas = std::min(H, x_Rect_bas + W / 4);
    fm_Creer_cadre(x_Doc->CurrentPageIdx());
}
