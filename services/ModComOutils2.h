#pragma once
// The settings store of the program: the per-user store ("Brivalin", sections
// "Configuration" and "DocRecents") and the machine-wide key that may hold the
// seven shared keys for every user of the machine; the rules deciding where
// those are read and written; loading the settings globals.

#include <QString>
#include <cstdint>

// Registry-style roots and types.
constexpr int32_t kRacineHKCR = 0;
constexpr int32_t kRacineHKCU = 1;
constexpr int32_t kRacineHKLM = 2;
constexpr int32_t kRacineHKU = 3;
constexpr int32_t kRacineHKCC = 4;
constexpr int32_t kTypeREG_SZ = 0;
constexpr int32_t kTypeREG_DWORD = 1;
constexpr int32_t kTypeREG_BINARY = 2;
constexpr int32_t kTypeREG_EXPAND_SZ = 3;

// The machine-wide key of the shared settings, below the "HKLM\" root.
inline const QString kCleConfiguration = QStringLiteral("SOFTWARE\\Korvan Software\\Brivalin\\Configuration\\");
// Application name and sections of the per-user store.
inline const QString kAppli = QStringLiteral("Brivalin");
inline const QString kSectionConfiguration = QStringLiteral("Configuration");
inline const QString kSectionDocRecents = QStringLiteral("DocRecents");

// --- Per-user store (application name, section, key) ---
QString GetSetting(const QString& appName, const QString& section, const QString& key, const QString& def = QString());
// A store that cannot be written raises AppError(70).
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);

// --- Registry-style access ---
// "HKCR\", "HKCU\", "HKLM\", "HKEY_USERS\", "HKEY_CURRENT_CONFIG\"; "" for any other code.
QString fc_Racine_registre(int32_t root);
// The value at root + path, or def when it cannot be read for any reason.
QString fc_Lire_registre(int32_t root, const QString& path, const QString& def);
// Writes the value at root + path for the type codes 0..3 (all kept as text);
// any other type code writes nothing. A refused write raises AppError.
void fc_Ecrire_registre(int32_t root, const QString& path, const QString& value, int32_t type);
// True when the current user may write the machine-wide settings.
bool fc_Est_administrateur();

// --- Shared keys ---
// Loads the seven shared keys into their globals: per user for the mode
// exactly "CU", else machine-wide first, the per-user value when absent there.
bool fc_Lire_configuration(const QString& mode);
// Writes one shared key by the write rule: per user when g_Personnalisation is
// on; else machine-wide, only for an administrator unless sansTestAdmin.
// Returns true when something was written; a refused write raises AppError.
bool fc_Ecrire_configuration(const QString& key, const QString& value, bool sansTestAdmin = false);

// --- Reading stored texts ---
// "-1"/any non-zero number on, "0" off; absent or not a number gives def.
int16_t fc_Texte2Booleen(const QString& text, int16_t def);
// A 16-bit integer (blanks around allowed); not a number or out of range gives def.
int16_t fc_Texte2Entier(const QString& text, int16_t def);
// The leading number, "." as decimal mark whatever the locale; none gives 0.
double fc_Texte2Decimal(const QString& text);
// The leading number rounded half to even into 16 bits; out of range gives def.
int16_t fc_Texte2Entier_arrondi(const QString& text, int16_t def);

// The default of every folder setting (the user's documents folder).
QString fc_Dossier_par_defaut();

// Loads the per-user and shared settings into the globals: "Journal",
// "Version", "Revision", "Personnalisation", the shared keys, "Racine_Journaux",
// "Affichage", "DefPoste".
void fc_Charger_configuration();
