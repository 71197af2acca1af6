#pragma once
// Reading the conditions grid that opens a condition editor, kept here until
// the program's grid helpers take the grid control over: a QTableWidget whose
// row 0 holds the column titles, column 0 the key of each row's condition and
// column 2 its title. Rows are counted like the grid's: titles included.

#include <QString>
#include <cstdint>

class QTableWidget;

// Rows of the grid, the titles row included; 0 for no grid.
int32_t fc_Grille_Lignes(const QTableWidget* grid);
// Text of a cell ("" outside the grid).
QString fc_Grille_Texte(const QTableWidget* grid, int32_t row, int32_t col);
// Conditions listed: rows - 1, or, under 3 rows, 1 when row 1 has a key and 0 otherwise.
int32_t fc_Grille_Nombre_lignes(const QTableWidget* grid);
// Row whose column 0 equals the key (exact); 0 when the key is "" or no row has it.
int32_t fc_Grille_Chercher_cle(const QTableWidget* grid, const QString& key);
// Column 0 of a row; "" for row 0 and outside 1 to rows - 1.
QString fc_Grille_Cle_ligne(const QTableWidget* grid, int32_t row);
