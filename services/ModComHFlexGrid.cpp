/*
 * Helpers for the program's list grids, all keeping one layout: row 0 holds the titles, column 0
 * holds each row's key at width 0, and data rows start at 1. Routines that read go by the
 * selection-end row (RowSel). Routines that colour or move rows first set the current cell and
 * selection, and the grid's cell properties then act on that position. An empty grid keeps one
 * data row with an empty key, which fc_Grille_Nombre_lignes counts as none and
 * fc_Grille_Chercher_cle never finds.
 */
#include "services/ModComHFlexGrid.h"

#include "platform/MSHFlexGrid.h"

#include <cmath>

namespace {

// White as 0x00BBGGRR, the grid's background colour.
constexpr int32_t kBlanc = 16777215;
constexpr int32_t kSurlignage = 16231731;   // RGB(51, 173, 247)

// Selects a whole row (column 0 to the last) and colours its cells.
void fm_Colorer_ligne(MSHFlexGrid& g, int ligne, int32_t fond, int32_t texte, bool avecTexte)
{
    // The position is set before the colour calls, because the grid's cell colours apply where the
    // current cell and selection stand.
    g.setRow(ligne);
    g.setCol(0);
    g.setRowSel(ligne);
    g.setColSel(g.Cols() - 1);
    g.setCellBackColor(fond);
    if (avecTexte)
        g.setCellForeColor(texte);
}

} // namespace

void fc_Grille_Initialiser(MSHFlexGrid& grille, int16_t p_Colonnes, int16_t p_Lignes)
{
    grille.Clear();
    grille.setBackColor(kBlanc);
    grille.setBackColorSel(kSurlignage);
    // One more column than asked for, to hold the hidden key.
    grille.setCols(p_Colonnes + 1);
    // Asking for 0 rows still leaves the title row and one empty data row.
    grille.setRows(p_Lignes == 0 ? 2 : p_Lignes + 1);
    grille.setColWidth(0, 0);
    for (int c = 0; c < grille.Cols(); ++c) {
        grille.setColAlignmentFixed(c, MSHFlexGrid::AlignCenterCenter);
        grille.setColAlignment(c, MSHFlexGrid::AlignLeftCenter);
    }
}

void fc_Grille_Format_colonne(MSHFlexGrid& grille, int16_t p_Colonne, int32_t p_Largeur, const QString& p_Alignement)
{
    grille.setColWidth(p_Colonne, p_Largeur);
    if (p_Alignement == QLatin1String("R"))
        grille.setColAlignment(p_Colonne, MSHFlexGrid::AlignRightCenter);
    else if (p_Alignement == QLatin1String("C"))
        grille.setColAlignment(p_Colonne, MSHFlexGrid::AlignCenterCenter);
}

void fc_Grille_Ajuster_colonne(MSHFlexGrid& grille, int16_t p_Colonne)
{
    double autres = 0;
    for (int c = 0; c < grille.Cols(); ++c)
        if (c != p_Colonne)
            autres += grille.ColWidth(c);
    // With a control 6000 twips wide and other columns of 1500 and 2000, the column gets 6000 -
    // 3500 - 250 = 2250.
    const double reste = std::nearbyint(double(grille.Width()) - autres - 250.0);
    grille.setColWidth(p_Colonne, reste > 0 ? int32_t(reste) : 0);
}

void fc_Grille_Titre_colonne(MSHFlexGrid& grille, int16_t p_Colonne, const QString& p_Titre)
{
    grille.setTextMatrix(0, p_Colonne, p_Titre);
}

void fc_Grille_Alterner_couleurs(MSHFlexGrid& grille, int32_t p_Impaire, int32_t p_Paire)
{
    for (int r = 1; r < grille.Rows(); r += 2)
        fm_Colorer_ligne(grille, r, p_Impaire, 0, false);
    for (int r = 2; r < grille.Rows(); r += 2)
        fm_Colorer_ligne(grille, r, p_Paire, 0, false);
}

void fc_Grille_Couleurs_ligne(MSHFlexGrid& grille, int16_t p_Ligne, int32_t p_Fond, int32_t p_Texte)
{
    fm_Colorer_ligne(grille, p_Ligne, p_Fond, p_Texte, true);
}

QString fc_Grille_Cle_ligne_courante(const MSHFlexGrid& grille)
{
    // Selection end 0 is the title row, which holds no key.
    if (grille.RowSel() == 0)
        return QString();
    return grille.TextMatrix(grille.RowSel(), 0);
}

