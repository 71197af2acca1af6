// The first run of an ordinary user, who may not write the machine-wide
// settings (on a desktop they belong to root): the three folders chosen are
// kept in the user's own settings, the start log says so, and the next start
// finds them again without a second first run.
//
// The test runs itself a second time as that user: under root through
// setpriv as "nobody", otherwise as the current user, always with a
// machine-wide folder this user cannot write.

#include "tests/common/OrdinaryUser.h"
#include "tests/shell/dialogs/DialogsSupport.h"

#include "shell/ModDemarrage.h"
#include "shell/frmConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>
#include <QCheckBox>
#include <gtest/gtest.h>

namespace {

const char* const kMachine = "BRIVALIN_TEST_MACHINE_LECTURE_SEULE";

QString lire(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The run as the ordinary user.
void enTantQueUtilisateur(const QString& machine)
{
    qputenv("XDG_CONFIG_DIRS", machine.toLocal8Bit());
    settingsstore::setMachineWideTest({});
    ASSERT_FALSE(fc_Est_administrateur()) << "this user may write " << machine.toStdString();

    const QString data = QDir::homePath() + "/Data";
    const QString modeles = data + "/Modeles", catalogues = data + "/Catalogues", editions = data + "/Editions";
    for (const QString& d : {modeles, catalogues, editions})
        ASSERT_TRUE(QDir().mkpath(d));
    {
        testsupport::ModalScript script;
        dlgtest::repondrePremierLancement(script, {modeles, catalogues, editions});
        ASSERT_TRUE(fa_App_Initialiser());
        ASSERT_EQ(script.classes.size(), 4);
    }
    const struct { const char* key; QString folder; } choix[] = {
        {"Racine_Documents", modeles}, {"Racine_Catalogues", catalogues}, {"Racine_Editions", editions}};
    for (const auto& c : choix)
        EXPECT_EQ(GetSetting(kAppli, kSectionConfiguration, c.key).toStdString(), c.folder.toStdString()) << c.key;
    EXPECT_FALSE(QFileInfo::exists(machine + "/Korvan Software/Brivalin.ini"));

    // The start log, once open, tells where the choices went.
    g_Journal = -1;
    const QString log = lire(fa_App_Journal_demarrage());
    g_Journal = 0;
    for (const auto& c : choix)
        EXPECT_TRUE(log.contains(QStringLiteral("Premier lancement : ") + c.key + " = " + c.folder
                                 + " enregistré dans les paramètres de l'utilisateur"))
            << log.toStdString();

    // The next start: no first run, the three folders chosen.
    g_Racine_Documents.clear();
    g_Racine_Catalogues.clear();
    g_Racine_Editions.clear();
    testsupport::ModalScript rien;
    ASSERT_TRUE(fa_App_Initialiser());
    EXPECT_TRUE(rien.classes.isEmpty()) << rien.classes.join(", ").toStdString();
    EXPECT_EQ(g_Racine_Documents.toStdString(), modeles.toStdString());
    EXPECT_EQ(g_Racine_Catalogues.toStdString(), catalogues.toStdString());
    EXPECT_EQ(g_Racine_Editions.toStdString(), editions.toStdString());
    EXPECT_EQ(g_Racine_Journaux.toStdString(), (data + "/Journaux").toStdString());

    // The choices went to the user's own store: they are the user's to
    // change in Outils > Options.
    EXPECT_EQ(GetSetting(kAppli, kSectionConfiguration, "Personnalisation").toStdString(), "-1");
    EXPECT_NE(g_Personnalisation, 0);
    frmConfig options;
    EXPECT_TRUE(options.Chk_config_cu->isChecked());
    for (QWidget* b : {static_cast<QWidget*>(options.Btn_RacineDocs), static_cast<QWidget*>(options.Btn_RacineCats),
                       static_cast<QWidget*>(options.Btn_RacineEdis), static_cast<QWidget*>(options.chk_NumPort)})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(options.Lbl_RacineDocs->text().toStdString(), modeles.toStdString());
}

} // namespace

TEST(UtilisateurOrdinaire, PremierLancementSansDroitsSurLesParametresCommuns)
{
    if (testsupport::inOrdinaryRun()) {
        enTantQueUtilisateur(qEnvironmentVariable(kMachine));
        return;
    }
    testsupport::OrdinaryUser utilisateur;
    if (!utilisateur.available())
        GTEST_SKIP() << utilisateur.why().toStdString();
    // Read-only for that user: root keeps it, anybody else loses the write right.
    const QString machine = utilisateur.folder() + "/machine";
    ASSERT_TRUE(QDir().mkpath(machine));
    QFile::setPermissions(machine, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                       | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kMachine), machine);
    EXPECT_TRUE(utilisateur.runCurrentTest(env)) << utilisateur.output().toStdString();
}
