#pragma once
// The helpers every list grid of the program goes through: one layout (row 0
// the titles, column 0 the hidden key of each row, at least one data row)
// and the few operations the dialogs need. An empty grid has one data row
// with an empty key, which counts as no row. "The selected row" is the
// grid's selection-end row. Colours are 0x00BBGGRR.
//
// The helpers trap nothing: an error of the grid goes to the calling dialog.

#include <QString>
#include <cstdint>

class MSHFlexGrid;

// Clears the grid, sets its colours, c + 1 columns and r + 1 rows (2 for
// r = 0), hides column 0 and aligns every column (titles centred, cells left).
void fc_Grille_Initialiser(MSHFlexGrid& grille, int16_t p_Colonnes, int16_t p_Lignes);
// Width in twips; "R" aligns the cells right, "C" centres them, any other
// letter keeps the alignment.
void fc_Grille_Format_colonne(MSHFlexGrid& grille, int16_t p_Colonne, int32_t p_Largeur, const QString& p_Alignement);
// The column takes the width that the other columns leave in the control,
// less 250 twips (0 when nothing is left).
void fc_Grille_Ajuster_colonne(MSHFlexGrid& grille, int16_t p_Colonne);
void fc_Grille_Titre_colonne(MSHFlexGrid& grille, int16_t p_Colonne, const QString& p_Titre);
// Odd data rows take the first colour, even ones the second; the current
// cell and selection stay on the last row coloured.
void fc_Grille_Alterner_couleurs(MSHFlexGrid& grille, int32_t p_Impaire, int32_t p_Paire);
// One row, whole, takes the colours; the selection stays on it.
void fc_Grille_Couleurs_ligne(MSHFlexGrid& grille, int16_t p_Ligne, int32_t p_Fond, int32_t p_Texte);

QString fc_Grille_Cle_ligne_courante(const MSHFlexGrid& grille);
// "" for column 0 or a column out of range.
QString fc_Grille_Texte_ligne_courante(const MSHFlexGrid& grille, int16_t p_Colonne);
void fc_Grille_Ecrire_cle(MSHFlexGrid& grille, int16_t p_Ligne, const QString& p_Cle);
void fc_Grille_Ecrire_texte(MSHFlexGrid& grille, int16_t p_Ligne, int16_t p_Colonne, const QString& p_Texte);
// "" for a row out of range.
QString fc_Grille_Cle_ligne(const MSHFlexGrid& grille, int16_t p_Ligne);
// "" for a row or column 0 or out of range.
QString fc_Grille_Texte(const MSHFlexGrid& grille, int16_t p_Ligne, int16_t p_Colonne);
// The first data row whose key equals the key exactly (case counts); 0 for
// none or an empty key.
int16_t fc_Grille_Chercher_cle(const MSHFlexGrid& grille, const QString& p_Cle);
// The selected row becomes current and is highlighted whole.
void fc_Grille_Selectionner_ligne(MSHFlexGrid& grille);
// Exchanges the selected row (texts, keys and pictures; colours stay) with
// its neighbour above (-1) or below (+1) and selects it there.
void fc_Grille_Deplacer_ligne(MSHFlexGrid& grille, int16_t p_Sens);
void fc_Grille_Effacer_image(MSHFlexGrid& grille, int16_t p_Ligne, int16_t p_Colonne);
// The number of data rows; 0 for the one data row of an empty grid.
int16_t fc_Grille_Nombre_lignes(const MSHFlexGrid& grille);
