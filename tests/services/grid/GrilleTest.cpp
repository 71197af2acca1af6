/*
 * Checks the ModComHFlexGrid helpers on an MSHFlexGrid control: filling and counting rows, reading
 * by row, column and key, column widths and alignment, row colours, selecting and moving rows, and
 * how clicks and keys on the inner view come back as the grid's signals. Each test builds its own
 * grid, most of them through remplir, which is itself made of the helpers under test. Column 0 is
 * the hidden key column, and row 0 is the titles row. Data rows and columns count from 1, so the
 * view's row index is the grid row minus one.
 */
#include "platform/AppError.h"
#include "platform/MSHFlexGrid.h"
#include "services/ModComHFlexGrid.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One colour over all 8x8 pixels, so the first pixel of a cell's picture tells which cell it came
// from once rows have moved.
QPixmap image(Qt::GlobalColor c)
{
    QPixmap p(8, 8);
    p.fill(c);
    return p;
}

// A grid of c data columns and r data rows, cell (i, j) holding "i.j" and
// each row keyed "K" + i.
void remplir(MSHFlexGrid& g, int16_t c, int16_t r)
{
    // Initialiser runs first, so whatever the grid held before is gone before the keys and texts
    // are written.
    fc_Grille_Initialiser(g, c, r);
    for (int16_t i = 1; i <= r; ++i) {
        // Every row gets a key, because only a keyed row counts in fc_Grille_Nombre_lignes (see
        // the first test).
        fc_Grille_Ecrire_cle(g, i, QStringLiteral("K%1").arg(i));
        for (int16_t j = 1; j <= c; ++j)
            fc_Grille_Ecrire_texte(g, i, j, QStringLiteral("%1.%2").arg(i).arg(j));
    }
}

} // namespace

TEST(Grille, InitialiserSetsLayoutAndEmptyGridCountsNoRow)
{
    MSHFlexGrid g;
    // Leaves rows, a text and a cell colour on row 3, so the checks after the loop show that
    // Initialiser clears them.
    g.setRows(7);
    g.setTextMatrix(3, 1, "reste");
    g.setRow(3);
    g.setCellBackColor(255);
    struct Case { int16_t cols, rows; int expRows; };
    // Rows() is one titles row plus at least one data row. 0 and 1 data rows both give 2, and 5
    // gives 6. Cols() adds the key column, so 3 data columns give 4.
    for (const Case& k : {Case{3, 0, 2}, Case{3, 1, 2}, Case{2, 5, 6}}) {
        fc_Grille_Initialiser(g, k.cols, k.rows);
        EXPECT_EQ(g.Cols(), k.cols + 1);
        EXPECT_EQ(g.Rows(), k.expRows);
        EXPECT_EQ(g.ColWidth(0), 0);
        EXPECT_TRUE(g.view()->isColumnHidden(0));
        EXPECT_EQ(g.BackColor(), 16777215);
        EXPECT_EQ(g.BackColorSel(), 16231731);
        for (int c = 0; c < g.Cols(); ++c) {
            EXPECT_EQ(g.ColAlignmentFixed(c), MSHFlexGrid::AlignCenterCenter);
            EXPECT_EQ(g.ColAlignment(c), MSHFlexGrid::AlignLeftCenter);
        }
    }
    // The earlier texts and formats are gone.
    EXPECT_EQ(g.TextMatrix(3, 1), "");
    // -1 is what a cell with no colour of its own reports.
    EXPECT_EQ(g.CellBackColorAt(3, 1), -1);

    // With 0 data rows the grid still holds one empty data row, but it counts as none. A text
    // alone leaves the count at 0. Only the key written at 133 makes it 1.
    fc_Grille_Initialiser(g, 2, 0);
    EXPECT_EQ(fc_Grille_Nombre_lignes(g), 0);
    fc_Grille_Ecrire_texte(g, 1, 1, "texte sans clé");
    EXPECT_EQ(fc_Grille_Nombre_lignes(g), 0);
    fc_Grille_Ecrire_cle(g, 1, "Cond 1");
    EXPECT_EQ(fc_Grille_Nombre_lignes(g), 1);
    remplir(g, 2, 4);
    EXPECT_EQ(fc_Grille_Nombre_lignes(g), 4);
}

