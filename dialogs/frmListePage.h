#pragma once
// "Liste des feuilles": the active sheets in page order; go to a sheet, move
// sheets up and down (a continuation block moves as a whole), open a sheet's
// properties; "OK" gives every sheet the number of its row.

#include "dialogs/DlgCommun.h"
#include "platform/MSHFlexGrid.h"

class ClaDoc;
class QPushButton;
class QToolButton;

class frmListePage : public DlgBase
{
    Q_OBJECT
public:
    frmListePage();

    MSHFlexGrid* Grid_Pages = nullptr;
    QToolButton *UpDown_haut = nullptr, *UpDown_bas = nullptr;
    QPushButton *btn_Page_Modifier = nullptr, *Btn_OK = nullptr, *Btn_Annuler = nullptr;
    int ligneFleche() const { return m_Fleche; }

    void Grid_Pages_Click();
    void fm_Modifier_Feuille();
    void fm_Deplacer_Feuille(int sens);
    void Btn_OK_Click();

private:
    void fm_Remplir_Grille_Feuilles();
    void fm_Afficher_Ligne_Feuille(int ligne, int16_t index);
    void fm_Poser_Icone_Cellule(int ligne, int colonne, const QString& image);
    void fm_Renumeroter_Feuilles();
    static int fm_Nombre_Exemplaires(const ClaDoc& doc, int16_t index);

    int m_Fleche = 1;
};
