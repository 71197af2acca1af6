#pragma once
// What every fuzz target shares: a headless application whose message
// boxes answer at once, a private temporary folder
// and the input written to a file there. The folders go when the target
// ends (libFuzzer ends with exit(), which runs static destructors); scripts/fuzz
// also runs the targets in a temporary folder of its own, removed whatever
// the way a target ends.

#include "platform/LocalDrives.h"
#include "platform/MsgBox.h"
#include "services/global.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

inline QTemporaryDir*& folder()
{
    static QTemporaryDir* dir = nullptr;
    return dir;
}

// A private folder of the target, removed at exit.
inline QTemporaryDir& privateFolder(const char* name)
{
    static QTemporaryDir dir(QDir::tempPath() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral("-XXXXXX"));
    return dir;
}

inline void start(const char* name)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir& home = privateFolder(name);
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    new QApplication(argc, argv);
    msgbox::setHandler([](const msgbox::Request&) { return msgbox::Reply{}; });
    static QTemporaryDir inputs(home.filePath(QStringLiteral("entrees-XXXXXX")));
    folder() = &inputs;
}

// Writes the input into a file of that name in the private folder; the
// file's path, or an empty text when it cannot be written.
inline QString writeInput(const QString& fileName, const uint8_t* data, size_t size)
{
    const QString path = folder()->filePath(fileName);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    // Read in place: the temp folder's volume counts as local.
    if (g_Lecteurs_locaux.isEmpty())
        g_Lecteurs_locaux = {localdrives::mountPointOf(path)};
    return path;
}

} // namespace fuzzsupport
