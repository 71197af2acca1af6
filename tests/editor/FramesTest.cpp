// Sheets and frames of the document window: moving and resizing frames with
// the mouse, the clamps to the sheet, row groups kept stacked, deleting
// frames, rows and sheets, indices never reused, geometry stored back.

#include "EditorSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>

using namespace edtest;

namespace {

class Cadres : public Editeur
{
protected:
    // A first row at (left, top) of that height and count, with its rows.
    int groupe(frmDoc* w, int left, int top, int width, int height, int rows, bool libre = false)
    {
        // The first argument is the sheet, as the other tests pass 2 or 3 for later sheets; on a
        // fresh model this first row takes the lowest index and its rows follow it.
        const int i = ajouterCadre(w, 1, left, top, width, height);
        ClaCadre* f = w->x_Doc->Cadres().Item(i);
        // The group name, row number, row count and free-move flag are set before the rows are
        // created and properties applied, so the rows are built from these values.
        f->setRowGroup(QStringLiteral("Lignes"));
        f->setRowNum(1);
        f->setRowCount(int16_t(rows));
        f->setRowMove(libre);
        // After these two calls the model holds one frame per row, stacked under the first: five
        // rows give a count of 5.
        w->fm_Creer_cadres_lignes(int16_t(i), 0);
        w->fm_Appliquer_proprietes_cadres();
        // Returns the first row's index; row r is at index i + r - 1, as every test here reads it.
        return i;
    }
    // TX_Cadre uses the same index as Cadres().Item, so a frame and its control are found by one
    // number.
    static TXTextControl* tx(frmDoc* w, int i) { return w->TX_Cadre[i]; }
};

} // namespace

TEST_F(Cadres, DraggingAFrameByItsBorderMovesItAndKeepsItOnTheSheet)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const int i = ajouterCadre(w, 1, 3000, 3000, 3000, 1500);
    struct Case { const char* what; double dx, dy; int left, top; };
    const Case cases[] = {
        {"inside", 1500, 1500, 4500, 4500},
        {"past the left edge", -9000, 0, 0, 4500},
        {"past the right edge", 12000, 0, 11906 - 3000, 4500},
        {"past the top edge", 0, -9000, 11906 - 3000, 0},
    };
    // The cases run in order on the same frame, so each drag starts where the previous one left
    // it: 3000 + 1500 gives 4500, then -9000 clamps left to 0, +12000 clamps so the right edge
    // meets the 11906 sheet width (8906), and -9000 clamps top to 0.
    for (const Case& c : cases) {
        // A press one screen pixel inside the left border grips the frame.
        const double x = tx(w, i)->Left() + 15, y = tx(w, i)->Top() + 600;
        glisser(w, Qt::NoModifier, {x, y}, {x + c.dx, y + c.dy});
        EXPECT_EQ(tx(w, i)->Left(), c.left) << c.what;
        EXPECT_EQ(tx(w, i)->Top(), c.top) << c.what;
    }
    // A drag marks the document changed even before positions are stored.
    EXPECT_TRUE(w->x_Doc->Modified());
    // The frame object takes its geometry when positions are stored.
    w->fm_Memoriser_positions_cadres();
    EXPECT_EQ(w->x_Doc->Cadres().Item(i)->Left(), 11906 - 3000);
    EXPECT_EQ(w->x_Doc->Cadres().Item(i)->Top(), 0);
}

