/*
 * Checks how the configuration globals are loaded from and saved to two INI stores: a per-user
 * one, and a machine-wide one that is found through XDG_CONFIG_DIRS. The Reglages fixture points
 * that variable at a private temporary folder, clears the per-user store and turns personalisation
 * off, so each test starts from empty stores. Table-driven tests call SetUp and TearDown
 * themselves around each case, because the stores and globals must be reset between rows. The
 * tests cover which store wins when reading, how stored text is parsed into numbers, the
 * registry-style root and path lookups, and who may write the machine-wide file.
 */
#include "platform/AppError.h"
#include "platform/SettingsStore.h"
#include "services/ModComOutils2.h"
#include "services/global.h"
#include "tests/common/OrdinaryUser.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

// Each test gets an empty per-user store and its own machine-wide folder.
class Reglages : public testing::Test
{
protected:
    void SetUp() override
    {
        // The per-user INI store is shared by every test, so it is emptied and synced here;
        // otherwise values saved by an earlier test would leak into the next one.
        QSettings user(QSettings::IniFormat, QSettings::UserScope, "Korvan Software", "Brivalin");
        user.clear();
        user.sync();
        ASSERT_TRUE(m_machine.isValid());
        qputenv("XDG_CONFIG_DIRS", (m_machine.path() + "/xdg").toLocal8Bit());
        // 0 means personalisation is off, so the shared keys are read from the machine-wide store
        // first.
        g_Personnalisation = 0;
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_DIRS", m_oldDirs);
        // The owner's write right is given back in case lockMachineFolder removed it; without it
        // the temporary folder could not be deleted afterwards.
        QFile::setPermissions(m_machine.path() + "/xdg", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        g_Personnalisation = 0;
        settingsstore::setMachineWideTest({});
    }

    // Writes to the per-user store through the same call that the application uses.
    static void user(const QString& key, const QString& value) { SaveSetting(kAppli, kSectionConfiguration, key, value); }
    // Writes directly into the INI file under the fake XDG config folder; QSettings flushes the
    // value to disk when s goes out of scope at the end of the method.
    void machine(const QString& key, const QString& value)
    {
        QDir().mkpath(m_machine.path() + "/xdg/Korvan Software");
        QSettings s(m_machine.path() + "/xdg/Korvan Software/Brivalin.ini", QSettings::IniFormat);
        s.setValue("Configuration/" + key, value);
    }
    // Creates an empty plain file; other tests use it to block a folder path so that nothing can
    // be created beneath it.
    static void ecrireFichier(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString machineFile() const { return m_machine.path() + "/xdg/Korvan Software/Brivalin.ini"; }
    // Leaves the owner only read and search rights on the folder, so no new machine-wide file can
    // be created in it.
    void lockMachineFolder()
    {
        QDir().mkpath(m_machine.path() + "/xdg");
        QFile::setPermissions(m_machine.path() + "/xdg", QFile::ReadOwner | QFile::ExeOwner);
    }

    // Removed when the fixture is destroyed, so it lives across every case of a table loop.
    QTemporaryDir m_machine;
    // Captured when the fixture is constructed, before SetUp changes the variable, so TearDown can
    // restore the caller's value.
    const QByteArray m_oldDirs = qgetenv("XDG_CONFIG_DIRS");
};

} // namespace

TEST_F(Reglages, EmptyStoresGiveTheDefaults)
{
    // Marker values are set first, so that each assertion proves loading overwrote the global
    // instead of leaving it unchanged.
    g_Racine_Documents = g_Racine_Catalogues = g_Racine_Editions = g_Racine_Journaux = "x";
    g_MainMini = g_FermetureAuto = 5;
    g_Port_TCP = g_LimiteBuffer = 5;
    g_Journal = g_Personnalisation = -1;
    g_DefPoste = 5;
    g_Affichage.fill(9);
    fc_Charger_configuration();
    const QString docs = fc_Dossier_par_defaut();
    EXPECT_FALSE(docs.isEmpty());
    EXPECT_EQ(g_Racine_Documents, docs);
    EXPECT_EQ(g_Racine_Catalogues, docs);
    EXPECT_EQ(g_Racine_Editions, docs);
    EXPECT_EQ(g_Racine_Journaux, docs);
    EXPECT_EQ(g_MainMini, 0);
    EXPECT_EQ(g_FermetureAuto, 0);
    EXPECT_EQ(g_Port_TCP, 11100);
    EXPECT_EQ(g_LimiteBuffer, 0);
    EXPECT_EQ(g_Journal, 0);
    EXPECT_EQ(g_Personnalisation, 0);
    EXPECT_EQ(g_DefPoste, 100);
    EXPECT_EQ(g_Version, 0.0);
    EXPECT_EQ(g_Revision, 0);
    EXPECT_EQ(g_Affichage, (std::array<int16_t, 7>{0, 0, 1, 1, 0, 1, 1}));
}

TEST_F(Reglages, SharedKeysFollowPersonalisation)
{
    struct Case {
        const char* name;
        bool personnalisation;
        std::optional<QString> machineValue, userValue;
        QString editions;
        int port;
    };
    const Case cases[] = {
        {"machine first", false, "12000", "13000", "/m", 12000},
        {"per user when on", true, "12000", "13000", "/u", 13000},
        {"machine missing falls back", false, std::nullopt, "13000", "/u", 13000},
        {"the mark value counts as absent", false, "toto", "13000", "/u", 13000},
        {"both missing: default", false, std::nullopt, std::nullopt, "", 11100},
        {"on with only machine value: default", true, "12000", std::nullopt, "", 11100},
    };
    for (const auto& c : cases) {
        SetUp();
        // SetUp does not clear the machine-wide folder, which outlives each row, so the file left
        // by the previous case is removed here.
        QFile::remove(machineFile());
        if (c.machineValue) {
            machine("Port_TCP", *c.machineValue);
            // The port's mark value is written for Racine_Editions too, so that case checks that
            // the mark is treated as absent for text keys as well.
            machine("Racine_Editions", *c.machineValue == "toto" ? "toto" : "/m");
        }
        if (c.userValue) {
            user("Port_TCP", *c.userValue);
            user("Racine_Editions", "/u");
        }
        user("Personnalisation", c.personnalisation ? "-1" : "0");
        fc_Charger_configuration();
        EXPECT_EQ(g_Port_TCP, c.port) << c.name;
        // An empty expected value stands for the default documents folder.
        EXPECT_EQ(g_Racine_Editions, c.editions.isEmpty() ? fc_Dossier_par_defaut() : c.editions) << c.name;
        TearDown();
    }
}

TEST_F(Reglages, ModeOtherThanExactCuReadsMachineWideFirst)
{
    machine("LimiteBuffer", "50");
    machine("Racine_Editions", "");   // the empty text is a value
    user("LimiteBuffer", "70");
    user("Racine_Editions", "/u");
    // Lowercase "cu" takes the machine-wide branch, so the empty Racine_Editions there counts as a
    // value and wins over "/u". Only the exact "CU" reads the per-user store first.
    fc_Lire_configuration("cu");
    EXPECT_EQ(g_LimiteBuffer, 50);
    EXPECT_EQ(g_Racine_Editions, QString());
    fc_Lire_configuration("CU");
    EXPECT_EQ(g_LimiteBuffer, 70);
    EXPECT_EQ(g_Racine_Editions, "/u");
}

TEST_F(Reglages, StoredTextsAndGarbage)
{
    struct Case { const char* key; const char* text; std::function<double()> global; double expected; };
    const Case cases[] = {
        {"DefPoste", "20abc", [] { return g_DefPoste; }, 20},
        {"DefPoste", "abc", [] { return g_DefPoste; }, 0},
        {"DefPoste", "99999", [] { return g_DefPoste; }, 100},
        {"DefPoste", " 2 0", [] { return g_DefPoste; }, 20},
        {"Version", "1.8", [] { return g_Version; }, 1.8},
        {"Version", "1,8", [] { return g_Version; }, 1.0},
        {"Revision", "8.5", [] { return g_Revision; }, 8},
        {"Revision", "70000", [] { return g_Revision; }, 0},
        {"Journal", "-1", [] { return g_Journal; }, -1},
        {"Journal", "2", [] { return g_Journal; }, -1},
        {"Journal", "0", [] { return g_Journal; }, 0},
        {"Journal", "oui", [] { return g_Journal; }, 0},
        {"Port_TCP", " 12000 ", [] { return g_Port_TCP; }, 12000},
        {"Port_TCP", "40000", [] { return g_Port_TCP; }, 40000},
        {"Port_TCP", "65535", [] { return g_Port_TCP; }, 65535},
        {"Port_TCP", "70000", [] { return g_Port_TCP; }, 70000},
        {"Port_TCP", "-3", [] { return g_Port_TCP; }, -3},
        {"Port_TCP", "douze", [] { return g_Port_TCP; }, 11100},
        {"Port_TCP", "", [] { return g_Port_TCP; }, 11100},
        {"Fermeture_Auto", "x1", [] { return g_FermetureAuto; }, 0},
        {"Main_Mini", "1", [] { return g_MainMini; }, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        // With personalisation on, the per-user text is the one that gets parsed, whatever the
        // machine-wide store holds.
        user("Personnalisation", "-1");
        user(c.key, c.text);
        fc_Charger_configuration();
        // The expected values trace the parsing. For DefPoste, "20abc" keeps its leading 20 and
        // "99999" falls back to 100. For Version, "1,8" stops at the comma and gives 1.0. Port_TCP
        // has no range check, so 70000 and -3 are kept, but non-numeric or empty text gives 11100.
        EXPECT_DOUBLE_EQ(c.global(), c.expected) << c.key << " = '" << c.text << "'";
        TearDown();
    }
}

TEST_F(Reglages, GarbageMachineWideValueFallsToTheDefaultNotThePerUserValue)
{
    // The unparsable machine-wide text still counts as present, so the per-user 13000 is never
    // consulted and the default applies.
    machine("Port_TCP", "abc");
    user("Port_TCP", "13000");
    fc_Lire_configuration("LM");
    EXPECT_EQ(g_Port_TCP, 11100);
}

TEST_F(Reglages, RecentFileKeysKeepTheirBlank)
{
    SaveSetting(kAppli, kSectionDocRecents, "doc 1", "Facture");
    SaveSetting(kAppli, kSectionDocRecents, "rep 1", "/srv/modeles/Facture.dbn");
    EXPECT_EQ(GetSetting(kAppli, kSectionDocRecents, "doc 1"), "Facture");
    // Looking up "doc1" without the blank misses, which shows the key is stored with its blank
    // kept.
    EXPECT_EQ(GetSetting(kAppli, kSectionDocRecents, "doc1", "absent"), "absent");
    // The raw file is read to show the key is written literally as "rep 1" under the DocRecents
    // group.
    QSettings raw(settingsstore::userFile(kAppli), QSettings::IniFormat);
    EXPECT_EQ(raw.value("DocRecents/rep 1").toString(), "/srv/modeles/Facture.dbn");
}

TEST_F(Reglages, RegistryRoots)
{
    // Indices 0 to 4 map to root prefixes; index 5 and -1 both give an empty text.
    const char* roots[] = {"HKCR\\", "HKCU\\", "HKLM\\", "HKEY_USERS\\", "HKEY_CURRENT_CONFIG\\", "", ""};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(fc_Racine_registre(i == 6 ? -1 : i), QString::fromLatin1(roots[i])) << i;
}

TEST_F(Reglages, RegistryReadGivesTheDefaultWhenUnreadable)
{
    EXPECT_EQ(fc_Lire_registre(kRacineHKLM, kCleConfiguration + "Port_TCP", "toto"), "toto");
    machine("Port_TCP", "12000");
    EXPECT_EQ(fc_Lire_registre(kRacineHKLM, kCleConfiguration + "Port_TCP", "toto"), "12000");
    EXPECT_EQ(fc_Lire_registre(kRacineHKLM, "SYSTEM\\CurrentControlSet\\Path", "d"), "d");
    // A path that climbs out of the configuration key with ".." yields the default, like an
    // unknown path or root 99.
    EXPECT_EQ(fc_Lire_registre(kRacineHKLM, "SOFTWARE\\..\\..\\x\\Path", "d"), "d");
    EXPECT_EQ(fc_Lire_registre(99, "", "d"), "d");
}

TEST_F(Reglages, WriteRuleOfTheSharedKeys)
{
    // Personalisation on: per user, never machine-wide.
    g_Personnalisation = -1;
    EXPECT_TRUE(fc_Ecrire_configuration("Port_TCP", "12001"));
    EXPECT_EQ(GetSetting(kAppli, kSectionConfiguration, "Port_TCP"), "12001");
    EXPECT_FALSE(QFile::exists(machineFile()));

    // Off and allowed to write the machine-wide store: machine-wide only.
    g_Personnalisation = 0;
    // The fake machine-wide folder sits in our own temporary folder, so we are allowed to write
    // it.
    EXPECT_TRUE(fc_Est_administrateur());
    EXPECT_TRUE(fc_Ecrire_configuration("Port_TCP", "12002"));
    EXPECT_EQ(fc_Lire_registre(kRacineHKLM, kCleConfiguration + "Port_TCP", "toto"), "12002");
    // The per-user value from the first step is unchanged, so a machine-wide write does not also
    // update the per-user store.
    EXPECT_EQ(GetSetting(kAppli, kSectionConfiguration, "Port_TCP"), "12001");

    // Per-user keys stay per user whatever the mode.
    EXPECT_TRUE(fc_Ecrire_configuration("Racine_Journaux", "/j"));
    EXPECT_EQ(GetSetting(kAppli, kSectionConfiguration, "Racine_Journaux"), "/j");
    EXPECT_EQ(fc_Lire_registre(kRacineHKLM, kCleConfiguration + "Racine_Journaux", "toto"), "toto");
}

TEST_F(Reglages, AdministratorIsWhoMayWriteTheMachineWideFile)
{
    // root may write any folder: run as an ordinary user
    if (testsupport::ranAsOrdinaryUser())
        return;
    EXPECT_TRUE(fc_Est_administrateur());   // a folder of our own
    // A configuration folder that cannot exist (under a plain file).
    ecrireFichier(m_machine.path() + "/bloque");
    // The machine-wide folder would have to be created under a plain file, so the administrator
    // check must say no.
    qputenv("XDG_CONFIG_DIRS", (m_machine.path() + "/bloque/xdg").toLocal8Bit());
    EXPECT_FALSE(fc_Est_administrateur());
    // Calling SetUp again restores XDG_CONFIG_DIRS to the writable fixture folder before it is
    // locked.
    SetUp();
    lockMachineFolder();
    EXPECT_FALSE(fc_Est_administrateur());
}

TEST_F(Reglages, NonAdministratorSavesNothingMachineWideAndRefusedWritesAreRaised)
{
    // A machine-wide folder that nobody can create, not even root.
    ecrireFichier(m_machine.path() + "/bloque");
    qputenv("XDG_CONFIG_DIRS", (m_machine.path() + "/bloque/xdg").toLocal8Bit());
    // The machine-wide check is replaced by one that answers false, so even root counts as unable
    // to write.
    settingsstore::setMachineWideTest([] { return false; });
    g_Personnalisation = 0;
    EXPECT_FALSE(fc_Est_administrateur());
    EXPECT_FALSE(fc_Ecrire_configuration("Port_TCP", "12003"));
    EXPECT_EQ(GetSetting(kAppli, kSectionConfiguration, "Port_TCP", "none"), "none");
    EXPECT_FALSE(QFile::exists(machineFile()));
    // Without the administrator test (first-run chain) the refusal reaches the caller.
    try {
        // The third argument skips the administrator check, so the refused write is raised as
        // AppError number 70 instead of returning false.
        fc_Ecrire_configuration("Racine_Documents", "/d", true);
        FAIL() << "write not refused";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 70);
    }
    EXPECT_THROW(fc_Ecrire_registre(kRacineHKLM, kCleConfiguration + "Port_TCP", "1", kTypeREG_SZ), AppError);
    // An unknown type code writes nothing and reports nothing.
    EXPECT_NO_THROW(fc_Ecrire_registre(kRacineHKLM, kCleConfiguration + "Port_TCP", "1", 7));
    settingsstore::setMachineWideTest({});
}
