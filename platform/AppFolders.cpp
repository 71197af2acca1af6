#include "platform/AppFolders.h"
#include "platform/ProgramLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace appfolders {

QString programFolder()
{
    const QString dossier = QCoreApplication::applicationDirPath();
    const QString propre = QStringLiteral("/") + QLatin1String(programlocation::kFolder) + QStringLiteral("/")
                           + QLatin1String(programlocation::kName);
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
