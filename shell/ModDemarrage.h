#pragma once
// The program's start and end: reading the settings and resetting the
// run-time state, the system check, the first run or the record of a newer
// version, the program folder on the system path, the previous instance;
// closing the windows a host edition does not need.

#include <QString>

// Settings, run-time state, system check, first run or version record,
// system path. False tells the caller to end the program at once.
bool fa_App_Initialiser();
// Installs Qt's French translation, so its own dialogs (file, printer, font,
// colour) speak French; false when the translation is not installed.
bool fa_App_Traduire_Qt();
// With the file log on, writes the start lines (version, system, user,
// folders, settings) into the log file "Brivalin.log" of the log folder and
// returns that file's path ("" when it could not be written). With the file
// log off it writes nothing and checks no folder. A log folder or file that
// cannot be made shows no box here: its warning waits for
// fa_App_Avertir_demarrage, so that nothing holds the start before the host
// carriers listen.
QString fa_App_Journal_demarrage();
// Shows the warnings the start log kept (each once), then forgets them;
// then the notice of the recovery copies written at the last end
// (fa_App_Signaler_recuperation).
void fa_App_Avertir_demarrage();
// The system check; install on only for the first run (warnings). False
// refuses the system.
bool fa_App_Controler_version_Windows(bool p_Installation);
// Closes every window other than the main window, the preview window, the
// trace window, the host carriers and the document windows, the most
// recently loaded first (a modal dialog is cancelled).
void fa_App_Fermer_formulaires();
// Notes from now on the order in which windows are loaded (created), which
// fa_App_Fermer_formulaires follows; the main window calls it once.
void fa_App_Suivre_chargements();

// The first-run screens: the system check for an install, the welcome
// screen, the options dialog's folder chain. Without a display and without a
// handler answering dialogs, the folders keep their values and nothing is
// shown.
void fm_Premier_lancement();
// The upgrade run before a newer version is recorded: nothing to do here.
void fm_Mise_a_niveau_version();
// Records the running version: g_Version, g_Revision and their settings.
void fm_Enregistrer_version(double p_Version);
// The program folder on the system path: the path is never changed here;
// when the folder is not on PATH the fact is noted for the log (kept in
// memory until a log file opens, whatever the file-log switch says at
// start). Always false (nothing changed).
bool fm_Mettre_a_jour_Path();
// True when the path value holds the folder anywhere, regardless of case.
bool fm_Chemin_contient(const QString& p_Valeur, const QString& p_Dossier);
