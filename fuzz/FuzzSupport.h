#pragma once
// What every fuzz target shares: a headless application whose message
// boxes answer at once, a private temporary folder that stands for the
// user's home and every folder of the desktop's (settings, cache, data,
// state, runtime, the system's settings), and the input written to a file
// there. The folders go when the target ends (libFuzzer ends with exit(),
// which runs static destructors); scripts/fuzz also runs the targets in a
// temporary folder of its own, removed whatever the way a target ends.

#include "platform/LocalDrives.h"
#include "platform/MsgBox.h"
#include "services/global.h"
#include "shell/BrivalinApplication.h"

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

// Points HOME and every XDG folder at folders under home, whichever of them
// the desktop sets: the recent files a target's inputs add, the settings,
// the caches of the libraries and the documents folder never reach the
// user's own. Before the application exists (Qt reads the runtime folder
// then).
inline void isolateUserFolders(const QString& home)
{
    qputenv("HOME", home.toUtf8());
    // Short names: the runtime folder holds a local socket, whose path has a
    // length limit, under a temporary folder that may lie deep.
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},     {"XDG_CACHE_HOME", "cache"},
                   {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "run"},    {"XDG_CONFIG_DIRS", "machine"},
                   {"XDG_DATA_DIRS", "shared"}};
    for (const auto& f : folders) {
        const QString dir = home + QLatin1Char('/') + QLatin1String(f.folder);
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(f.variable, dir.toUtf8());
    }
}

inline void start(const char* name)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir& home = privateFolder(name);
    isolateUserFolders(home.path());
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    // The program's own application: it holds the receiver of every event
    // it delivers, as the program does (platform/Yield.h).
    new BrivalinApplication(argc, argv);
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
