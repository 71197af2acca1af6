/*
 * Reads and writes text values in two INI stores through QSettings: a per-user store under the
 * organisation, and a machine-wide one whose file is built from the system configuration folder.
 * Registry-style paths are split by fm_Decouper into organisation, application, group and key, and
 * the first two become parts of the file path. Every write goes through fm_Ecrire, which checks
 * that the process may create or write the file, makes its folder, syncs, and raises AppError 70
 * naming the file on any refusal. mayWriteMachineWide runs a replaceable test function when one is
 * set.
 */
#include "platform/SettingsStore.h"

#include "platform/AppError.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <memory>
#include <unistd.h>

namespace settingsstore {
namespace {

const QString kOrganisation = QStringLiteral("Korvan Software");

[[noreturn]] void fm_Refus(const QString& what)
{
    throw AppError(70, QStringLiteral("Permission refusée : ") + what);
}

// QSettings reads an INI value that holds commas as a list, so it is joined back: a stored "a,b"
// reads as the text "a,b".
QString fm_Texte(const QVariant& v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

std::unique_ptr<QSettings> fm_Store_utilisateur(const QString& org, const QString& app)
{
    auto s = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, org, app);
    // Without this, a key missing from the application's file would be read from the
    // organisation-wide file.
    s->setFallbacksEnabled(false);
    return s;
}

// A registry-style path split into organisation, application, group and key.
struct Adresse {
    QString org, app, group, key;
};

// Names that become parts of a file path must stay plain names.
bool fm_Nom_sur(const QString& n)
{
    return !n.isEmpty() && !n.contains(QLatin1Char('/')) && n != QLatin1String(".") && n != QLatin1String("..");
}

// Example: "SOFTWARE\Org\App\Sec\Sub\Key\" loses its trailing empty part and gives org "Org", app
// "App", group "Sec/Sub" and key "Key". "SOFTWARE\Org\App\Key" gives an empty group. Fewer than
// four parts, a first part other than SOFTWARE in any case, or an empty middle part all return
// false.
bool fm_Decouper(const QString& path, Adresse& a)
{
    QStringList parts = path.split(QLatin1Char('\\'));
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    if (parts.size() < 4 || parts[0].compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) != 0)
        return false;
    a.org = parts[1];
    a.app = parts[2];
    a.key = parts.last();
    a.group = parts.mid(3, parts.size() - 4).join(QLatin1Char('/'));
    if (!fm_Nom_sur(a.org) || !fm_Nom_sur(a.app) || a.key.isEmpty())
        return false;
    for (const QString& p : parts.mid(3, parts.size() - 4))
        if (p.isEmpty())
            return false;
    return true;
}

// The key inside the application's file: "Sec/Sub/Key", or "Key" alone at the top level.
QString fm_Cle(const Adresse& a)
{
    return a.group.isEmpty() ? a.key : a.group + QLatin1Char('/') + a.key;
}

QString fm_Fichier_machine(const Adresse& a)
{
    return systemConfigFolder() + QLatin1Char('/') + a.org + QLatin1Char('/') + a.app + QStringLiteral(".ini");
}

std::unique_ptr<QSettings> fm_Store_machine(const Adresse& a)
{
    auto s = std::make_unique<QSettings>(fm_Fichier_machine(a), QSettings::IniFormat);
    s->setFallbacksEnabled(false);
    return s;
}

// May this process create or write the file?
bool fm_Inscriptible(const QString& file)
{
    QFileInfo fi(file);
    if (fi.exists())
        return ::access(QFile::encodeName(fi.absoluteFilePath()).constData(), W_OK) == 0;
    // The nearest existing folder above the file must let us create in it.
    QString dir = fi.absolutePath();
    // Walks up to the nearest existing ancestor. Reaching the top without finding one, or finding
    // a file there instead of a folder, means nothing can be created.
    while (!QFileInfo::exists(dir)) {
        const QString up = QFileInfo(dir).path();
        if (up == dir)
            return false;
        dir = up;
    }
    if (!QFileInfo(dir).isDir())
        return false;
    // Creating an entry in a folder needs both write and search permission on it.
    return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

void fm_Ecrire(QSettings& s, const QString& key, const QString& value, const QString& what)
{
    const QString file = s.fileName();
    // The permission check comes before mkpath, so a refused store raises 70 without creating any
    // folders.
    if (!fm_Inscriptible(file) || !QDir().mkpath(QFileInfo(file).absolutePath()))
        fm_Refus(what);
    s.setValue(key, value);
    // sync is where QSettings writes the file, so a disk or permission error shows up only in the
    // status read after it.
    s.sync();
    if (s.status() != QSettings::NoError)
        fm_Refus(what);
}

} // namespace

QString userFile(const QString& appName)
{
    return fm_Store_utilisateur(kOrganisation, appName)->fileName();
}

QString systemConfigFolder()
{
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            return QDir::cleanPath(d);
    return QStringLiteral("/etc/xdg");
}

QString userRead(const QString& appName, const QString& section, const QString& key, const QString& def)
{
    auto s = fm_Store_utilisateur(kOrganisation, appName);
    const QString k = section + QLatin1Char('/') + key;
    if (!s->contains(k))
        return def;
    return fm_Texte(s->value(k));
}

void userWrite(const QString& appName, const QString& section, const QString& key, const QString& value)
{
    auto s = fm_Store_utilisateur(kOrganisation, appName);
    fm_Ecrire(*s, section + QLatin1Char('/') + key, value, s->fileName());
}

void userRemove(const QString& appName, const QString& section, const QString& key)
{
    auto s = fm_Store_utilisateur(kOrganisation, appName);
    s->remove(section + QLatin1Char('/') + key);
    s->sync();
}

QString machineFile(const QString& path)
{
    Adresse a;
    return fm_Decouper(path, a) ? fm_Fichier_machine(a) : QString();
}

bool machineRead(const QString& path, QString& value)
{
    Adresse a;
    if (!fm_Decouper(path, a))
        return false;
    // An absent or unreadable file returns false before any store is built.
    if (!QFileInfo(fm_Fichier_machine(a)).isReadable())
        return false;
    auto s = fm_Store_machine(a);
    // A file that cannot be parsed counts as a value that cannot be read.
    if (s->status() != QSettings::NoError || !s->contains(fm_Cle(a)))
        return false;
    value = fm_Texte(s->value(fm_Cle(a)));
    return true;
}

void machineWrite(const QString& path, const QString& value)
{
    Adresse a;
    if (!fm_Decouper(path, a))
        throw AppError(5, QStringLiteral("Clé de registre incorrecte : ") + path);
    auto s = fm_Store_machine(a);
    fm_Ecrire(*s, fm_Cle(a), value, s->fileName());
}

bool userReadByPath(const QString& path, QString& value)
{
    Adresse a;
    if (!fm_Decouper(path, a))
        return false;
    auto s = fm_Store_utilisateur(a.org, a.app);
    if (!s->contains(fm_Cle(a)))
        return false;
    value = fm_Texte(s->value(fm_Cle(a)));
    return true;
}

void userWriteByPath(const QString& path, const QString& value)
{
    Adresse a;
    if (!fm_Decouper(path, a))
        throw AppError(5, QStringLiteral("Clé de registre incorrecte : ") + path);
    auto s = fm_Store_utilisateur(a.org, a.app);
    fm_Ecrire(*s, fm_Cle(a), value, s->fileName());
}

namespace {
std::function<bool()> s_testMachine;
}

void setMachineWideTest(std::function<bool()> test)
{
    s_testMachine = std::move(test);
}

bool mayWriteMachineWide()
{
    if (s_testMachine)
        return s_testMachine();
    // access() already grants root every folder it may write.
    Adresse a{kOrganisation, QStringLiteral("Brivalin"), QStringLiteral("Configuration"), QStringLiteral("x")};
    return fm_Inscriptible(fm_Fichier_machine(a));
}

} // namespace settingsstore
