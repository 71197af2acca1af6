#pragma once
// The print module: the single print job (its state lives on the preview
// window frmApercu), the print driver that chooses sheets, copies and their
// order, the printer page of each sheet, the rendering of a frame with its
// outline and column rules, and printed lists. The module keeps no state of
// its own. Lengths are twips, colours 0x00BBGGRR.

#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

class ClaCadre;
class ClaDoc;
class TXTextControl;
class frmDoc;

// ---- the print job ----
// Chooses the printer of the next job by a pattern (fc_Comparer_joker);
// True when an installed printer matched.
bool fa_Imp_Choisir_imprimante(const QString& pattern, bool ask);
// The printer that pattern chooses, as fa_Imp_Choisir_imprimante would store
// it, without storing it: a printer's name, or, none matching, "?" (`ask`)
// or ""; `found` as its result. A host's choice is kept in its own record.
QString fa_Imp_Imprimante_du_motif(const QString& pattern, bool ask, bool* found = nullptr);
// False when the print server answers that it has no printer of that name
// ("" and "PDF" are always there; nothing is said while it does not answer).
bool fa_Imp_Imprimante_presente(const QString& device);
// Arms the job for a window and its document; False, nothing changed,
// unless the job is idle.
bool fa_Imp_Initialiser_impression(frmDoc* window, ClaDoc* document);
// Logs the printer of a print and its driver (the file log on).
void fa_Imp_Tracer_imprimante(const QString& device);
// The printer lines of a print the control has just made or not: the
// printer it printed on and its driver, else "aucune" and why (the print
// not made on `intended`, "" for the control's printer, or cancelled in
// the printer dialog); with the log on. A user's cancel of the printer
// dialog is logged either way.
void fa_Imp_Tracer_impression(bool printed, const QString& intended = QString());
// Creates the print file of an armed job (first printed sheet).
void fm_Creer_fichier_impression(int16_t orientation);
// Sets the paper before a document starts (width and height: custom size only).
void fm_Initialiser_format_papier(const QString& paperName, int32_t width, int32_t height);
// Windows paper code of a paper name; 256 for any other name.
int16_t fm_Code_format_papier(const QString& paperName);
// The job of a window taken away (frmDoc::fa_Doc_Retirer) goes back to idle
// without printing, as at that window's destruction; nothing for another window.
// The log says why: `why`, else that its window is closed (or, once the
// program is ending, that it ends).
void fa_Imp_Liberer_fenetre(frmDoc* window, const QString& why = QString());
// Ends the job: preview window or direct print.
void fa_Imp_Terminer_impression_doc(bool p_Apercu, bool p_AfficherListe);
// Path of an edition file of that name for that catalogue.
QString fa_Imp_Chemin_edition(const QString& name, const QString& catalogue);

// ---- the print driver ----
// The print phase over the job's document.
void fa_Imp_Imprimer_document();
void fm_Imprimer_sans_tri();
void fm_Imprimer_feuille(int16_t sheet);
void fm_Imprimer_tri();
void fm_Imprimer_groupe_tri();
void fm_Imprimer_exemplaire_groupe(const QString& copyKey);
void fm_Editer_copies_feuille(int16_t sheet, int16_t count);

// ---- sheets ----
// Prepares the printer page of the next sheet (creates the print file at the first).
void fa_Imp_Saut_de_page(int16_t orientation);
// Prepares a frame control's fields before an edition.
void fa_Imp_Preparer_champs_cadre(TXTextControl& tx, ClaCadre& cadre);

// ---- frames ----
// Prints the frame's text, then its outline. Traps its errors.
void fa_Imp_Imprimer_cadre(TXTextControl& tx, ClaCadre& cadre);
// Draws the column rules of a frame at the tab stops of the reference control. Traps its errors.
void fa_Imp_Imprimer_colonnes_tableau(TXTextControl& tx, TXTextControl& reference, ClaCadre& cadre);

// ---- outlines ----
struct BoiteCadre {
    int32_t L = 0, T = 0, R = 0, B = 0;
};
// The frame's box in twips from its control and the conditions' offsets.
BoiteCadre fm_Boite_cadre(const TXTextControl& tx, const ClaCadre& cadre);
// Draws the outline of a frame. Traps its errors.
void fm_Imprimer_contour_cadre(TXTextControl& tx, ClaCadre& cadre);
void fm_Imprimer_separation_ligne(const BoiteCadre& b, const ClaCadre& cadre);
void fm_Imprimer_ombre_cadre(const BoiteCadre& b);
void fm_Imprimer_contour_complet(const BoiteCadre& b, const ClaCadre& cadre);
void fm_Imprimer_contour_partiel(const BoiteCadre& b, const ClaCadre& cadre, int16_t kind, bool closing);
void fm_Imprimer_trait(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t style, int16_t side, int32_t colour);
// "x y x y ..." as the print control reads it: a blank before a number that is
// not negative, "-" before a negative one.
QString fm_Texte_points(std::initializer_list<int32_t> values);

// ---- printed lists ----
bool fa_Imp_Creer_fichier_liste(const QString& title);
void fa_Imp_Imprimer_ligne_liste(const QString& text, int16_t heading, int16_t level);
int16_t fa_Imp_Largeur_texte(const QString& text);
void fa_Imp_Debuter_tableau(const QString& header, const std::vector<int16_t>& widths, int16_t rows);
void fa_Imp_Debuter_tableau(const QString& header, const QList<int>& widths, int16_t rows);
void fa_Imp_Imprimer_ligne_tableau(int16_t row, const QStringList& texts);
void fa_Imp_Terminer_tableau();
void fa_Imp_Terminer_impression_liste();
// The two contact lines of a list's footer.
extern const char* const kContactListe1;
extern const char* const kContactListe2;