TEST_F(Cadres, PullingTheCornerResizesAtEveryZoom)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const int i = ajouterCadre(w, 1, 1500, 1500, 3000, 1500);
    // The zooms run in sequence on one frame, so each resize adds to the size left by the zoom
    // before.
    for (const char* z : {"100", "50", "200"}) {
        w->fa_Doc_Zoomer_document(QString::fromLatin1(z));
        // The grip is one screen pixel (15 units) inside the bottom-right corner.
        const double x = tx(w, i)->Left() + tx(w, i)->Width() - 15;
        const double y = tx(w, i)->Top() + tx(w, i)->Height() - 15;
        const int w0 = tx(w, i)->Width(), h0 = tx(w, i)->Height();
        glisser(w, Qt::NoModifier, {x, y}, {x + 600, y + 300});
        EXPECT_EQ(tx(w, i)->Width(), w0 + 600) << z;
        EXPECT_EQ(tx(w, i)->Height(), h0 + 300) << z;
        // The left edge is the untouched 1500 twips shown at the current zoom, so only the far
        // corner moved.
        EXPECT_EQ(tx(w, i)->Left(), w->zoomA(1500)) << z << " the corner stays";
    }
    // 3000 + 600 twips at 100, + 1200 at 50, + 300 at 200.
    w->fm_Memoriser_positions_cadres();
    // A 600-unit pull is 600 twips at 100, 1200 at 50 and 300 at 200, since display units scale
    // with zoom; heights trace the same way from 300.
    EXPECT_EQ(w->x_Doc->Cadres().Item(i)->Width(), 3000 + 600 + 1200 + 300);
    EXPECT_EQ(w->x_Doc->Cadres().Item(i)->Height(), 1500 + 300 + 600 + 150);
}

TEST_F(Cadres, RowsFollowTheirFirstRowAndTheGroupStaysOnTheSheet)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const int i = groupe(w, 1000, 2000, 4000, 1000, 5);
    ASSERT_EQ(w->x_Doc->Cadres().Count(), 5);
    // Rows are laid one below another, each 1000 down from the last: row 3 at 2000 + 2000 = 4000.
    for (int r = 2; r <= 5; ++r) {
        EXPECT_EQ(tx(w, i + r - 1)->Top(), 2000 + 1000 * (r - 1)) << "row " << r;
        EXPECT_EQ(tx(w, i + r - 1)->SizeMode(), 0) << "rows are placed by their first row";
        EXPECT_EQ(tx(w, i + r - 1)->EditMode(), 2);
    }
    // Dragged with the mouse: the rows follow.
    // (a screen pixel is 15 display units at every zoom)
    glisser(w, Qt::NoModifier, {1015, 2500}, {2515, 3505});
    EXPECT_EQ(tx(w, i)->Left(), 2500);
    EXPECT_EQ(tx(w, i)->Top(), 3005);
    for (int r = 2; r <= 5; ++r) {
        EXPECT_EQ(tx(w, i + r - 1)->Left(), 2500);
        EXPECT_EQ(tx(w, i + r - 1)->Top(), 3005 + 1000 * (r - 1));
    }
    // Moved to 13000 on a sheet 16837 high: the group of 5000 would end past it.
    tx(w, i)->setTop(13000);
    w->TX_Cadre_Moved(i);
    EXPECT_EQ(tx(w, i)->Top(), 16837 - 5000);
    for (int r = 2; r <= 5; ++r)
        EXPECT_EQ(tx(w, i + r - 1)->Top(), 16837 - 5000 + 1000 * (r - 1));
}

TEST_F(Cadres, AFreeGroupMovesItsFirstRowAlone)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    // The last argument makes the rows free, so they are not tied to the first row's position.
    const int i = groupe(w, 1000, 2000, 4000, 1000, 5, true);
    EXPECT_EQ(tx(w, i + 1)->SizeMode(), 1) << "free rows move but do not resize";
    tx(w, i)->setTop(16000);
    w->TX_Cadre_Moved(i);
    // Only the first row's own height counts: 16000 + 1000 passes 16837, so it lands at 15837.
    EXPECT_EQ(tx(w, i)->Top(), 16837 - 1000) << "clamped on its own";
    EXPECT_EQ(tx(w, i + 1)->Top(), 3000) << "the rows stay";
}

