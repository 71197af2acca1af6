#pragma once
// Folders the program uses on this platform.

#include <QString>

namespace appfolders {

// Folder of the running executable (read-only use); for the program proper
// (`programme/brivalin`, platform/ProgramLocation.h), the folder of its
// launcher, where users start it.
QString programFolder();
// The program's own data folder (created when missing; "" when it cannot be).
QString dataFolder();
// Why the program has no data folder, in French ("" when it has one).
QString whyNoDataFolder();
// Creates the folder `path` and the missing folders above it. "" once it is
// a folder, else why it cannot be, in French, naming the folder at fault
// ("/srv/x n'est pas un dossier", "/srv : permission refusée"...).
QString createFolder(const QString& path);
// "<data folder>/temp" for temporary files (created when missing; "" when it cannot be).
QString tempFolder();
// The user's documents folder: default of every document folder setting and
// the mark of a first run.
QString documentsFolder();

} // namespace appfolders
