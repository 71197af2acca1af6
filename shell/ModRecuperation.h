#pragma once
// ModRecuperation: the recovery copies of the documents a termination signal
// finds modified, and the notice of them at the next start.
//
// Nobody may be there to answer at a signal's end, so nothing is saved over
// a document's own file or its backup: each document window with unsaved
// changes (a model, an edition, a new model never saved, a host's on-screen
// edition) is written whole, through the save path, into a new file of the
// user's own folder "<the program's data folder>/recuperation" named
// "<document name> <yyyy-MM-dd HH-mm-ss>.dbn" (".ebn" for an edition; " (2)",
// " (3)"... before the extension when that name is taken). The copy is
// written under a hidden name of its own first (safesave::hiddenName, which
// a file has only whole), and only then given the first free name without
// replacing a file (safesave::nameWithoutReplacing, down to an exclusive
// claim of the name on a folder without hard links): a copy appears under
// its name only whole, and several instances of one user ended at the same
// moment each keep a copy of their own. A written copy is never removed:
// one that cannot be named keeps its hidden name, which the log line gives.
// A kill before the copy is whole leaves only its save's temporary, which
// later saves into the folder remove as stopped saves' leftovers; a kill
// once it is whole leaves it to the next start, which names it. No
// question, no box of its own and nothing that lets events run: a failure
// is one log line giving its reason, and the end goes on.
//
// The copies written are listed for the next start, each in a list of its
// end's own, ".a-signaler.fin.<process>.<random>": a new file, which
// nothing else holds, so that an end never waits for anything (a start
// that reads a list, a program stopped while it holds one) and fits the
// few seconds a service manager gives between SIGTERM and SIGKILL; a line
// is written before the copy, one before each name it tries, and one once
// such a name is claimed on a folder without links (see copieDeLaLigne).
// The list stays locked until its end is done with the copy. A start takes
// each list that nobody holds (renames it to a name of its own, so that no
// other start names the same copies), and the folder's list ".a-signaler"
// that earlier versions wrote into, reads it once, names the copies that
// hold a document in its log (an empty claim an end killed before its move
// left is cleared) and, at a station where somebody answers (a display,
// not a print server, DefPoste 20), in a box giving the folder. A start
// never waits for a list: one held (its end not finished, or stopped), and
// a copy its end still holds, are left to the next start.

#include <QDateTime>
#include <QString>
#include <QStringList>

class frmDoc;

// The folder of the recovery copies ("" when the program has no data folder).
QString fa_App_Dossier_recuperation();
// Writes the window's document as a recovery copy named with `p_Moment`.
// Returns the end of its log line: " gardées dans <copie>", or
// " perdues : <raison>" when no copy could be written.
QString fa_App_Garder_copie_recuperation(frmDoc& p_Doc, const QDateTime& p_Moment);
// Takes the list of the recovery copies written at an end and not yet made
// known (names of files that are still there): each copy is taken by one
// start only, and kept for this start's box.
QStringList fa_App_Prendre_recuperation_a_signaler();
// The start's notice of the copies it took (taking the list first if it has
// not): a box with the folder's path where somebody answers boxes and the
// station is no print server; then they are forgotten (the start log named
// them already).
void fa_App_Signaler_recuperation();