TEST_F(Cadres, ResizingAFirstRowShrinksATallGroupAndSizesItsRows)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    // Twenty rows of 500 fit at 2000; resized to 1000 they would need 20000, more than the 16837
    // sheet.
    const int i = groupe(w, 1000, 2000, 4000, 500, 20);
    tx(w, i)->setHeight(1000);
    tx(w, i)->setWidth(5000);
    w->TX_Cadre_Resized(i);
    EXPECT_EQ(tx(w, i)->Top(), 0);
    // The group is moved to the top and each row's height is the sheet split by the row count:
    // 16837 / 20 = 841.85, kept as 841.
    EXPECT_EQ(tx(w, i)->Height(), 841);
    for (int r = 2; r <= 20; ++r) {
        EXPECT_EQ(tx(w, i + r - 1)->Top(), 841 * (r - 1)) << r;
        EXPECT_EQ(tx(w, i + r - 1)->Height(), 841);
        // The new width of 5000 is given to every row as well.
        EXPECT_EQ(tx(w, i + r - 1)->Width(), 5000);
    }
    // An edition window leaves the group alone.
    w->x_Doc->setEdition(1);
    tx(w, i)->setHeight(2000);
    w->TX_Cadre_Resized(i);
    EXPECT_EQ(tx(w, i)->Height(), 2000);
    EXPECT_EQ(tx(w, i + 1)->Height(), 841);
    // The edition flag is put back so later calls see a model again.
    w->x_Doc->setEdition(0);
}

TEST_F(Cadres, DeletingFramesParksTheirControlsAndNeverReusesAnIndex)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    // Records each message box and answers it with whatever answer() last set.
    testsupport::MsgBoxRecorder boxes;
    const int a = ajouterCadre(w, 1, 500, 500, 2000, 1000);
    const int g = groupe(w, 1000, 2000, 4000, 1000, 4);
    // n is the highest index in use, the last row of the group.
    const int n = w->x_Doc->Cadres().Count();

    // Answered No: nothing changes.
    boxes.answer(msgbox::No);
    w->fm_Supprimer_cadre(tx(w, a), false);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Supprimer le cadre ?"));
    EXPECT_TRUE(w->x_Doc->Cadres().Item(a)->IsActive());

    boxes.answer(msgbox::Yes);
    w->fm_Supprimer_cadre(tx(w, a), false);
    EXPECT_FALSE(w->x_Doc->Cadres().Item(a)->IsActive());
    // A deleted frame's control stays in TX_Cadre under the template sheet picture, index 0,
    // hidden, rather than being destroyed.
    EXPECT_EQ(tx(w, a)->parentItem(), w->pic_Page[0]) << "parked on the template sheet";
    EXPECT_FALSE(tx(w, a)->isVisible());

    // Row 3 alone, then the first row with the rest of its group.
    w->fm_Supprimer_cadre(tx(w, g + 2), true);
    EXPECT_FALSE(w->x_Doc->Cadres().Item(g + 2)->IsActive());
    EXPECT_TRUE(w->x_Doc->Cadres().Item(g + 1)->IsActive());
    // Deleting the first row removes all remaining rows of its group, up to n.
    w->fm_Supprimer_cadre(tx(w, g), true);
    for (int k = g; k <= n; ++k)
        EXPECT_FALSE(w->x_Doc->Cadres().Item(k)->IsActive()) << k;

    // The next frame takes the next index.
    w->x_Rect_gauche = 300; w->x_Rect_haut = 300; w->x_Rect_droite = 3000; w->x_Rect_bas = 2000;
    w->fm_Creer_cadre(1);
    EXPECT_EQ(w->x_Doc->Cadres().Count(), n + 1);
    // The new frame takes n + 1 though lower indices are now inactive, and goes on sheet 1's
    // picture.
    EXPECT_EQ(tx(w, n + 1)->Index(), n + 1);
    EXPECT_EQ(tx(w, n + 1)->parentItem(), w->pic_Page[1]);
}

