#pragma once
// The two settings stores of the program:
//  - the per-user store: an INI file of QSettings, user scope, organisation
//    "Korvan Software", application named by the caller ("Brivalin"), sections
//    as groups, no fallbacks;
//  - the machine-wide store: the same file name in the system configuration
//    folder (first entry of XDG_CONFIG_DIRS, else /etc/xdg). Registry-style
//    paths "SOFTWARE\<organisation>\<application>\<section>\<key>" address it.
// Values are texts.

#include <QString>
#include <functional>

namespace settingsstore {

// Per-user read: the stored text, or def when the key is absent.
QString userRead(const QString& appName, const QString& section, const QString& key, const QString& def = {});
// Per-user write. A store that cannot be written raises AppError(70).
void userWrite(const QString& appName, const QString& section, const QString& key, const QString& value);
// Removes a per-user key (absent afterwards).
void userRemove(const QString& appName, const QString& section, const QString& key);

// Path of the per-user INI file of an application.
QString userFile(const QString& appName);
// Folder of the machine-wide configuration (system XDG config folder).
QString systemConfigFolder();

// Machine-wide read by registry-style path below a root ("SOFTWARE\...\key").
// Returns false when the value cannot be read for any reason.
bool machineRead(const QString& path, QString& value);
// Machine-wide write by registry-style path. A path that does not name a value
// of an application, or a store that refuses the write, raises AppError.
void machineWrite(const QString& path, const QString& value);
// Per-user write by registry-style path (the "HKCU\" root).
bool userReadByPath(const QString& path, QString& value);
void userWriteByPath(const QString& path, const QString& value);

// The machine-wide file that a registry-style path names ("" when none).
QString machineFile(const QString& path);

// True when the current user may write the machine-wide store of Brivalin:
// root, or write access to its file (or to the folder it would be created in).
bool mayWriteMachineWide();
// Replaces the test above (a station's own rule, tests); an empty function
// restores it.
void setMachineWideTest(std::function<bool()> test);

} // namespace settingsstore
