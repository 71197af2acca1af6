#pragma once
// Variables shared by the whole program, declared together. No routines here.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QByteArray>
#include <array>
#include <cstdint>

class ClaDoc;
class ClaCat;
class ClaPage;
class ClaCadre;
class ClaChamp;
class ClaExemp;
class ClaCond;
class ClaExpr;
class ClaScript;
class TXTextControl;
class MSHFlexGrid;

// --- Settings, loaded at start-up, read everywhere ---
extern QString g_Racine_Documents;   // models folder
extern QString g_Racine_Catalogues;  // catalogues folder
extern QString g_Racine_Editions;    // editions folder
extern QString g_Racine_Journaux;    // log folder
extern QStringList g_Lecteurs_locaux; // mount points of the local file systems (fc_RechercherLecteurs)
extern int16_t g_DefPoste;           // station role: 100 design, 20 print server, other print station
extern int16_t g_MainMini;           // flag
extern int16_t g_FermetureAuto;      // flag
extern int32_t g_Port_TCP;
extern int32_t g_LimiteBuffer;       // 0: no bound
extern int16_t g_Journal;            // flag: file log on
extern int16_t g_Trace_console;      // flag: trace window on
extern int16_t g_Personnalisation;   // flag: shared keys kept per user
extern double g_Version;             // major.minor of the last version that ran
extern int16_t g_Revision;           // its revision
extern QString g_Version_Windows;    // name of the running system, for the log header

// --- Log state ---
extern int16_t g_Journal_fichier;    // 1 while the program's own log file is open, 0 not
extern QString g_Journal_chemin;     // the program's own log file, kept after closing until archived
extern QString g_Journal_buffer;     // lines logged while no log file is open (CR LF each)

// --- Host link identity (set by the TCP carrier) ---
extern int32_t g_PortAttribue;       // port listened on, part of archived log names
extern int32_t g_ProcessId;
extern QString g_SessionName;
extern QString g_UserName;

// --- Dialog results ---
extern int16_t g_Retour_OK;          // -1 confirmed
extern QString g_Retour_Cle;         // chosen key, "" none

// --- Hand-over globals of the modal dialogs (non-owning) ---
extern ClaDoc* g_Doc;
extern ClaCat* g_Cat;
extern ClaPage* g_Page_Courante;
extern ClaCadre* g_Cadre_Courant;
extern ClaChamp* g_Champ_Courant;
extern ClaExemp* g_Exemp_Courant;
extern ClaCond* g_Cond_Courante;
extern TXTextControl* g_TX_Actif;
// The conditions grid of the dialog that opened a condition editor (row 0
// the titles; column 0 the conditions' keys, column 2 their titles, row 1 the
// first condition); non-owning, null while no editor is open.
extern MSHFlexGrid* g_Grille_Conds;

// --- Display flags shared by all document windows, in this order:
// control characters, margins, body, frame borders, frame identifiers,
// field colouring, table grid.
extern std::array<int16_t, 7> g_Affichage;

// --- Program clipboard, shared by all document windows ---
extern ClaCadre* g_Cadre_copie;          // owned copy, or null
extern QByteArray g_Contenu_cadre_copie; // the copied frame's rich text
extern ClaChamp* g_Champ_copie;          // owned copy, or null
extern ClaExpr* g_Expr_champ_copie;      // owned copy, or null
extern int16_t g_Copie_champ;            // 1 when the last copy was a field

// --- Shared evaluator ---
extern ClaScript* g_Script;

// --- Recent files, index 0 the most recent; empty entries have both fields "" ---
struct DocRecent {
    QString doc;   // file name without folder or extension, shown in the menus
    QString rep;   // full path
};
extern std::array<DocRecent, 5> g_DocRecents;

// --- Document windows ---
extern int16_t g_CompteurNouveauxModeles; // new models of this run, only ever incremented
extern int32_t g_CouleurCadreLigne;       // back colour of a model's row frames beyond the first
extern int32_t g_Couleur_fond_champ;      // field labels while colouring is on: background
extern int32_t g_Couleur_texte_champ;     // and text

// --- Variable chooser: the last ten different searches, index 0 the most recent ---
extern std::array<QString, 10> g_Historique_Recherche;

// --- Print job and host replies ---
extern bool g_arret_suite_imp_directe;   // a direct print ended with automatic close on: stop when the host reads DocFinal
extern bool g_ReponseCRLF;               // TCP replies end with CR LF (the preview window's load sets it)

// --- Host link: parameters of the order being dispatched ---
extern QStringList g_Params;         // index from 0
extern int16_t g_NbParams;           // upper index of g_Params, -1 when the order has no list
// --- Automatic stop armed by ENDPRINT, disarmed by every TCP message ---
extern bool g_ArretAuto;