TEST_F(Cadres, AGroupOfFiveLoweredToThreeLosesItsLastRows)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const int g = groupe(w, 1000, 2000, 4000, 1000, 5);
    // Every row of the group is given the lower count before properties are applied.
    for (int k = g; k < g + 5; ++k)
        w->x_Doc->Cadres().Item(k)->setRowCount(3);
    w->fm_Appliquer_proprietes_cadres();
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(w->x_Doc->Cadres().Item(g + r - 1)->IsActive(), r <= 3) << r;
}

TEST_F(Cadres, DeletingASheetTakesItsFramesAndRenumbersTheOthers)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    testsupport::MsgBoxRecorder boxes;
    // One active sheet: refused, with the model's wording, then the edition's.
    w->fm_Supprimer_feuille();
    w->x_Doc->setEdition(1);
    w->fm_Supprimer_feuille();
    w->x_Doc->setEdition(0);
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Le modèle de document doit contenir au moins 1 feuille !"));
    EXPECT_EQ(boxes.boxes[1].prompt, QStringLiteral("Le document doit contenir au moins 1 feuille !"));

    w->fm_Ajouter_feuille(false);   // sheet 2, current
    w->fm_Ajouter_feuille(false);   // sheet 3, current
    // Sheet indices and sheet numbers are kept apart: after two additions the current index is 3.
    ASSERT_EQ(w->x_Doc->CurrentPageIdx(), 3);
    w->x_Doc->GoPage(2);
    const int f2 = ajouterCadre(w, 2, 500, 500, 2000, 1000);
    const int f2b = ajouterCadre(w, 2, 500, 3000, 2000, 1000);
    const int f3 = ajouterCadre(w, 3, 500, 500, 2000, 1000);
    boxes.boxes.clear();
    w->fm_Supprimer_feuille();
    // The frames on the sheet go with it without a question each.
    ASSERT_EQ(boxes.boxes.size(), 1) << "one question for the sheet, none per frame";
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Supprimer la feuille 2 et tout ce qu'elle contient ?"));
    EXPECT_FALSE(w->x_Doc->Cadres().Item(f2)->IsActive());
    EXPECT_FALSE(w->x_Doc->Cadres().Item(f2b)->IsActive());
    EXPECT_TRUE(w->x_Doc->Cadres().Item(f3)->IsActive());
    // Sheet index 3 keeps its index but its number drops from 3 to 2, and it becomes the current
    // sheet.
    EXPECT_EQ(w->x_Doc->Pages().Item(3)->PageNum(), 2) << "the next sheet is renumbered";
    EXPECT_EQ(w->x_Doc->CurrentPageIdx(), 3) << "and shown";
    EXPECT_TRUE(w->pic_Page[3]->isVisible());
    EXPECT_FALSE(w->pic_Page[2]->isVisible());
    // The status panel shows the sheet number and the active count, not the index.
    EXPECT_EQ(main->panneau("Page"), QStringLiteral(" Feuille 2 / 2 "));

    // A new sheet after one was deleted gets picture 4.
    w->fm_Ajouter_feuille(true);
    // Indices are not reused: the freed index 2 is skipped and the new sheet gets 4, with pic_Page
    // holding pictures 0 to 4.
    EXPECT_EQ(w->x_Doc->CurrentPageIdx(), 4);
    ASSERT_GE(w->pic_Page.size(), 5u);
    EXPECT_EQ(w->x_Doc->Pages().Item(4)->PageNum(), 2) << "inserted before the current sheet";
}

