#include "services/ModJournal.h"

#include "platform/AppError.h"
#include "platform/FileNames.h"
#include "platform/MsgBox.h"
#include "platform/SafeSave.h"
#include "services/ModApplication.h"
#include "services/ModComOutils1.h"
#include "services/global.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTime>
#include <memory>
#include <utility>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

TraceSink s_trace = nullptr;            // the trace window's line routine, once registered
RoutageJournal s_routage = nullptr;     // the host link's: the log of the job whose code runs
JournalFichier* s_premier = nullptr;    // every log file object of the program
quint64 s_ouvertures = 0;               // openings so far

const QString kFinLigne = QStringLiteral("\r\n");
// Lines logged before a log file opens are kept up to this many characters;
// the lines beyond are counted, not kept.
constexpr qsizetype kBufferMax = 1 << 18;
qint64 s_lignes_perdues = 0;
// From the first line of the program's end by a signal on, every line is
// kept for the program's own log as well.
bool s_arret = false;
// Lines of no job go to the program's own log (fa_App_Suivre_journal_programme).
bool s_suivreProgramme = false;
// Archives of one spool name, port and second: at most this many numbered
// names are tried (a thousand editions of one spool name in one second is
// more than any station prints); beyond, the archive takes a name made
// for it (fm_Nom_cree).
constexpr int kArchivesMax = 1000;

} // namespace

// What the log routines reach inside a log file object.
struct JournalAcces {
    static std::unique_ptr<QFile>& fichier(JournalFichier& j) { return j.m_fichier; }
    static QString& chemin(JournalFichier& j) { return j.m_chemin; }
    static QString& attente(JournalFichier& j) { return j.m_attente; }
    static bool garde(const JournalFichier& j) { return j.m_garde; }
    static quint64& ouverture(JournalFichier& j) { return j.m_ouverture; }
    static JournalFichier* suivant(const JournalFichier& j) { return j.m_suivant; }
};

namespace {

// The program's own log file: the start's, and the one the routines without
// a log file act on. It lasts as long as the process: lines logged while
// statics go still find it.
JournalFichier& fm_Programme()
{
    static JournalFichier* const programme = new JournalFichier;
    return *programme;
}

void fm_Etat_programme(JournalFichier& j)
{
    if (&j != &fm_Programme())
        return;
    g_Journal_fichier = j.ouvert() ? 1 : 0;
    g_Journal_chemin = j.chemin();
}

// Writes one line into a log file; a refused write is ignored so that
// logging never stops the caller's work.
void fm_Ecrire_ligne(JournalFichier& j, const QString& line)
{
    std::unique_ptr<QFile>& f = JournalAcces::fichier(j);
    if (!f)
        return;
    f->write((line + kFinLigne).toUtf8());
    f->flush();
}

// The open log file opened last; none when none is open.
JournalFichier* fm_Dernier_ouvert()
{
    JournalFichier* dernier = nullptr;
    for (JournalFichier* j = s_premier; j; j = JournalAcces::suivant(*j))
        if (j->ouvert() && (!dernier || JournalAcces::ouverture(*j) > JournalAcces::ouverture(*dernier)))
            dernier = j;
    return dernier;
}

void fm_Vider_buffer(JournalFichier& j);

// The program's own log, open, for a line of no job: reopened at its end
// when the start has closed it. None when it has no file or cannot be
// reopened.
JournalFichier* fm_Programme_pour_ligne()
{
    JournalFichier& p = fm_Programme();
    if (p.ouvert())
        return &p;
    if (p.chemin().isEmpty())
        return nullptr;
    auto f = std::make_unique<QFile>(p.chemin());
    if (!f->open(QIODevice::WriteOnly | QIODevice::Append))
        return nullptr;
    JournalAcces::fichier(p) = std::move(f);
    JournalAcces::ouverture(p) = ++s_ouvertures;
    fm_Etat_programme(p);
    fm_Ecrire_ligne(p, QString());
    fm_Vider_buffer(p);
    return &p;
}

// Where a line of no job goes: the program's own log once the start has
// ended, else the log file opened last of those open; none: the memory
// buffer.
JournalFichier* fm_Destination_sans_travail()
{
    if (s_suivreProgramme)
        if (JournalFichier* p = fm_Programme_pour_ligne())
            return p;
    return fm_Dernier_ouvert();
}

// Where a line logged now goes: the log of the job whose code runs, else
// where a line of no job goes. A job's log that is not open yet keeps the
// line for its opening (`*gardee` then true, none returned).
JournalFichier* fm_Destination(const QString& line, bool* gardee)
{
    *gardee = false;
    JournalFichier* j = s_routage ? s_routage() : nullptr;
    if (j && j->ouvert())
        return j;
    if (j && JournalAcces::garde(*j)) {
        QString& attente = JournalAcces::attente(*j);
        if (attente.size() + line.size() + kFinLigne.size() <= kBufferMax) {
            attente += line + kFinLigne;
            *gardee = true;
            return nullptr;
        }
    }
    return fm_Destination_sans_travail();
}

void fm_Garder_en_memoire(const QString& line)
{
    if (g_Journal_buffer.size() + line.size() + kFinLigne.size() <= kBufferMax)
        g_Journal_buffer += line + kFinLigne;
    else
        ++s_lignes_perdues;
}

void fm_Tracer_console(const QString& line)
{
    if (g_Trace_console && s_trace)
        s_trace(line);
}

// A log line of a log file's own (its start and end lines): into that file,
// and to the trace window.
void fm_Tracer_dans(JournalFichier& j, const QString& text)
{
    const QString line = fa_App_Ligne_journal(text);
    fm_Ecrire_ligne(j, line);
    fm_Tracer_console(line);
}

// A log file is named after a host's catalogue or model name, under the
// rule of every name a host sends (fc_Nom_hote_admis); its sub-folder parts
// are joined by "_" in the log folder.
bool fm_Nom_acceptable(const QString& name)
{
    return fc_Nom_hote_admis(name);
}

QString fm_Nom_fichier(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('_'));
    n.replace(QLatin1Char('/'), QLatin1Char('_'));
    return n;
}

