#include "platform/AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace appfolders {

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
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
