#pragma once
// Window operations that the reconciliation with the catalogue calls on the
// document window, kept here until the editing side of the window offers
// them as its own members:
//  - fa_Doc_Supprimer_champ: removes the control's current field (label text
//    kept as plain text, expression and field object removed);
//  - fa_Doc_Supprimer_cadres_lignes: deletes, without question, every frame
//    of a group whose row number is above 1 (the first row stays).

#include <QString>

class frmDoc;
class TXTextControl;

void fa_Doc_Supprimer_champ(frmDoc& window, TXTextControl& control);
void fa_Doc_Supprimer_cadres_lignes(frmDoc& window, const QString& p_RowGroup);