TEST(Grille, ReadingGuardsRowsAndColumns)
{
    MSHFlexGrid g;
    remplir(g, 2, 3);
    fc_Grille_Titre_colonne(g, 1, "Nom");
    EXPECT_EQ(g.TextMatrix(0, 1), "Nom");
    EXPECT_EQ(g.view()->horizontalHeaderItem(1)->text(), "Nom");

    // Rows out of range (4, -1) read empty text and key. Columns out of range (3, -1) read empty
    // text, but the row's key still reads.
    struct Case { int16_t row, col; const char* texte; const char* cle; };
    const Case cases[] = {
        {1, 1, "1.1", "K1"}, {3, 2, "3.2", "K3"},
        {0, 1, "", ""},        // titles row reads nothing through the helpers
        {2, 0, "", "K2"},      // the key column only through the key routines
        {4, 1, "", ""}, {-1, 1, "", ""}, {2, 3, "", "K2"}, {2, -1, "", "K2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fc_Grille_Texte(g, c.row, c.col), c.texte) << c.row << "," << c.col;
        EXPECT_EQ(fc_Grille_Cle_ligne(g, c.row), c.cle) << c.row;
    }

    g.setRow(2);
    // Column 0 and the columns outside 1..2 read nothing through the current-row text helper.
    for (int16_t col : {0, 3, -1})
        EXPECT_EQ(fc_Grille_Texte_ligne_courante(g, col), "") << col;
    EXPECT_EQ(fc_Grille_Texte_ligne_courante(g, 2), "2.2");
    // The selected row is the selection end, not the current row.
    g.setRowSel(3);
    EXPECT_EQ(fc_Grille_Cle_ligne_courante(g), "K3");
    EXPECT_EQ(fc_Grille_Texte_ligne_courante(g, 1), "3.1");
    // Going to the titles row leaves no current key, just as fc_Grille_Cle_ligne gives nothing for
    // row 0.
    g.setRow(0);
    EXPECT_EQ(fc_Grille_Cle_ligne_courante(g), "");

    // Keys compare exactly; the first match wins; an empty key finds nothing.
    fc_Grille_Ecrire_cle(g, 3, "K1");
    struct Cherche { const char* cle; int16_t ligne; };
    // Row 3 now shares key K1 with row 1, and row 1 is returned. "k1" differs only in case and
    // still finds nothing. 0 means not found.
    for (const Cherche& c : {Cherche{"K1", 1}, Cherche{"k1", 0}, Cherche{"K2", 2}, Cherche{"", 0}, Cherche{"K9", 0}})
        EXPECT_EQ(fc_Grille_Chercher_cle(g, c.cle), c.ligne) << c.cle;

    // Writing out of range is the grid's own error.
    try {
        // Row 9 lies past the 3 rows. Reading there gave "" above, but writing throws.
        fc_Grille_Ecrire_texte(g, 9, 1, "x");
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 381);
    }
}

TEST(Grille, ColumnFormatAndFitting)
{
    MSHFlexGrid g;
    g.setFixedWidth(400);   // 6000 twips
    fc_Grille_Initialiser(g, 3, 2);
    fc_Grille_Format_colonne(g, 1, 1500, "R");
    fc_Grille_Format_colonne(g, 2, 2000, "C");
    fc_Grille_Format_colonne(g, 3, 700, "x");
    // The width is kept in twips as given. The view shows it in pixels: 1500 / 15 = 100, since 400
    // px is 6000 twips.
    EXPECT_EQ(g.ColWidth(1), 1500);
    EXPECT_EQ(g.ColAlignment(1), MSHFlexGrid::AlignRightCenter);
    EXPECT_EQ(g.ColAlignment(2), MSHFlexGrid::AlignCenterCenter);
    // "R" aligns right and "C" centres. Any other letter, "x" here, aligns left.
    EXPECT_EQ(g.ColAlignment(3), MSHFlexGrid::AlignLeftCenter);
    EXPECT_EQ(g.view()->columnWidth(1), 100);

    fc_Grille_Ajuster_colonne(g, 3);
    // Fitting gives the column what the others leave, less 250: 6000 - (1500 + 2000) - 250 = 2250.
    // Column 0 still has the width 0 that Initialiser gave it.
    EXPECT_EQ(g.ColWidth(3), 6000 - 3500 - 250);
    // Other columns already fill the control: width 0.
    fc_Grille_Format_colonne(g, 2, 4300, "");
    // 1500 + 4300 + 250 = 6050 is over 6000, so the width stops at 0 rather than going negative.
    fc_Grille_Ajuster_colonne(g, 3);
    EXPECT_EQ(g.ColWidth(3), 0);
    // Column 0 counts among the others.
    fc_Grille_Format_colonne(g, 0, 300, "");
    fc_Grille_Format_colonne(g, 2, 1000, "");
    fc_Grille_Ajuster_colonne(g, 3);
    // 6000 - 300 - 1500 - 1000 - 250 = 2950.
    EXPECT_EQ(g.ColWidth(3), 6000 - 300 - 1500 - 1000 - 250);
}