// An archived log is named after the spool name, each "\" as "_": it must
// then be a plain file name, as the print file's name is.
QString fm_Nom_archive(const QString& spoolName)
{
    QString n = spoolName;
    n.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return filenames::isPlainName(n) ? n : QString();
}

[[noreturn]] void fm_Refuser_nom(const QString& what, const QString& name)
{
    fa_App_Tracer(what + QStringLiteral(" refusé (nom de fichier incorrect) : ") + name);
    throw apperr::error(52);
}

QString fm_Dossier()
{
    return QDir::cleanPath(g_Racine_Journaux);
}

QString fm_Chemin_absolu(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// True when another open log file than `j` is at that path.
bool fm_Chemin_ouvert(const JournalFichier& j, const QString& path)
{
    const QString absolu = fm_Chemin_absolu(path);
    for (JournalFichier* o = s_premier; o; o = JournalAcces::suivant(*o))
        if (o != &j && o->ouvert() && fm_Chemin_absolu(o->chemin()) == absolu)
            return true;
    return false;
}

// The locale's time format with seconds and without the time zone.
QString fm_Format_heure()
{
    QString f = QLocale().timeFormat(QLocale::LongFormat);
    f.remove(QLatin1Char('t'));
    f = f.trimmed();
    if (!f.contains(QLatin1Char('s')) || !f.contains(QLatin1Char('m')))
        f = QStringLiteral("HH:mm:ss");
    return f;
}

// Moves a closed log file to a new name in the same folder, only when no
// file has that name: true once moved (see safesave::nameWithoutReplacing).
bool fm_Deplacer_sans_remplacer(const QString& from, const QString& to)
{
    const int err = safesave::nameWithoutReplacing(from, to);
    errno = err;
    return err == 0;
}

// Moves a closed log file onto a name of the folder that no file had: one
// made from `base` followed by "(" six characters ")", created empty and
// exclusively (no other program, on this machine or another sharing the
// folder, can have it), then taken by the move. True once moved; false, with
// errno, when no name could be created or the move failed (the name made is
// then taken away again: it was never a log).
bool fm_Deplacer_sur_nom_cree(const QString& from, const QString& base, QString& to)
{
    QByteArray modele = QFile::encodeName(base) + "(XXXXXX)";
    const int fd = ::mkstemps(modele.data(), 1);
    if (fd < 0)
        return false;
    ::close(fd);
    if (::rename(QFile::encodeName(from).constData(), modele.constData()) != 0) {
        const int erreur = errno;
        ::unlink(modele.constData());
        errno = erreur;
        return false;
    }
    to = QFile::decodeName(modele);
    return true;
}

// Moves a closed log file to its archive name `target`. An archive already
// there (an edition of the same spool name in the same second) is never
// replaced: this one takes the next free number after ".log", and once those
// are all taken, a name made for it. The move itself never replaces a file,
// so two archivings at once cannot take one name. A failed move raises
// AppError 75.
void fm_Archiver_fichier(const QString& ferme, QString target)
{
    const QString base = target;
    for (int n = 1; !fm_Deplacer_sans_remplacer(ferme, target); ++n) {
        if (!QFileInfo::exists(target))
            throw AppError(75, QStringLiteral("Erreur d'accès au chemin/fichier : ") + target);
        if (n > kArchivesMax) {
            if (!fm_Deplacer_sur_nom_cree(ferme, base, target))
                throw AppError(75, QStringLiteral("Erreur d'accès au chemin/fichier : ") + base
                                       + QStringLiteral("(XXXXXX)"));
            break;
        }
        target = base + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
    }
}

// Writes the lines kept in memory while no log file was open, framed, into
// a log file, and forgets them.
void fm_Vider_buffer(JournalFichier& j)
{
    if (!g_Journal_buffer.isEmpty()) {
        fm_Ecrire_ligne(j, QStringLiteral("[...Vidage du buffer...]"));
        fm_Ecrire_ligne(j, g_Journal_buffer);
        if (s_lignes_perdues > 0)
            fm_Ecrire_ligne(j, QStringLiteral("[...") + QString::number(s_lignes_perdues)
                                   + QStringLiteral(" lignes suivantes non conservées...]"));
        fm_Ecrire_ligne(j, QStringLiteral("[...Fin du buffer...]"));
        g_Journal_buffer.clear();
    }
    s_lignes_perdues = 0;
}

} // namespace