QString fc_Grille_Texte_ligne_courante(const MSHFlexGrid& grille, int16_t p_Colonne)
{
    if (p_Colonne <= 0 || p_Colonne > grille.Cols() - 1 || grille.RowSel() == 0)
        return QString();
    return grille.TextMatrix(grille.RowSel(), p_Colonne);
}

void fc_Grille_Ecrire_cle(MSHFlexGrid& grille, int16_t p_Ligne, const QString& p_Cle)
{
    grille.setTextMatrix(p_Ligne, 0, p_Cle);
}

void fc_Grille_Ecrire_texte(MSHFlexGrid& grille, int16_t p_Ligne, int16_t p_Colonne, const QString& p_Texte)
{
    grille.setTextMatrix(p_Ligne, p_Colonne, p_Texte);
}

QString fc_Grille_Cle_ligne(const MSHFlexGrid& grille, int16_t p_Ligne)
{
    if (p_Ligne <= 0 || p_Ligne > grille.Rows() - 1)
        return QString();
    return grille.TextMatrix(p_Ligne, 0);
}

QString fc_Grille_Texte(const MSHFlexGrid& grille, int16_t p_Ligne, int16_t p_Colonne)
{
    if (p_Ligne <= 0 || p_Ligne > grille.Rows() - 1 || p_Colonne <= 0 || p_Colonne > grille.Cols() - 1)
        return QString();
    return grille.TextMatrix(p_Ligne, p_Colonne);
}

int16_t fc_Grille_Chercher_cle(const MSHFlexGrid& grille, const QString& p_Cle)
{
    // Tested first, so the empty key of an empty grid's data row is never matched.
    if (p_Cle.isEmpty())
        return 0;
    for (int r = 1; r < grille.Rows(); ++r)
        if (grille.TextMatrix(r, 0) == p_Cle)
            return int16_t(r);
    return 0;
}

void fc_Grille_Selectionner_ligne(MSHFlexGrid& grille)
{
    // RowSel is kept, while the current cell moves to column 0 and the selection widens to the
    // last column.
    grille.setRow(grille.RowSel());
    grille.setCol(0);
    grille.setColSel(grille.Cols() - 1);
}

void fc_Grille_Deplacer_ligne(MSHFlexGrid& grille, int16_t p_Sens)
{
    if (p_Sens != -1 && p_Sens != 1)
        return;
    const int s = grille.RowSel();
    // The first data row cannot go up and the last cannot go down; the title row is never
    // exchanged.
    if ((p_Sens == -1 && s <= 1) || (p_Sens == 1 && s >= grille.Rows() - 1))
        return;
    const int t = s + p_Sens;
    for (int c = 0; c < grille.Cols(); ++c) {
        const QString texte = grille.TextMatrix(s, c);
        grille.setTextMatrix(s, c, grille.TextMatrix(t, c));
        grille.setTextMatrix(t, c, texte);
        // The first row's picture is saved before it is overwritten. setCellPicture acts on the
        // current cell, which is why Row and Col are set before each call.
        const QPixmap image = grille.CellPictureAt(s, c);
        grille.setRow(s);
        grille.setCol(c);
        grille.setCellPicture(grille.CellPictureAt(t, c));
        grille.setCellPictureAlignment(MSHFlexGrid::AlignCenterCenter);
        grille.setRow(t);
        grille.setCellPicture(image);
        grille.setCellPictureAlignment(MSHFlexGrid::AlignCenterCenter);
    }
    // The selection follows the row: row 3 moved with -1 ends selected as row 2.
    grille.setRowSel(t);
    fc_Grille_Selectionner_ligne(grille);
}

void fc_Grille_Effacer_image(MSHFlexGrid& grille, int16_t p_Ligne, int16_t p_Colonne)
{
    grille.setRow(p_Ligne);
    grille.setCol(p_Colonne);
    grille.setCellPicture(QPixmap());
}

int16_t fc_Grille_Nombre_lignes(const MSHFlexGrid& grille)
{
    // With more than two rows every data row counts; with exactly two, the single data row counts
    // only when it has a key.
    if (grille.Rows() > 2)
        return int16_t(grille.Rows() - 1);
    if (grille.Rows() < 2)
        return 0;
    return grille.TextMatrix(1, 0).isEmpty() ? 0 : 1;
}
