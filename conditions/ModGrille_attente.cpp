/*
 * Reads the conditions grid so that every null grid, out-of-range cell or empty item comes back as
 * 0 or "". The lookups skip the titles row and match against column 0. Row 0 doubles as "not
 * found", since no lookup ever returns it.
 */
#include "conditions/ModGrille_attente.h"

#include <QTableWidget>

int32_t fc_Grille_Lignes(const QTableWidget* grid)
{
    return grid ? grid->rowCount() : 0;
}

QString fc_Grille_Texte(const QTableWidget* grid, int32_t row, int32_t col)
{
    if (!grid || row < 0 || row >= grid->rowCount() || col < 0 || col >= grid->columnCount())
        return QString();
    const QTableWidgetItem* it = grid->item(row, col);
    return it ? it->text() : QString();
}

int32_t fc_Grille_Nombre_lignes(const QTableWidget* grid)
{
    const int32_t rows = fc_Grille_Lignes(grid);
    // With two rows, the one condition row may be blank. For example, 2 rows with an empty key at
    // row 1 give 0, not 1.
    if (rows < 3)
        return fc_Grille_Texte(grid, 1, 0).isEmpty() ? 0 : 1;
    return rows - 1;
}

int32_t fc_Grille_Chercher_cle(const QTableWidget* grid, const QString& key)
{
    if (key.isEmpty())
        return 0;
    // The search starts at row 1 so that a title in row 0 never matches a key.
    for (int32_t r = 1; r < fc_Grille_Lignes(grid); ++r)
        if (fc_Grille_Texte(grid, r, 0) == key)
            return r;
    return 0;
}

QString fc_Grille_Cle_ligne(const QTableWidget* grid, int32_t row)
{
    if (row < 1 || row >= fc_Grille_Lignes(grid))
        return QString();
    return fc_Grille_Texte(grid, row, 0);
}
