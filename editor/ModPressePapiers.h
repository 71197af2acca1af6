#pragma once
// The program clipboard's bookkeeping. The clipboard globals (services/
// global.h) hold the copied frame, field and expression themselves, not
// copies; when the document that owns them goes away, they are handed over
// to a holder kept while the clipboard holds them, so a paste still finds them.

class ClaDoc;
class ClaCadre;

// Before a document is destroyed: the held objects that belong to it move to
// a holder document of the same file name.
void fa_PP_Liberer_document(ClaDoc* doc);
// How many holders are kept: one for the held frame, one for the held field
// at most, whatever was copied and closed before.
int fa_PP_Nombre_gardiens();
// Before a field (and its expression) leaves its frame: when it is the held
// field, the clipboard keeps a copy of it in a holder.
class ClaChamp;
void fa_PP_Liberer_champ(const ClaChamp* champ);
// Whether a paste from the source document counts as coming from another
// document than the receiving one (their file names differ).
bool fa_PP_Autre_document(const ClaDoc* source, const ClaDoc* cible);
// Whether the held field has conditions to give to the field of that number
// in that frame (another field, at least one condition).
bool fa_PP_Conditions_a_coller(const ClaCadre* cadre, int fieldNumber);
