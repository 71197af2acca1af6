/*
 * Defines the shared variables that services/global.h declares, each with the value it holds
 * before the start-up settings are loaded: the pointers start null and the arrays empty. Loading
 * this file also hands the print control a routine that returns g_Racine_Editions. Because the
 * routine reads the variable when it is called, the editions folder set later at start-up is the
 * one the PDF files go to.
 */
#include "services/global.h"
#include "platform/print/VSPrinter.h"

QString g_Racine_Documents;
QString g_Racine_Catalogues;
QString g_Racine_Editions;
QString g_Racine_Journaux;
QStringList g_Lecteurs_locaux;
// Starts as a design station (100) until the settings say otherwise.
int16_t g_DefPoste = 100;
int16_t g_MainMini = 0;
int16_t g_FermetureAuto = 0;
int32_t g_Port_TCP = 11100;
int32_t g_LimiteBuffer = 0;
int16_t g_Journal = 0;
int16_t g_Trace_console = 0;
int16_t g_Personnalisation = 0;
double g_Version = 0.0;
int16_t g_Revision = 0;
QString g_Version_Windows;

// 0 because the program's own log file is not open yet.
int16_t g_Journal_fichier = 0;
QString g_Journal_chemin;
QString g_Journal_buffer;

int32_t g_PortAttribue = 0;
int32_t g_ProcessId = 0;
QString g_SessionName;
QString g_UserName;

int16_t g_Retour_OK = 0;
QString g_Retour_Cle;

ClaDoc* g_Doc = nullptr;
ClaCat* g_Cat = nullptr;
ClaPage* g_Page_Courante = nullptr;
ClaCadre* g_Cadre_Courant = nullptr;
ClaChamp* g_Champ_Courant = nullptr;
ClaExemp* g_Exemp_Courant = nullptr;
ClaCond* g_Cond_Courante = nullptr;
TXTextControl* g_TX_Actif = nullptr;
MSHFlexGrid* g_Grille_Conds = nullptr;

std::array<int16_t, 7> g_Affichage{};

ClaCadre* g_Cadre_copie = nullptr;
QByteArray g_Contenu_cadre_copie;
ClaChamp* g_Champ_copie = nullptr;
ClaExpr* g_Expr_champ_copie = nullptr;
int16_t g_Copie_champ = 0;

ClaScript* g_Script = nullptr;

std::array<DocRecent, 5> g_DocRecents{};

int16_t g_CompteurNouveauxModeles = 0;
int32_t g_CouleurCadreLigne = 0xE0E0E0;
int32_t g_Couleur_fond_champ = 0xFF8000;   // RGB(0, 128, 255)
int32_t g_Couleur_texte_champ = 0xFFFFFF;  // RGB(255, 255, 255)

std::array<QString, 10> g_Historique_Recherche{};

// The print control writes its PDF documents into the editions folder.
static const bool s_dossierPdf = (VSPrinter::setPdfFolder([] { return g_Racine_Editions; }), true);

bool g_arret_suite_imp_directe = false;
bool g_ReponseCRLF = true;

QStringList g_Params;
// Starts at -1, so that before any order is dispatched g_Params counts as having no list.
int16_t g_NbParams = -1;

bool g_ArretAuto = false;
