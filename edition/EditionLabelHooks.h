#pragma once
// Formats of a field label while an edition is filled: the field's own
// stored font and colours, a condition's format, a copy's format, and
// reading the label's font into the field. Each works on the control's
// current field (the caller makes it current), selects the whole label and
// ends with an empty selection.

class ClaChamp;
class ClaCond;
class ClaExemp;
class TXTextControl;

namespace edition_labels {

// The label's first character's font into the field's six font values.
void fa_Cad_Lire_police_champ(TXTextControl& tx, ClaChamp& champ);
// The field's colours, then its font.
void fa_Cad_Appliquer_format_champ(TXTextControl& tx, const ClaChamp& champ);
// Nothing for a condition never evaluated; else the background of the set
// that applies when it changes colour, its font and text colour when it
// changes font.
void fa_Cad_Appliquer_format_condition(TXTextControl& tx, const ClaCond& cond);
// Nothing unless the copy changes colour or font; then as for a condition.
void fa_Cad_Appliquer_format_exemplaire(TXTextControl& tx, const ClaExemp& exemp);

} // namespace edition_labels
