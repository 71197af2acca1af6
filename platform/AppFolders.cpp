/*
 * Finds the folders the program uses: its installation folder, a per-user data folder with a temp
 * folder under it, and the documents folder. dataFolder and tempFolder give an empty string when
 * the folder can't be made. whyNoDataFolder then explains why in French, through createFolder,
 * which makes a folder chain with POSIX calls so that each failure's errno can be reported.
 */
#include "platform/AppFolders.h"
#include "platform/ProgramLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace appfolders {

QString programFolder()
{
    const QString dossier = QCoreApplication::applicationDirPath();
    const QString propre = QStringLiteral("/") + QLatin1String(programlocation::kFolder) + QStringLiteral("/")
                           + QLatin1String(programlocation::kName);
    // For an executable at <dir>/kFolder/kName, the installation folder is <dir>, the parent of
    // the executable's own folder. Any other location gives the executable's folder itself.
    if (QCoreApplication::applicationFilePath().endsWith(propre))
        return QFileInfo(dossier).path();
    return dossier;
}

QString dataFolder()
{
    const QString d = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (d.isEmpty() || !QDir().mkpath(d))
        return QString();
    return d;
}

QString whyNoDataFolder()
{
    const QString d = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (d.isEmpty())
        return QStringLiteral("le système ne donne pas de dossier de données à cet utilisateur (HOME et "
                              "XDG_DATA_HOME absents)");
    // An empty reason means the folder already exists or was just made.
    const QString why = createFolder(d);
    return why.isEmpty() ? QString() : QStringLiteral("impossible de créer ") + d + QStringLiteral(" : ") + why;
}

namespace {

// Why the system refused a folder at `path` (errno `err`).
QString refusal(const QString& path, int err)
{
    switch (err) {
    case EACCES:
    case EPERM: return QFileInfo(path).absolutePath() + QStringLiteral(" : permission refusée");
    case EROFS: return QFileInfo(path).absolutePath() + QStringLiteral(" : disque en lecture seule");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("disque plein");
    case ENAMETOOLONG: return QStringLiteral("nom trop long");
    case ELOOP: return QStringLiteral("boucle de liens symboliques");
    case EEXIST:
    case ENOTDIR: return path + QStringLiteral(" n'est pas un dossier");
    default: return path + QStringLiteral(" : ") + QString::fromLocal8Bit(std::strerror(err));
    }
}

} // namespace

QString createFolder(const QString& path)
{
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The folders to make, from the highest missing one down to `target`.
    QStringList missing;
    QString p = target;
    struct stat st {};
    // Walks up from target until a path exists. A missing parent (ENOENT) or a file standing in
    // the path (ENOTDIR) marks the path as still to make, and any other errno stops with its
    // reason. For /a/b/c with only /a present, missing becomes /a/b then /a/b/c.
    while (::stat(QFile::encodeName(p).constData(), &st) != 0) {
        // (A file above gives ENOTDIR: it is met going up.)
        if (errno != ENOENT && errno != ENOTDIR)
            return refusal(p, errno);
        missing.prepend(p);
        const QString up = QFileInfo(p).absolutePath();
        // At the root, absolutePath returns the path itself, so the walk stops with nothing above
        // existing.
        if (up == p)
            return refusal(p, ENOENT);
        p = up;
    }
    if (!S_ISDIR(st.st_mode))
        return p + QStringLiteral(" n'est pas un dossier");
    // Folders are made top down with mode 0777, less the process umask. EEXIST is accepted for a
    // folder that appeared after the walk.
    for (const QString& m : missing)
        if (::mkdir(QFile::encodeName(m).constData(), 0777) != 0 && errno != EEXIST)
            return refusal(m, errno);
    // This final check is needed because EEXIST also holds for a file of that name.
    if (::stat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return target + QStringLiteral(" n'est pas un dossier");
    return QString();
}

QString tempFolder()
{
    const QString data = dataFolder();
    if (data.isEmpty())
        return QString();
    const QString t = data + QStringLiteral("/temp");
    return QDir().mkpath(t) ? t : QString();
}

QString documentsFolder()
{
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return d.isEmpty() ? QDir::homePath() : d;
}

} // namespace appfolders
