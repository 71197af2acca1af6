#pragma once
// Window operations that the reconciliation with the catalogue calls on the
// document window, kept here until the editing side of the window offers
// them as its own members:
//  - fa_Doc_Supprimer_champ: removes the control's current field (label text
//    kept as plain text, expression and field object removed);
//  - fa_Doc_Supprimer_cadres_lignes: deletes, without question, every frame
//    of a group whose row number is above 1 (the first row stays);
//  - frmListeCat_Afficher: the catalogue chooser (a file of the catalogue
//    folder or its sub-folders); g_Retour_Cle := the chosen catalogue's name
//    ("Ventes\Clients"), "" when nothing was chosen.

#include <QString>

class frmDoc;
class TXTextControl;

void fa_Doc_Supprimer_champ(frmDoc& window, TXTextControl& control);
void fa_Doc_Supprimer_cadres_lignes(frmDoc& window, const QString& p_RowGroup);
void frmListeCat_Afficher(bool x_Sans_cat, bool x_Mode_Visu);
