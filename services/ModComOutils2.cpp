/*
 * Loads and stores the application's configuration: per-user settings through settingsstore,
 * machine-wide values through a registry-style path layer, and text-to-number readers that fall
 * back to a default. fc_Charger_configuration reads the user section first, then
 * fc_Lire_configuration fills the shared globals (three folders, four integers) from machine-wide
 * keys, or from the user section when personalisation is on or a machine-wide key is absent.
 * fc_Ecrire_configuration follows the same split: a shared key goes machine-wide only when
 * personalisation is off, and only for an administrator unless the check is skipped.
 * Registry-style paths are split at their first backslash, and only the HKLM and HKCU roots reach
 * the store.
 */
#include "services/ModComOutils2.h"

#include "platform/AppError.h"
#include "platform/AppFolders.h"
#include "platform/SettingsStore.h"
#include "services/ModComOutils1.h"
#include "services/ModFormat.h"
#include "services/global.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The value that marks a machine-wide key as absent.
const QString kAbsent = QStringLiteral("toto");

// The shared keys in their reading order.
enum class Sorte { Dossier, Entier };
// A shared key; fm_Affecter picks the global it fills by comparing the key's name, not by its
// position.
struct ClePartagee {
    const char* key;
    Sorte sorte;
    const char* defaut;   // nullptr: the default folder
};
// fm_Est_partagee uses membership in this table to decide which keys fc_Ecrire_configuration may
// write machine-wide.
const ClePartagee kPartagees[] = {
    {"Racine_Catalogues", Sorte::Dossier, nullptr},
    {"Racine_Documents", Sorte::Dossier, nullptr},
    {"Racine_Editions", Sorte::Dossier, nullptr},
    {"Main_Mini", Sorte::Entier, "0"},
    {"Fermeture_Auto", Sorte::Entier, "0"},
    {"Port_TCP", Sorte::Entier, "11100"},
    {"LimiteBuffer", Sorte::Entier, "0"},
};

QString fm_Defaut(const ClePartagee& c)
{
    // A null default is resolved at each call to the documents folder.
    return c.defaut ? QString::fromLatin1(c.defaut) : fc_Dossier_par_defaut();
}

void fm_Affecter(const ClePartagee& c, const QString& value)
{
    const QString k = QString::fromLatin1(c.key);
    if (k == QLatin1String("Port_TCP")) {
        // A port takes 16 bits without a sign: the number is kept whole, and
        // the TCP carrier refuses one outside 1 to 65535, naming it, rather
        // than listening on another port.
        bool ok = false;
        // fc_Texte2Entier would reject anything above 32767, so "50000" is kept as 50000 here,
        // "99999999999" clamps to 2147483647 and unreadable text falls back to 11100.
        const qlonglong v = value.trimmed().toLongLong(&ok);
        g_Port_TCP = ok ? int32_t(std::clamp<qlonglong>(v, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()))
                        : fc_Texte2Entier(fm_Defaut(c), 0);
        return;
    }
    if (c.sorte == Sorte::Entier) {
        // An unreadable or out-of-range value gets the key's default, e.g. Main_Mini "abc" gives
        // 0.
        const int16_t v = fc_Texte2Entier(value, fc_Texte2Entier(fm_Defaut(c), 0));
        if (k == QLatin1String("Main_Mini"))
            g_MainMini = v;
        else if (k == QLatin1String("Fermeture_Auto"))
            g_FermetureAuto = v;
        else
            g_LimiteBuffer = v;
        return;
    }
    // Folder values are stored as read, with no check that the folder exists.
    if (k == QLatin1String("Racine_Catalogues"))
        g_Racine_Catalogues = value;
    else if (k == QLatin1String("Racine_Documents"))
        g_Racine_Documents = value;
    else
        g_Racine_Editions = value;
}

bool fm_Est_partagee(const QString& key)
{
    for (const auto& c : kPartagees)
        if (key == QLatin1String(c.key))
            return true;
    return false;
}

} // namespace

QString GetSetting(const QString& appName, const QString& section, const QString& key, const QString& def)
{
    return settingsstore::userRead(appName, section, key, def);
}

void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value)
{
    settingsstore::userWrite(appName, section, key, value);
}

QString fc_Racine_registre(int32_t root)
{
    // An unknown root gives "", so the path handed to fc_Lire_registre or fc_Ecrire_registre must
    // then carry its own root, e.g. "HKEY_LOCAL_MACHINE\Software\X".
    switch (root) {
    case kRacineHKCR: return QStringLiteral("HKCR\\");
    case kRacineHKCU: return QStringLiteral("HKCU\\");
    case kRacineHKLM: return QStringLiteral("HKLM\\");
    case kRacineHKU: return QStringLiteral("HKEY_USERS\\");
    case kRacineHKCC: return QStringLiteral("HKEY_CURRENT_CONFIG\\");
    default: return QString();
    }
}

namespace {
// Root and path of a full registry-style path ("HKLM\SOFTWARE\...").
bool fm_Separer(const QString& full, QString& root, QString& path)
{
    const int i = full.indexOf(QLatin1Char('\\'));
    if (i < 0)
        return false;
    // The root keeps its backslash and is upper-cased: "hklm\Soft\K" gives "HKLM\" and "Soft\K".
    root = full.left(i + 1).toUpper();
    path = full.mid(i + 1);
    return true;
}
}

