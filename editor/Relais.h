#pragma once
// Stand-ins for routines that other parts of the program provide: the frame,
// document and sheet-list dialogs, the field and frame compatibility test of
// the catalogue module. Each is the least working form its callers in the
// document window need; the window calls them only through these names, so
// the real routines replace them here without touching the callers.

#include <QString>

class ClaCat;
class ClaCadre;

// Frame dialog, loaded but not shown: takes the group for g_Cadre_Courant
// unless a frame of g_Doc is already its first row (error box, False).
bool relais_FtCadre_Associer_groupe(const QString& p_RowGroup);
// Frame dialog shown modally on g_Cadre_Courant / g_TX_Actif; sets g_Retour_OK.
void relais_FtCadre_Afficher();
// Document dialog shown modally on g_Doc / g_Cat with its tab.
void relais_FtDoc_Afficher(const QString& p_Onglet);
// Sheet list shown modally on g_Doc.
void relais_ListePage_Afficher();
// Whether the frame accepts the held field (g_Champ_copie) of the clipboard.
bool fa_Cat_Champ_compatible_cadre(const ClaCat* cat, const ClaCadre* cadre);
// Field dialog on g_Champ_Courant; sets g_Retour_OK (-1 confirmed).
void relais_FtChamp_Afficher();
// Sheet dialog on g_Page_Courante.
void relais_FtPage_Afficher();
// Paragraph borders dialog on g_TX_Actif.
void relais_FtPara_Afficher();
// New table dialog: inserts a table at the caret of g_TX_Actif.
void relais_Tableau_Afficher();
// Variable chooser in mode "V": g_Retour_Cle the chosen key ("" none).
void relais_ListeVar_Choisir(const QString& p_RowGroup);
// Image dialog on the current image of g_TX_Actif.
void relais_FtImage_Afficher();