TEST_F(Cadres, StoredPositionsRoundUpToTwips)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const int i = ajouterCadre(w, 1, 500, 500, 2000, 1000);
    struct Case { const char* zoom; int display; int twips; };
    // Display widths turn into twips rounded up: at 50, 1001 is exactly 2002; at 75, 100 is 133.3,
    // stored as 134.
    for (const Case& c : {Case{"50", 1001, 2002}, Case{"75", 100, 134}}) {
        w->fa_Doc_Zoomer_document(QString::fromLatin1(c.zoom));
        tx(w, i)->setWidth(c.display);
        w->fm_Memoriser_positions_cadres();
        EXPECT_EQ(w->x_Doc->Cadres().Item(i)->Width(), c.twips) << c.zoom;
    }
}

TEST_F(Cadres, AModelEditedWithTheMouseSavesAndReadsBackEqual)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    // An Alt drag draws a new frame over the dragged rectangle: 4500 by 1500 at 1500, 1500, then
    // one at 1500, 4500.
    glisser(w, Qt::AltModifier, {1500, 1500}, {6000, 3000});
    glisser(w, Qt::AltModifier, {1500, 4500}, {6000, 6000});
    w->x_Rect_gauche = 7500; w->x_Rect_haut = 1500; w->x_Rect_bas = 1500;
    // Inserts a third frame from the rectangle fields.
    w->pop_InsCadre_Click();
    // move the second frame, delete the first
    glisser(w, Qt::NoModifier, {1515, 5000}, {2025, 5510});
    w->fm_Supprimer_cadre(w->TX_Cadre[1], true);
    w->fm_Ajouter_feuille(false);
    // After adding a sheet, this frame is drawn on sheet 2.
    glisser(w, Qt::AltModifier, {3000, 3000}, {6000, 6000});
    const QString path = g_Racine_Documents + "/Edite.dbn";
    wintest::DialogScript dlg;
    dlg.choose(path);
    w->mnu_SauverSous_Click();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(w->x_Doc->Modified());

    frmDoc* r = ouvrir(path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->x_Doc->Pages().ActivesCount(), 2);
    QList<std::array<int, 5>> avant, apres;
    for (ClaCadre* f : w->x_Doc->Cadres().NewEnum())
        if (f->IsActive())
            avant.append({f->PageIdx(), f->Left(), f->Top(), f->Width(), f->Height()});
    for (ClaCadre* f : r->x_Doc->Cadres().NewEnum())
        if (f->IsActive())
            apres.append({f->PageIdx(), f->Left(), f->Top(), f->Width(), f->Height()});
    // Both lists keep the model's index order, so equal lists mean each active frame read back
    // with the same sheet and geometry.
    EXPECT_EQ(avant, apres);
    ASSERT_EQ(apres.size(), 3);
    // With the first frame deleted, the moved frame comes first: sheet 1, 2010, 5010, 4500 by
    // 1500.
    EXPECT_EQ(apres[0], (std::array<int, 5>{1, 2010, 5010, 4500, 1500}));
}

TEST_F(Cadres, AFrameJoinsAGroupOnceAndGetsItsRows)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    testsupport::MsgBoxRecorder boxes;
    // The body is set to run from 2000 to 6000, and the frame starts at its top.
    w->x_Doc->setTopBody(2000);
    w->x_Doc->setBottomBody(6000);
    const int i = ajouterCadre(w, 1, 1000, 2000, 4000, 1000);
    // Accepts the dialogs the association opens.
    DialoguesConfirmes ok;
    EXPECT_TRUE(w->fm_Associer_groupe(tx(w, i), QStringLiteral("Lignes")));
    ClaCadre* f = w->x_Doc->Cadres().Item(i);
    EXPECT_EQ(f->RowGroup(), QStringLiteral("Lignes"));
    EXPECT_EQ(f->RowNum(), 1);
    ASSERT_GT(f->RowCount(), 1);
    // The rows take the indices right after the frame, stacked under it.
    EXPECT_EQ(w->x_Doc->Cadres().Count(), i + f->RowCount() - 1) << "its rows were created under it";
    EXPECT_EQ(tx(w, i + 1)->Top(), tx(w, i)->Top() + tx(w, i)->Height());
    // No global document or current frame is left behind once the association ends.
    EXPECT_EQ(g_Doc, nullptr);
    EXPECT_EQ(g_Cadre_Courant, nullptr);
    // A second frame cannot take a group that has its first row.
    const int j = ajouterCadre(w, 1, 6000, 2000, 3000, 1000);
    const int n = w->x_Doc->Cadres().Count();
    // Refused with a message; no rows are added and the frame keeps an empty group.
    EXPECT_FALSE(w->fm_Associer_groupe(tx(w, j), QStringLiteral("Lignes")));
    ASSERT_FALSE(boxes.boxes.isEmpty());
    EXPECT_EQ(boxes.boxes.last().prompt,
              QStringLiteral("Le groupe de variables multi-lignes Lignes est déjà associé à un autre cadre"));
    EXPECT_EQ(w->x_Doc->Cadres().Count(), n);
    EXPECT_TRUE(w->x_Doc->Cadres().Item(j)->RowGroup().isEmpty());
}