QString fc_Lire_registre(int32_t root, const QString& path, const QString& def)
{
    QString r, p;
    if (!fm_Separer(fc_Racine_registre(root) + path, r, p))
        return def;
    QString value;
    bool ok = false;
    // Only these two roots reach the store; HKCR, HKU, HKCC and a failed read all give def.
    if (r == QLatin1String("HKLM\\") || r == QLatin1String("HKEY_LOCAL_MACHINE\\"))
        ok = settingsstore::machineRead(p, value);
    else if (r == QLatin1String("HKCU\\") || r == QLatin1String("HKEY_CURRENT_USER\\"))
        ok = settingsstore::userReadByPath(p, value);
    return ok ? value : def;
}

void fc_Ecrire_registre(int32_t root, const QString& path, const QString& value, int32_t type)
{
    // Types outside the string range are dropped silently: nothing is written and nothing is
    // thrown.
    if (type < kTypeREG_SZ || type > kTypeREG_EXPAND_SZ)
        return;
    QString r, p;
    if (!fm_Separer(fc_Racine_registre(root) + path, r, p))
        throw AppError(5, QStringLiteral("Clé de registre incorrecte : ") + path);
    if (r == QLatin1String("HKLM\\") || r == QLatin1String("HKEY_LOCAL_MACHINE\\"))
        settingsstore::machineWrite(p, value);
    else if (r == QLatin1String("HKCU\\") || r == QLatin1String("HKEY_CURRENT_USER\\"))
        settingsstore::userWriteByPath(p, value);
    else
        throw AppError(70, QStringLiteral("Permission refusée : ") + r + p);
}

bool fc_Est_administrateur()
{
    return settingsstore::mayWriteMachineWide();
}

bool fc_Lire_configuration(const QString& mode)
{
    // "CU" reads only the user section; any other mode, e.g. "LM", tries the machine-wide key
    // first.
    const bool parUtilisateur = mode == QLatin1String("CU");
    for (const auto& c : kPartagees) {
        const QString key = QString::fromLatin1(c.key);
        QString value = kAbsent;
        if (!parUtilisateur)
            value = fc_Lire_registre(kRacineHKLM, kCleConfiguration + key, kAbsent);
        // Using kAbsent as the default tells an absent machine-wide key apart from any stored
        // value; the user section then supplies the value, or the key's own default.
        if (value == kAbsent)
            value = GetSetting(kAppli, kSectionConfiguration, key, fm_Defaut(c));
        fm_Affecter(c, value);
    }
    return true;
}

bool fc_Ecrire_configuration(const QString& key, const QString& value, bool sansTestAdmin)
{
    // With personalisation on, even shared keys go to the user section, which is where
    // fc_Lire_configuration reads them in "CU" mode.
    if (!fm_Est_partagee(key) || g_Personnalisation != 0) {
        SaveSetting(kAppli, kSectionConfiguration, key, value);
        return true;
    }
    // A non-administrator gets false and nothing is written, unless sansTestAdmin skips the check.
    if (!sansTestAdmin && !fc_Est_administrateur())
        return false;
    fc_Ecrire_registre(kRacineHKLM, kCleConfiguration + key, value, kTypeREG_SZ);
    return true;
}

int16_t fc_Texte2Booleen(const QString& text, int16_t def)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return def;
    return v != 0.0 ? int16_t(-1) : int16_t(0);
}

int16_t fc_Texte2Entier(const QString& text, int16_t def)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    // Values outside -32768..32767, such as "40000", give def, as does a decimal such as "1.5".
    if (!ok || v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        return def;
    return int16_t(v);
}

double fc_Texte2Decimal(const QString& text)
{
    try {
        // Any AppError from reading the number gives 0.
        return ModFormat::Val(text);
    } catch (const AppError&) {
        return 0.0;
    }
}

int16_t fc_Texte2Entier_arrondi(const QString& text, int16_t def)
{
    try {
        // Any AppError from reading or converting gives def instead of propagating.
        return ModFormat::CInt(ModFormat::Val(text));
    } catch (const AppError&) {
        return def;
    }
}

QString fc_Dossier_par_defaut()
{
    return appfolders::documentsFolder();
}

void fc_Charger_configuration()
{
    auto lire = [](const char* key, const QString& def = QString()) {
        return GetSetting(kAppli, kSectionConfiguration, QString::fromLatin1(key), def);
    };
    // Personnalisation must be read before fc_Lire_configuration, which picks "CU" or "LM" from
    // it, and before any fc_Ecrire_configuration call relies on it.
    g_Journal = fc_Texte2Booleen(lire("Journal"), 0);
    g_Version = fc_Texte2Decimal(lire("Version"));
    g_Revision = fc_Texte2Entier_arrondi(lire("Revision"), 0);
    g_Personnalisation = fc_Texte2Booleen(lire("Personnalisation"), 0);
    fc_Lire_configuration(g_Personnalisation ? QStringLiteral("CU") : QStringLiteral("LM"));
    g_Racine_Journaux = lire("Racine_Journaux", fc_Dossier_par_defaut());
    // Each character of the text sets one element of g_Affichage; a missing or non-digit character
    // sets 0.
    fc_Chaine2Tableau(lire("Affichage", QStringLiteral("0011011")), std::span<int16_t>(g_Affichage));
    // An unreadable DefPoste falls back to 100.
    g_DefPoste = fc_Texte2Entier_arrondi(lire("DefPoste", QStringLiteral("100")), 100);
}
