#include "services/ModJournal.h"

#include "platform/AppError.h"
#include "platform/FileNames.h"
#include "platform/MsgBox.h"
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

namespace {

std::unique_ptr<QFile> s_fichier;   // the open log file
TraceSink s_trace = nullptr;      // the trace window's line routine, once registered

const QString kFinLigne = QStringLiteral("\r\n");
// Lines logged before a log file opens are kept up to this many characters;
// the lines beyond are counted, not kept.
constexpr qsizetype kBufferMax = 1 << 18;
qint64 s_lignes_perdues = 0;

// Writes one line into the open log file; a refused write is ignored so that
// logging never stops the caller's work.
void fm_Ecrire_ligne(const QString& line)
{
    if (!s_fichier)
        return;
    s_fichier->write((line + kFinLigne).toUtf8());
    s_fichier->flush();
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

} // namespace

namespace {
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

void fa_App_Tracer(const QString& text)
{
    try {
        const QString line = fa_App_Ligne_journal(text);
        if (g_Journal) {
            if (s_fichier)
                fm_Ecrire_ligne(line);
            else if (g_Journal_buffer.size() + line.size() + kFinLigne.size() <= kBufferMax)
                g_Journal_buffer += line + kFinLigne;
            else
                ++s_lignes_perdues;
        }
        if (g_Trace_console && s_trace)
            s_trace(line);
    } catch (...) {
        // Logging never fails towards its caller.
    }
}

void fa_App_Tracer_toujours(const QString& text)
{
    const int16_t journal = g_Journal;
    g_Journal = -1;
    fa_App_Tracer(text);
    g_Journal = journal;
}

// Writes the lines kept in memory while no log file was open, framed, into
// the open file, and forgets them.
static void fm_Vider_buffer()
{
    if (!g_Journal_buffer.isEmpty()) {
        fm_Ecrire_ligne(QStringLiteral("[...Vidage du buffer...]"));
        fm_Ecrire_ligne(g_Journal_buffer);
        if (s_lignes_perdues > 0)
            fm_Ecrire_ligne(QStringLiteral("[...") + QString::number(s_lignes_perdues)
                            + QStringLiteral(" lignes suivantes non conservées...]"));
        fm_Ecrire_ligne(QStringLiteral("[...Fin du buffer...]"));
        g_Journal_buffer.clear();
    }
    s_lignes_perdues = 0;
}

void fa_App_Ouvrir_journal(const QString& name)
{
    if (!g_Journal)
        return;
    if (!fm_Nom_acceptable(name))
        fm_Refuser_nom(QStringLiteral("Journal"), name);
    if (s_fichier)
        fa_App_Fermer_journal();

    const QString folder = fm_Dossier();
    if (folder.isEmpty())
        throw AppError(76, QStringLiteral("Chemin d'accès introuvable : ") + g_Racine_Journaux);
    const QString path = folder + QLatin1Char('/') + fm_Nom_fichier(name) + QStringLiteral(".log");
    if (QFileInfo(path).absolutePath() != QFileInfo(folder).absoluteFilePath())
        fm_Refuser_nom(QStringLiteral("Journal"), name);
    if (!QFileInfo(folder).isDir())
        throw AppError(76, QStringLiteral("Chemin d'accès introuvable : ") + folder);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw AppError(75, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(75, QStringLiteral("Erreur d'accès au chemin/fichier : ") + path);
    s_fichier = std::move(f);
    g_Journal_chemin = path;
    g_Journal_fichier = 1;

    fm_Ecrire_ligne(QStringLiteral("KORVAN SOFTWARE, le ") + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)
                    + QStringLiteral(", ") + g_Version_Windows);
    fm_Ecrire_ligne(QStringLiteral("Journal Brivalin ") + fa_App_Version());
    fm_Ecrire_ligne(QString(60, QLatin1Char('-')));
    fm_Ecrire_ligne(QString());
    fa_App_Tracer(QStringLiteral("***** Début du journal *****"));
    fm_Ecrire_ligne(QString());
    fm_Vider_buffer();
}

void fa_App_Vider_journal(const QString& name)
{
    fa_App_Fermer_journal();
    if (!g_Journal || g_Journal_buffer.isEmpty() || !fm_Nom_acceptable(name))
        return;
    try {
        const QString folder = fm_Dossier();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return;
        auto f = std::make_unique<QFile>(folder + QLatin1Char('/') + fm_Nom_fichier(name) + QStringLiteral(".log"));
        if (!f->open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        s_fichier = std::move(f);
        fm_Ecrire_ligne(QString());
        fm_Vider_buffer();
        s_fichier->close();
        s_fichier.reset();
    } catch (...) {
        s_fichier.reset();
    }
}

void fa_App_Fermer_journal()
{
    if (!s_fichier)
        return;
    fm_Ecrire_ligne(QString());
    fa_App_Tracer(QStringLiteral("***** Fin du journal *****"));
    s_fichier->close();
    s_fichier.reset();
    g_Journal_fichier = 0;
}

void fa_App_Archiver_journal(const QString& spoolName)
{
    if (!s_fichier)
        return;
    fa_App_Fermer_journal();
    const QString nom = fm_Nom_archive(spoolName);
    if (nom.isEmpty())
        fm_Refuser_nom(QStringLiteral("Archivage du journal"), spoolName);

    const QString folder = fm_Dossier();
    QString target = folder + QLatin1Char('/') + nom + QLatin1Char('.')
                     + QString::number(g_PortAttribue) + QLatin1Char('.')
                     + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))
                     + QStringLiteral(".log");
    if (QFileInfo::exists(g_Journal_chemin)) {
        if (QFileInfo::exists(target)) {
            target += QStringLiteral("(1)");
            if (QFileInfo::exists(target) && !QFile::remove(target))
                throw AppError(75, QStringLiteral("Erreur d'accès au chemin/fichier : ") + target);
        }
        if (!QFile::rename(g_Journal_chemin, target))
            throw AppError(75, QStringLiteral("Erreur d'accès au chemin/fichier : ") + target);
    }
    g_Journal_chemin.clear();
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
