#pragma once
// The program's log. A line goes to a log file (file log on), to the memory
// buffer g_Journal_buffer while it has no log file to go to (file log on),
// and to the registered trace window (console trace on).
//
// There is one log file per host job (an edition, a catalogue), kept by the
// host link in that host's record, and the program's own (Brivalin.log, the
// start's). Each is opened, closed and archived on its own: a job's log is
// never closed, renamed or emptied by another's. A line logged while a host's
// job runs goes to that job's log (fa_App_Enregistrer_routage); any other
// line, or one whose job has no open log, goes to the program's own log once
// the start has ended (fa_App_Suivre_journal_programme), else to the log file
// opened last of those still open, and when none is open into the buffer,
// which the next log file that opens receives, and the program's end at the
// latest.

#include <QString>
#include <QtGlobal>
#include <memory>

class QFile;

// One log file: closed, or open from its opening to its closing or its
// archiving. Its path stays known after closing, until it is archived. An
// open one is closed, with its end line, when it goes.
class JournalFichier
{
public:
    // `garderAvantOuverture`: the lines routed to it while it is closed are
    // kept for its next opening (fa_App_Enregistrer_routage); otherwise
    // they go where lines of no job go.
    explicit JournalFichier(bool garderAvantOuverture = false);
    ~JournalFichier();
    JournalFichier(const JournalFichier&) = delete;
    JournalFichier& operator=(const JournalFichier&) = delete;

    bool ouvert() const;
    const QString& chemin() const { return m_chemin; }

    // Lines kept for it until it opens (fa_App_Enregistrer_routage).
    bool aDesLignesEnAttente() const { return !m_attente.isEmpty(); }

private:
    friend struct JournalAcces;
    std::unique_ptr<QFile> m_fichier;
    QString m_attente;          // log lines routed to it while closed, each ended by CR LF
    bool m_garde = false;       // it keeps them (garderAvantOuverture)
    QString m_chemin;
    quint64 m_ouverture = 0;    // rank of its opening among all openings
    JournalFichier* m_suivant = nullptr;   // every log file of the program, in a list
    JournalFichier* m_precedent = nullptr;
};

// The trace window registers the routine that shows a line there; without
// one, console trace lines go nowhere.
using TraceSink = void (*)(const QString& line);
void fa_App_Enregistrer_trace(TraceSink sink);

// The host link registers the routine that names the log of the job whose
// code runs, or none: the program's own lines. A log it names that is not
// open and was made to keep them (garderAvantOuverture) keeps the line until
// it opens (a host's lines before the STARTPRINT
// that opens its edition's log), and writes it there after its header and
// the lines kept in memory, framed as they are; lines it keeps that way
// beyond kBufferMax go where lines of no job go.
using RoutageJournal = JournalFichier* (*)();
void fa_App_Enregistrer_routage(RoutageJournal routage);

// From the end of the start on (`suivre` true), a line of no job, or of a job
// whose log is not open, goes to the program's own log, reopened to add it
// at its end, rather than to another job's log (a catalogue's, which its
// next build replaces, or the next edition's): no such line is lost or put
// in a job it does not belong to. Its end line is written again at the
// program's end. Without it, or when that log cannot be reopened, such a
// line goes to the log file opened last, else into memory.
void fa_App_Suivre_journal_programme(bool suivre);

// Writes one log line "[" + time + "] " + text. Never fails towards its caller.
void fa_App_Tracer(const QString& text);

// The first line of the program's end by a signal: logged as any line, and
// from it on every line logged is also kept for the end of the program's own
// log (fa_App_Vider_journal), whichever log file it went to, so that the end
// is told there and not only in the log of a job that was open.
void fa_App_Tracer_arret(const QString& text);

// A line that must reach the log whatever the file-log switch says (the
// start's own notes, written before the start log opens): where a line goes,
// else kept in memory for the next log file that opens.
void fa_App_Tracer_toujours(const QString& text);

// Opens the log file "<log folder>/<name with each \ and / as _>.log" when the
// file log is on (closing it first when open, replacing an older file),
// writes the header and the lines kept in memory. A name that
// fc_Nom_hote_admis refuses (absolute, a ".." part, a NUL) is refused here
// too (logged, AppError 52); a file that cannot be created raises AppError
// 75. When another log file of that path is open (two hosts' editions of one
// model), this one is "<name>(2).log", or the next number free among the open
// ones: a log file never replaces one that is open.
void fa_App_Ouvrir_journal(JournalFichier& journal, const QString& name);
// Closes the log file with its end line; nothing when it is not open.
void fa_App_Fermer_journal(JournalFichier& journal);
// The lines kept for a log that will not open now (its host has left) go
// where lines of no job go (the program's own log), lost to no one; a log
// file object that goes does the same.
void fa_App_Liberer_lignes_en_attente(JournalFichier& journal);
// As fa_App_Ouvrir_journal, but an earlier log file of that name (the
// catalogue's previous build, whose lines may say why its save failed) is
// archived first, as fa_App_Archiver_journal names an edition's log under
// its own name and the time it was last written, rather than replaced.
void fa_App_Ouvrir_journal_en_gardant(JournalFichier& journal, const QString& name);
// Closes the log file and renames it
// "<spool name with each \ as _>.<port>.<yyyy-mm-dd hh-mm-ss>.log"; when that
// name is taken, the first free of "(1)", "(2)", ... "(1000)" after ".log",
// and when all of those are taken, a name made for it ("(" six letters or
// digits ")" after ".log", created exclusively): no archive is ever replaced
// or deleted, and no archiving fails for want of a name. Nothing when it is
// not open. The spool name, each \ as _, must be a plain file name
// (filenames::isPlainName), else it is refused (AppError 52); a failed move
// raises AppError 75.
void fa_App_Archiver_journal(JournalFichier& journal, const QString& spoolName);

// The same routines on the program's own log file, which g_Journal_fichier
// and g_Journal_chemin describe.
void fa_App_Ouvrir_journal(const QString& name);
void fa_App_Fermer_journal();
void fa_App_Archiver_journal(const QString& spoolName);

// The program's end: closes every open log file, then writes the lines kept
// in memory (logged while no log file was open, and those of an end by a
// signal) at the end of the log file of that name (the program's own),
// followed by its end line, so that nothing logged is lost and every log
// file ends with its end line. Nothing more when the file log is off or
// nothing waits.
void fa_App_Vider_journal(const QString& name);

// The log line of a text, as fa_App_Tracer writes it.
QString fa_App_Ligne_journal(const QString& text);
// Makes sure the log folder exists; a folder that cannot be created is
// reported once (per folder) and false returned; the caller goes on. With
// `avertissement`, the report's text is put there instead of being shown
// ("" when this folder was reported already), for the caller to show later.
bool fa_App_Preparer_dossier_journaux(QString* avertissement = nullptr);
