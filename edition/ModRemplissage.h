#pragma once
// The printed text of one field of an edition: its value (or the default
// text of a free field) passed through its condition chain, and the copy
// label of a copy-label field. Both write into the control's current field,
// which the caller has made current.

class ClaChamp;
class ClaExemp;
class TXTextControl;

// Builds the field's text through its conditions and writes it; an image
// field's conditions set CondSelect and CondExpr instead. Errors reach the
// caller.
void fa_Imp_Remplir_champ(TXTextControl& p_TX, ClaChamp& p_Champ);
// The copy's label (" " when empty) with the field's format, and the copy's
// colours and font when it has them.
void fa_Imp_Remplir_champ_exemplaire(TXTextControl& p_TX, ClaChamp& p_Champ, const ClaExemp& p_Exemp);
