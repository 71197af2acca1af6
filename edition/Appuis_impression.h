#pragma once
// Least forms of two routines of other folders that the print engine calls:
// reading a field label's font into its field (frame text labels) and the copy
// fill of a sheet run (frmDoc::fa_Doc_Remplir_cadres_exemplaire, defined in
// Appuis_impression.cpp). They give the print engine what it needs until the
// full routines of the field labels and of the edition filling stand in their
// place.

class TXTextControl;
class ClaChamp;

// The current field's label font (its first character, the "[") into the
// field: bold, italic, name, size, strike-through, underline. The caller has
// made the field current.
void fa_Cad_Lire_police_champ(TXTextControl& tx, ClaChamp& champ);
