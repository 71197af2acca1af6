#pragma once
// File helpers of the document windows: the save-as dialog of models and
// editions, and copying a document's page settings or one sheet with its
// frames from one document to another.

#include <cstdint>

class ClaDoc;
class frmDoc;

// The save-as dialog: on a name accepted, the window's x_Amorce_FilePath,
// the document's FilePath and FileName and the caption name the new file.
// False when cancelled or refused (the refusal is shown).
bool fa_Fic_Demander_Nom_Fichier(frmDoc& window);
// Copies version, catalogue, title, paper, sizes, virtual matrix, spacings,
// margins, body, RowBuild and Sort (not Units, not ZoomCode).
void fa_Fic_Copier_Proprietes_Document(const ClaDoc& source, ClaDoc& target);
// Copies sheet s of source onto sheet t of target with its selected copies
// and every frame of that sheet (new keys). False when an index is 0 or a
// frame could not be cloned.
bool fa_Fic_Copier_Page(ClaDoc& source, ClaDoc& target, int16_t s, int16_t t);