TEST(Grille, ColouringLeavesSelectionOnLastRowColoured)
{
    const int32_t blanc = 16777215, jaune = 16777088;
    for (int16_t lignes : {1, 4, 5}) {
        MSHFlexGrid g;
        remplir(g, 2, lignes);
        // Odd rows take the first colour and even rows the second, across all three columns
        // including the key column.
        fc_Grille_Alterner_couleurs(g, blanc, jaune);
        for (int r = 1; r <= lignes; ++r)
            for (int c = 0; c <= 2; ++c)
                EXPECT_EQ(g.CellBackColorAt(r, c), r % 2 ? blanc : jaune) << lignes << ":" << r << "," << c;
        // The current row left behind: 1 row leaves row 1, 4 rows leave row 4, and 5 rows also
        // leave row 4.
        const int dernier = lignes >= 2 ? (lignes % 2 ? lignes - 1 : lignes) : 1;
        EXPECT_EQ(g.Row(), dernier) << lignes;
        EXPECT_EQ(g.RowSel(), dernier) << lignes;
        EXPECT_EQ(g.Col(), 0);
        EXPECT_EQ(g.ColSel(), 2);
    }

    MSHFlexGrid g;
    remplir(g, 2, 3);
    // Colours go over the whole width of row 2 only, and row 2 is left selected.
    fc_Grille_Couleurs_ligne(g, 2, 255, 65280);
    for (int c = 0; c <= 2; ++c) {
        EXPECT_EQ(g.CellBackColorAt(2, c), 255);
        EXPECT_EQ(g.CellForeColorAt(2, c), 65280);
        EXPECT_EQ(g.CellBackColorAt(1, c), -1);
        EXPECT_EQ(g.CellBackColorAt(3, c), -1);
    }
    EXPECT_EQ(g.RowSel(), 2);
    // The view shows the colour and the whole row selected.
    EXPECT_EQ(g.view()->item(1, 2)->background().color(), QColor(255, 0, 0));
    EXPECT_EQ(g.view()->selectionModel()->selectedIndexes().size(), 3);
}

// A disabled grid draws every cell in its own colours, the selected row
// too: black text stays black on a grey row, as the copies grid of a
// continuation sheet shows it.
TEST(Grille, DisabledGridDrawsTheCellColoursWithoutSelection)
{
    MSHFlexGrid g;
    g.resize(300, 120);
    fc_Grille_Initialiser(g, 1, 2);
    fc_Grille_Format_colonne(g, 1, 4000, QString());
    for (int16_t r = 1; r <= 2; ++r) {
        fc_Grille_Ecrire_texte(g, r, 1, QStringLiteral("MMMMMMMMMM"));
        // Grey background and black text on both rows, so the pixel checks below can tell the text
        // from the background.
        fc_Grille_Couleurs_ligne(g, r, 0x808080, 0);
    }
    g.setRow(1);
    fc_Grille_Selectionner_ligne(g);
    g.setEnabled(false);
    g.show();
    const QImage im = g.view()->viewport()->grab().toImage();
    for (int ligne : {0, 1}) {
        const QRect cellule = g.view()->visualRect(g.view()->model()->index(ligne, 1));
        int plusSombre = 255;
        for (int y = cellule.top(); y <= cellule.bottom(); ++y)
            for (int x = cellule.left(); x <= cellule.right(); ++x)
                plusSombre = std::min(plusSombre, qGray(im.pixel(x, y)));
        // A pixel darker than 40 in the cell shows the text kept its black and was not greyed out
        // by the disabled state.
        EXPECT_LT(plusSombre, 40) << "text drawn grey on row " << ligne + 1;
        // A point near the cell's right edge must be exactly the row's own grey. Row 1 is
        // selected, yet it shows no selection colour.
        EXPECT_EQ(QColor(im.pixel(cellule.right() - 2, cellule.center().y())), QColor(128, 128, 128))
            << "row " << ligne + 1;
    }
}

