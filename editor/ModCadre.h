#pragma once
// Routines that keep a frame's rich-text control and its field objects
// together: colouring field labels, dropping field and expression objects
// whose field has left the text, re-pointing images whose file has moved.
// Each works on one frame control given by the caller and keeps no state.

#include <QString>
#include <cstdint>

class TXTextControl;
class ClaCadre;

// Colours every label of the frame with the field-colouring pair
// (g_Couleur_fond_champ on g_Couleur_texte_champ) when p_Colorer is true,
// else with each field's own colours. The caret goes back to the start and
// its colours are put back. An error shows "Erreur colorisation cadre ...".
void fa_Cad_Basculer_couleur_champs_cadre(TXTextControl& tx, ClaCadre& cadre, bool p_Colorer);
// Gives the whole current field label these background and text colours.
void fa_Cad_Appliquer_couleurs_champ(TXTextControl& tx, int32_t fond, int32_t texte);
// Marks the frame's fields (and computed fields' expressions) still present
// in the control's text and removes the others.
void fa_Cad_Synchroniser_champs_cadre(TXTextControl& tx, ClaCadre& cadre);
// After the user changed the frame's text (typing, deleting, cutting,
// undoing, redoing): a field whose label left the text leaves the frame
// through fa_Cad_Synchroniser_champs_cadre, and a copy of it (with its
// expression) is kept in p_Retires; a field whose label came back (an undo)
// returns from there under its number. A frame whose block could not be
// read is left alone. True when a field left or came back.
bool fa_Cad_Accorder_champs_cadre(TXTextControl& tx, ClaCadre& cadre, ClaCadre& p_Retires);
// Images of the control whose file is missing take the file of the same
// name in the folder of p_path when it exists; every error is ignored.
void fa_Cad_Relocaliser_images(TXTextControl& tx, ClaCadre* cadre, const QString& p_path);

class ClaDoc;
class ClaChamp;
class ClaExpr;

// Inserts the field's label at the caret and adds copies of the field (and,
// for a computed field, of the expression) to the frame under the new field
// number. p_Libelle/p_RetourChariot: the chooser's title and line-break
// options (only for a field chosen from the variable list).
void fa_Cad_Inserer_champ(TXTextControl& tx, ClaDoc& doc, ClaChamp& champ, ClaExpr* expr,
                          const QString& p_Titre, bool p_Choisi, bool p_Colorer,
                          bool p_Libelle = false, bool p_RetourChariot = false);
// Colours the current label with the highlight pair or the field's own colours.
void fa_Cad_Colorer_champ(TXTextControl& tx, const ClaChamp& champ, bool p_Colorer);
// Whether the selection s..e (from 1, inclusive) touches the field fs..fe,
// widening s or e to the field's edge.
bool fa_Cad_Selection_chevauche_champ(int& s, int& e, int fs, int fe);

class ClaCond;
class ClaExemp;

// Formats of the current label (the caller makes the field current): the
// label's font read into the field; the field's colours and font; the format
// of a condition's current result; the format of a copy.
void fa_Cad_Lire_police_champ(TXTextControl& tx, ClaChamp& champ);
void fa_Cad_Appliquer_format_champ(TXTextControl& tx, const ClaChamp& champ);
void fa_Cad_Appliquer_format_condition(TXTextControl& tx, const ClaCond& cond);
void fa_Cad_Appliquer_format_exemplaire(TXTextControl& tx, const ClaExemp& exemp);