JournalFichier::JournalFichier(bool garderAvantOuverture) : m_garde(garderAvantOuverture)
{
    m_suivant = s_premier;
    if (s_premier)
        s_premier->m_precedent = this;
    s_premier = this;
}

JournalFichier::~JournalFichier()
{
    try {
        fa_App_Fermer_journal(*this);
        fa_App_Liberer_lignes_en_attente(*this);
    } catch (...) {
        // A log file that goes never fails towards its owner.
    }
    if (m_precedent)
        m_precedent->m_suivant = m_suivant;
    else if (s_premier == this)
        s_premier = m_suivant;
    if (m_suivant)
        m_suivant->m_precedent = m_precedent;
}

bool JournalFichier::ouvert() const
{
    return m_fichier != nullptr;
}

QString fa_App_Ligne_journal(const QString& text)
{
    static const QString format = fm_Format_heure();
    return QStringLiteral("[") + QLocale().toString(QTime::currentTime(), format) + QStringLiteral("] ") + text;
}

void fa_App_Enregistrer_trace(TraceSink sink)
{
    s_trace = sink;
}

void fa_App_Enregistrer_routage(RoutageJournal routage)
{
    s_routage = routage;
}

void fa_App_Suivre_journal_programme(bool suivre)
{
    s_suivreProgramme = suivre;
}

void fa_App_Tracer(const QString& text)
{
    try {
        const QString line = fa_App_Ligne_journal(text);
        if (g_Journal) {
            bool gardee = false;
            JournalFichier* j = fm_Destination(line, &gardee);
            if (j)
                fm_Ecrire_ligne(*j, line);
            // The program's end by a signal is told in its own log too.
            if ((!j && !gardee) || (s_arret && j != &fm_Programme()))
                fm_Garder_en_memoire(line);
        }
        fm_Tracer_console(line);
    } catch (...) {
        // Logging never fails towards its caller.
    }
}