TEST(Grille, SelectingAndMovingRows)
{
    MSHFlexGrid g;
    remplir(g, 2, 3);
    g.setRow(1);
    g.setCol(1);
    // A red picture goes on cell (1,1) and a green one on (2,2). Row 1 also gets a back colour, so
    // the move below can show what travels with the row and what stays.
    g.setCellPicture(image(Qt::red));
    g.setRow(2);
    g.setCol(2);
    g.setCellPicture(image(Qt::green));
    fc_Grille_Couleurs_ligne(g, 1, 255, 0);

    g.setRow(1);
    g.setRowSel(2);
    // Selecting moves the current row to the selection end (2) and spans columns 0 to 2.
    fc_Grille_Selectionner_ligne(g);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Col(), 0);
    EXPECT_EQ(g.ColSel(), 2);

    // Bad direction, first row up and last row down change nothing.
    struct Rien { int ligne; int16_t sens; };
    // Directions 0 and 2 are neither up nor down. Row 1 cannot go up and row 3 cannot go down. In
    // each case keys stay in order and the selection stays on the row.
    for (const Rien& r : {Rien{2, 0}, Rien{2, 2}, Rien{1, -1}, Rien{3, 1}}) {
        g.setRow(r.ligne);
        fc_Grille_Deplacer_ligne(g, r.sens);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(fc_Grille_Cle_ligne(g, int16_t(i)), QStringLiteral("K%1").arg(i)) << r.ligne << r.sens;
        EXPECT_EQ(g.RowSel(), r.ligne);
    }

    // Row 1 down: texts, keys and pictures move, colours stay.
    g.setRow(1);
    fc_Grille_Deplacer_ligne(g, 1);
    EXPECT_EQ(fc_Grille_Cle_ligne(g, 1), "K2");
    EXPECT_EQ(fc_Grille_Cle_ligne(g, 2), "K1");
    EXPECT_EQ(fc_Grille_Texte(g, 2, 1), "1.1");
    EXPECT_EQ(fc_Grille_Texte(g, 1, 2), "2.2");
    EXPECT_EQ(g.CellPictureAt(2, 1).toImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(g.CellPictureAt(1, 2).toImage().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(g.CellPictureAt(1, 1).isNull());
    // Both cells report centred picture alignment after the swap, the now empty (1,1) as well.
    EXPECT_EQ(g.CellPictureAlignmentAt(2, 1), MSHFlexGrid::AlignCenterCenter);
    EXPECT_EQ(g.CellPictureAlignmentAt(1, 1), MSHFlexGrid::AlignCenterCenter);
    EXPECT_EQ(g.CellBackColorAt(1, 1), 255);
    EXPECT_EQ(g.CellBackColorAt(2, 1), -1);
    // The selection follows the moved row to its new place, row 2, still whole.
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.RowSel(), 2);
    EXPECT_EQ(fc_Grille_Cle_ligne_courante(g), "K1");
    EXPECT_EQ(g.Col(), 0);
    EXPECT_EQ(g.ColSel(), 2);

    // And back up again.
    fc_Grille_Deplacer_ligne(g, -1);
    EXPECT_EQ(fc_Grille_Cle_ligne(g, 1), "K1");
    EXPECT_EQ(fc_Grille_Cle_ligne_courante(g), "K1");

    fc_Grille_Effacer_image(g, 1, 1);
    EXPECT_TRUE(g.CellPictureAt(1, 1).isNull());
    // Clearing a picture leaves the current cell on that cell, row 1 and column 1.
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Col(), 1);
}

TEST(Grille, ClickInViewSelectsTheRow)
{
    MSHFlexGrid g;
    remplir(g, 2, 3);
    int clics = 0;
    QObject::connect(&g, &MSHFlexGrid::Click, [&] { ++clics; });
    // The view's cell (2, 1) is grid row 3, column 1. The column index is the same in both, and
    // the row is offset by the titles row.
    emit g.view()->cellClicked(2, 1);
    EXPECT_EQ(clics, 1);
    EXPECT_EQ(g.RowSel(), 3);
    EXPECT_EQ(fc_Grille_Cle_ligne_courante(g), "K3");
    EXPECT_EQ(g.Col(), 1);
}

