#pragma once
// Section markers between the text part of a model or edition file and the
// frames' rich-text blocks: "[" + section name + "]" + CR LF, preceded by a
// CR LF for every block but the first.

#include <QString>
#include <cstdint>

// Appends an optional CR LF and an optional marker line to the file; returns
// the file's length after the append, or 0 after a failure already shown in a
// message box. The message names p_Document, the file being saved, when the
// markers go into its temporary file (p_Path itself when empty).
int32_t fa_Fic_Ecrire_Marqueur_Section(const QString& p_Path, const QString& p_Section,
                                       bool p_CrLf, bool p_Marqueur, const QString& p_Document = QString());
// Moves the read offset past a frame block's marker: the section name
// "Cadre" adds 12 for the first frame and 14 for the others; any other name
// leaves the offset unchanged. Does not read the file.
void fa_Fic_Sauter_Marqueur_Section(int32_t& p_Offset, const QString& p_Section, int16_t p_Index);