// A model saved with a table wider than its frame opens with the table
// narrowed to the frame, once, and counts as changed, so that closing it
// asks about saving; showing it then changes nothing, and the user has
// nothing to undo. Saved so, it opens unchanged.
TEST_F(Cadres, ATableSavedWiderThanItsFrameIsFittedWhenTheModelOpens)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const int i = ajouterCadre(w, 1, 500, 700, 4500, 1500);
    // A separate control 8732 twips wide holds a 2 by 3 table, whose saved text is loaded into a
    // frame only 4500 wide.
    TXTextControl large;
    large.setGeometryTwips(0, 0, 8732, 1500);
    large.setText(QString());
    const int t = large.TableInsert(2, 3);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c)
            large.setTableCellText(t, r, c, QStringLiteral("Cellule %1-%2").arg(r).arg(c));
    ASSERT_TRUE(tx(w, i)->LoadFromMemory(large.SaveToMemory()));
    const QString path = g_Racine_Documents + "/Large.dbn";
    {
        wintest::DialogScript dlg;
        dlg.choose(path);
        // The scope ends the dialog script before the window is closed.
        w->mnu_SauverSous_Click();
    }
    ASSERT_TRUE(QFile::exists(path));
    fermer(w);

    w = ouvrir(path);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->x_Doc->Modified()) << "the fit is a change the closing question covers";
    TXTextControl* c = tx(w, i);
    QTextDocument* doc = c->document();
    // The frame's right edge converted from twips into the control's layout units.
    const double droite = 4500.0 / TXTextControl::TwipsPerUnit;
    for (int col = 1; col <= 3; ++col) {
        // Looks up the layout box of the block at each first-row cell's start offset less one.
        const QRectF r = doc->documentLayout()->blockBoundingRect(doc->findBlock(c->TableCellStart(t, 1, col) - 1));
        EXPECT_LE(r.right(), droite) << "column " << col;
        // Fitted columns must still keep some width, not be crushed to nothing.
        EXPECT_GT(r.width(), 20) << "column " << col;
    }
    // The fit made on opening is not offered for undo.
    EXPECT_EQ(c->CanUndo(), 0);
    const QByteArray ouvert = c->SaveToMemory();
    // Rendering the window twice must not change the frame's saved text.
    w->pic_Espace->grab();
    w->pic_Espace->grab();
    EXPECT_TRUE(c->SaveToMemory() == ouvert) << "showing the frame changed its text";
    EXPECT_TRUE(w->x_Doc->Modified());

    // Saving the fitted table clears the change, so the next opening finds nothing to fit.
    w->mnu_Sauver_Click();
    EXPECT_FALSE(w->x_Doc->Modified());
    fermer(w);
    w = ouvrir(path);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->x_Doc->Modified()) << "a model whose tables fit opens unchanged";
    EXPECT_TRUE(tx(w, i)->SaveToMemory() == ouvert);
}
