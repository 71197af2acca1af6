#pragma once
// The program's log. Lines go to the open log file (file log on), to the
// memory buffer g_Journal_buffer while no file is open (file log on), and to
// the registered trace window (console trace on).

#include <QString>

// The trace window registers the routine that shows a line there; without
// one, console trace lines go nowhere.
using TraceSink = void (*)(const QString& line);
void fa_App_Enregistrer_trace(TraceSink sink);

// Writes one log line "[" + time + "] " + text. Never fails towards its caller.
void fa_App_Tracer(const QString& text);

// A line that must reach the log whatever the file-log switch says (the
// start's own notes, written before the start log opens): into the open log
// file, else kept in memory for the next log file that opens.
void fa_App_Tracer_toujours(const QString& text);

// Opens the log file "<log folder>/<name with each \ and / as _>.log" when the
// file log is on (closing an open one first, replacing an older file), writes
// the header and the lines kept in memory. A name that fc_Nom_hote_admis
// refuses (absolute, a ".." part, a NUL) is refused here too (logged,
// AppError 52); a file that cannot be created raises AppError 75.
void fa_App_Ouvrir_journal(const QString& name);
// The program's end: closes the open log file, then writes the lines kept in
// memory (logged while no log file was open) at the end of the log file of
// that name (the program's own), so that nothing logged is lost. Nothing
// when the file log is off or nothing waits.
void fa_App_Vider_journal(const QString& name);
// Closes the open log file with its end line; nothing when none is open.
void fa_App_Fermer_journal();
// Closes the open log file and renames it
// "<spool name with each \ as _>.<port>.<yyyy-mm-dd hh-mm-ss>.log", with "(1)"
// after ".log" when that name exists. Nothing when no log file is open.
// The spool name, each \ as _, must be a plain file name
// (filenames::isPlainName), else it is refused (AppError 52); a failed move
// raises AppError 75.
void fa_App_Archiver_journal(const QString& spoolName);

// The log line of a text, as fa_App_Tracer writes it.
QString fa_App_Ligne_journal(const QString& text);
// Makes sure the log folder exists; a folder that cannot be created is
// reported once (per folder) and false returned; the caller goes on. With
// `avertissement`, the report's text is put there instead of being shown
// ("" when this folder was reported already), for the caller to show later.
bool fa_App_Preparer_dossier_journaux(QString* avertissement = nullptr);
