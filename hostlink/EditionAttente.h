#pragma once
// Routines of the print job and of the shell that the host commands call,
// with the interfaces they have in their own modules. The bodies in
// EditionAttente.cpp are the least ones the host link needs while the print
// job, the edition series and the window housekeeping are not built: they
// are replaced by the real ones (and this file removed) when those land.

#include <QString>

// Print job: chooses the printer of the next job; true when an installed
// printer matched the pattern (case-insensitive, "*" at its ends).
bool fa_Imp_Choisir_imprimante(const QString& pattern, bool ask);
// Ends the job: preview window or direct print; from the armed state it only
// returns the job to idle.
void fa_Imp_Terminer_impression_doc(bool p_Apercu, bool p_AfficherListe);
// The print control's current printer name.
QString fa_Imp_Imprimante_courante();
// Closes the windows an edition does not need.
void fa_App_Fermer_formulaires();
// False while the series and printing of host editions are not available
// (the edition routines then raise a clear error instead of printing).
bool fa_Pil_Edition_disponible();
// Reads the command line: a word "621" makes TCP replies end without CR LF.
void fa_Pil_Lire_ligne_commande();