void fa_App_Tracer_arret(const QString& text)
{
    s_arret = true;
    fa_App_Tracer(text);
}

void fa_App_Tracer_toujours(const QString& text)
{
    const int16_t journal = g_Journal;
    g_Journal = -1;
    fa_App_Tracer(text);
    g_Journal = journal;
}

void fa_App_Ouvrir_journal(JournalFichier& journal, const QString& name)
{
    if (!g_Journal)
        return;
    if (!fm_Nom_acceptable(name))
        fm_Refuser_nom(QStringLiteral("Journal"), name);
    fa_App_Fermer_journal(journal);

    const QString folder = fm_Dossier();
    if (folder.isEmpty())
        throw AppError(76, QStringLiteral("Chemin d'accès introuvable : ") + g_Racine_Journaux);
    const QString base = folder + QLatin1Char('/') + fm_Nom_fichier(name);
    QString path = base + QStringLiteral(".log");
    if (QFileInfo(path).absolutePath() != QFileInfo(folder).absoluteFilePath())
        fm_Refuser_nom(QStringLiteral("Journal"), name);
    if (!QFileInfo(folder).isDir())
        throw AppError(76, QStringLiteral("Chemin d'accès introuvable : ") + folder);
    // Another job's log of that name is open: this one takes the next free number.
    for (int n = 2; fm_Chemin_ouvert(journal, path); ++n)
        path = base + QLatin1Char('(') + QString::number(n) + QStringLiteral(").log");
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw AppError(75, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(75, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
    JournalAcces::fichier(journal) = std::move(f);
    JournalAcces::chemin(journal) = path;
    JournalAcces::ouverture(journal) = ++s_ouvertures;
    fm_Etat_programme(journal);

    fm_Ecrire_ligne(journal, QStringLiteral("KORVAN SOFTWARE, le ")
                                 + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + QStringLiteral(", ")
                                 + g_Version_Windows);
    fm_Ecrire_ligne(journal, QStringLiteral("Journal Brivalin ") + fa_App_Version());
    fm_Ecrire_ligne(journal, QString(60, QLatin1Char('-')));
    fm_Ecrire_ligne(journal, QString());
    fm_Tracer_dans(journal, QStringLiteral("***** Début du journal *****"));
    fm_Ecrire_ligne(journal, QString());
    fm_Vider_buffer(journal);
    // The lines its job logged before it opened, as the buffer's are.
    const QString attente = std::exchange(JournalAcces::attente(journal), {});
    if (!attente.isEmpty()) {
        fm_Ecrire_ligne(journal, QStringLiteral("[...Vidage du buffer...]"));
        fm_Ecrire_ligne(journal, attente);
        fm_Ecrire_ligne(journal, QStringLiteral("[...Fin du buffer...]"));
    }
}

void fa_App_Liberer_lignes_en_attente(JournalFichier& journal)
{
    try {
        const QString attente = std::exchange(JournalAcces::attente(journal), {});
        if (attente.isEmpty() || !g_Journal)
            return;
        JournalFichier* j = fm_Destination_sans_travail();
        if (j && j != &journal) {
            fm_Ecrire_ligne(*j, attente.chopped(kFinLigne.size()));
            if (!s_arret || j == &fm_Programme())
                return;
        }
        if (g_Journal_buffer.size() + attente.size() <= kBufferMax)
            g_Journal_buffer += attente;
        else
            ++s_lignes_perdues;
    } catch (...) {
    }
}

void fa_App_Ouvrir_journal_en_gardant(JournalFichier& journal, const QString& name)
{
    if (!g_Journal)
        return;
    if (!fm_Nom_acceptable(name))
        fm_Refuser_nom(QStringLiteral("Journal"), name);
    fa_App_Fermer_journal(journal);
    const QString folder = fm_Dossier();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        // The name the opening will take (the next number free among the
        // open logs), and the log a previous job left there: it is archived.
        const QString base = folder + QLatin1Char('/') + fm_Nom_fichier(name);
        QString path = base + QStringLiteral(".log");
        for (int n = 2; fm_Chemin_ouvert(journal, path); ++n)
            path = base + QLatin1Char('(') + QString::number(n) + QStringLiteral(").log");
        const QFileInfo ancien(path);
        if (ancien.exists() && ancien.isFile()) {
            const QString target = base + QLatin1Char('.') + QString::number(g_PortAttribue) + QLatin1Char('.')
                                   + ancien.lastModified().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))
                                   + QStringLiteral(".log");
            fm_Archiver_fichier(path, target);
        }
    }
    fa_App_Ouvrir_journal(journal, name);
}