TEST(Grille, MouseAndKeysReachTheDialog)
{
    MSHFlexGrid g;
    remplir(g, 3, 3);
    g.resize(400, 200);
    g.show();
    int mouseUps = 0, dbl = 0, touche = 0;
    QObject::connect(&g, &MSHFlexGrid::MouseUp, [&] { ++mouseUps; });
    QObject::connect(&g, &MSHFlexGrid::DblClick, [&] { ++dbl; });
    QObject::connect(&g, &MSHFlexGrid::KeyUp, [&](int k) { touche = k; });
    // cliquer takes grid coordinates. MouseRow and MouseCol report them back, and the view selects
    // its row 1.
    g.cliquer(2, 3);
    EXPECT_EQ(g.MouseRow(), 2);
    EXPECT_EQ(g.MouseCol(), 3);
    EXPECT_EQ(g.RowSel(), 2);
    EXPECT_EQ(mouseUps, 1);
    EXPECT_TRUE(g.view()->selectionModel()->isRowSelected(1, QModelIndex()));
    g.doubleCliquer(3, 1);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(fc_Grille_Cle_ligne_courante(g), "K3");
    // A real key release over the view.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    // The release goes to the view, not the grid, and KeyUp passes on its key code.
    QCoreApplication::sendEvent(g.view(), &up);
    QCoreApplication::processEvents();
    EXPECT_EQ(touche, int(Qt::Key_Down));
    EXPECT_EQ(g.BackColorBkg(), 0x808080);
}

// The keyboard in a grid whose current column is the hidden key column, as
// the dialogs leave it once a row is selected: each key moves the current
// row as in any grid, the row selected whole, the key column kept (Ctrl+Fin
// goes to the last cell, of the last column).
TEST(Grille, KeysMoveTheCurrentRowFromTheHiddenKeyColumn)
{
    // For each key: the starting row, the key and modifiers, the row it should land on and the
    // current column expected there.
    struct Cas { const char* nom; int depart; Qt::Key touche; Qt::KeyboardModifiers mod; int arrivee; int colonne; };
    const Cas cas[] = {
        {"Bas", 1, Qt::Key_Down, Qt::NoModifier, 2, 0},
        {"Bas au bout", 4, Qt::Key_Down, Qt::NoModifier, 4, 0},
        {"Haut", 3, Qt::Key_Up, Qt::NoModifier, 2, 0},
        {"Haut au début", 1, Qt::Key_Up, Qt::NoModifier, 1, 0},
        {"Page suivante", 1, Qt::Key_PageDown, Qt::NoModifier, 4, 0},
        {"Page précédente", 4, Qt::Key_PageUp, Qt::NoModifier, 1, 0},
        {"Ctrl+Fin", 2, Qt::Key_End, Qt::ControlModifier, 4, 2},
        {"Ctrl+Début", 3, Qt::Key_Home, Qt::ControlModifier, 1, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        MSHFlexGrid g;
        remplir(g, 2, 4);
        g.resize(400, 300);
        g.show();
        // The view needs focus for QTest's key clicks to reach it.
        g.view()->setFocus();
        g.setRow(c.depart);
        fc_Grille_Selectionner_ligne(g);
        ASSERT_EQ(g.Col(), 0);
        int changes = 0;
        // Connected after the selecting, so only the key's own changes are counted.
        QObject::connect(&g, &MSHFlexGrid::SelChange, [&] { ++changes; });
        QTest::keyClick(g.view(), c.touche, c.mod);
        QCoreApplication::processEvents();
        EXPECT_EQ(g.Row(), c.arrivee);
        EXPECT_EQ(g.RowSel(), c.arrivee);
        EXPECT_EQ(fc_Grille_Cle_ligne_courante(g), QStringLiteral("K%1").arg(c.arrivee));
        EXPECT_EQ(g.Col(), c.colonne);
        EXPECT_TRUE(g.view()->selectionModel()->isRowSelected(c.arrivee - 1, QModelIndex()));
        // SelChange fires only when the row really changes. At the first or last row it does not
        // fire.
        EXPECT_EQ(changes > 0, c.arrivee != c.depart);
        // Down then Up: back on the row the key left
        if (c.arrivee < 4) {
            QTest::keyClick(g.view(), Qt::Key_Down);
            QTest::keyClick(g.view(), Qt::Key_Up);
            EXPECT_EQ(g.Row(), c.arrivee);
        }
    }
}
