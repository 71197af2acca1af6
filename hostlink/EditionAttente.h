#pragma once
// Routines of the print job and of the preview window that the host commands
// call, with the interfaces they have in their own modules (ModImpression,
// frmApercu). The bodies in EditionAttente.cpp are the least ones the host
// link needs while the print engine is not built: they are replaced by the
// real ones (and these two files removed) when it lands.

#include <QString>

// Print job: chooses the printer of the next job; true when an installed
// printer matched the pattern (case-insensitive, "*" at its ends).
bool fa_Imp_Choisir_imprimante(const QString& pattern, bool ask);
// Ends the job: preview window or direct print; from the armed state it only
// returns the job to idle.
void fa_Imp_Terminer_impression_doc(bool p_Apercu, bool p_AfficherListe);
// The print control's current printer name.
QString fa_Imp_Imprimante_courante();
// False while printed editions render no page (the print engine is not
// there): the tests that read a printed edition back wait for it.
bool fa_Pil_Impression_disponible();
// The preview window's load reads the command line: a word "621" makes TCP
// replies end without CR LF.
void fa_Pil_Lire_ligne_commande();