void fa_App_Fermer_journal(JournalFichier& journal)
{
    if (!journal.ouvert())
        return;
    fm_Ecrire_ligne(journal, QString());
    fm_Tracer_dans(journal, QStringLiteral("***** Fin du journal *****"));
    JournalAcces::fichier(journal)->close();
    JournalAcces::fichier(journal).reset();
    fm_Etat_programme(journal);
}

void fa_App_Archiver_journal(JournalFichier& journal, const QString& spoolName)
{
    if (!journal.ouvert())
        return;
    fa_App_Fermer_journal(journal);
    const QString nom = fm_Nom_archive(spoolName);
    if (nom.isEmpty())
        fm_Refuser_nom(QStringLiteral("Archivage du journal"), spoolName);

    const QString folder = fm_Dossier();
    QString target = folder + QLatin1Char('/') + nom + QLatin1Char('.')
                     + QString::number(g_PortAttribue) + QLatin1Char('.')
                     + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))
                     + QStringLiteral(".log");
    const QString ferme = journal.chemin();
    if (QFileInfo::exists(ferme))
        fm_Archiver_fichier(ferme, target);
    JournalAcces::chemin(journal).clear();
    fm_Etat_programme(journal);
}

void fa_App_Ouvrir_journal(const QString& name)
{
    fa_App_Ouvrir_journal(fm_Programme(), name);
}

void fa_App_Fermer_journal()
{
    fa_App_Fermer_journal(fm_Programme());
}

void fa_App_Archiver_journal(const QString& spoolName)
{
    fa_App_Archiver_journal(fm_Programme(), spoolName);
}

void fa_App_Vider_journal(const QString& name)
{
    s_arret = false;
    s_suivreProgramme = false;
    for (JournalFichier* j = s_premier; j; j = JournalAcces::suivant(*j))
        fa_App_Fermer_journal(*j);
    // What jobs that never opened their log kept for it goes to the end of
    // the program's own.
    for (JournalFichier* j = s_premier; j; j = JournalAcces::suivant(*j))
        if (j->aDesLignesEnAttente())
            fa_App_Liberer_lignes_en_attente(*j);
    if (!g_Journal || g_Journal_buffer.isEmpty() || !fm_Nom_acceptable(name))
        return;
    try {
        const QString folder = fm_Dossier();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return;
        JournalFichier fin;
        auto f = std::make_unique<QFile>(folder + QLatin1Char('/') + fm_Nom_fichier(name) + QStringLiteral(".log"));
        if (!f->open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        JournalAcces::fichier(fin) = std::move(f);
        fm_Ecrire_ligne(fin, QString());
        fm_Vider_buffer(fin);
        // It ends as every log file does, with its end line.
        fa_App_Fermer_journal(fin);
    } catch (...) {
    }
}

bool fa_App_Preparer_dossier_journaux(QString* avertissement)
{
    static QSet<QString> signales;
    if (avertissement)
        avertissement->clear();
    const QString folder = fm_Dossier();
    if (!folder.isEmpty() && QDir().mkpath(folder))
        return true;
    if (!signales.contains(folder)) {
        signales.insert(folder);
        const QString texte = QStringLiteral("Impossible de créer le dossier des journaux ") + g_Racine_Journaux
                              + QStringLiteral(".") + QStringLiteral("\r\n")
                              + QStringLiteral("Les journaux resteront en mémoire.");
        if (avertissement)
            *avertissement = texte;
        else
            msgbox::show(texte, msgbox::Exclamation);
    }
    return false;
}
