// The first run of an ordinary user, who may not write the machine-wide
// settings (on a desktop they belong to root): the three folders chosen are
// kept in the user's own settings, the start log says so, and the next start
// finds them again without a second first run.
//
// The test runs itself a second time as that user: under root through
// setpriv as "nobody", otherwise as the current user, always with a
// machine-wide folder this user cannot write.

#include "tests/shell/dialogs/DialogsSupport.h"

#include "shell/ModDemarrage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const char* const kMachine = "BRIVALIN_TEST_MACHINE_LECTURE_SEULE";
const char* const kNom = "UtilisateurOrdinaire.PremierLancementSansDroitsSurLesParametresCommuns";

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
    const QString log = lire(fa_App_Journal_demarrage());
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
}

} // namespace

TEST(UtilisateurOrdinaire, PremierLancementSansDroitsSurLesParametresCommuns)
{
    if (qEnvironmentVariableIsSet(kMachine)) {
        enTantQueUtilisateur(qEnvironmentVariable(kMachine));
        return;
    }
    QTemporaryDir dossier(QDir::tempPath() + "/brivalin-ordinaire-XXXXXX");
    ASSERT_TRUE(dossier.isValid());
    const QString machine = dossier.path() + "/machine";
    const QString enfant = dossier.path() + "/enfant";
    ASSERT_TRUE(QDir().mkpath(machine));
    ASSERT_TRUE(QDir().mkpath(enfant));
    QString programme = QCoreApplication::applicationFilePath();
    QStringList args = {QStringLiteral("--gtest_filter=") + kNom};
    const auto lecture = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                         | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QFile::setPermissions(dossier.path(), lecture | QFileDevice::WriteOwner);
    // Read-only for the user: root keeps it, anybody else loses the write right.
    QFile::setPermissions(machine, lecture);
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        const passwd* pw = ::getpwnam("nobody");
        const group* gr = ::getgrnam("nogroup");
        if (setpriv.isEmpty() || !pw || !gr)
            GTEST_SKIP() << "run as root without setpriv or the user nobody:nogroup: no ordinary user to run as";
        const QStringList prive = {"--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        if (QProcess::execute(setpriv, prive + QStringList{"true"}) != 0)
            GTEST_SKIP() << "setpriv cannot drop the privileges of root here (no CAP_SETUID?)";
        ASSERT_EQ(::chown(QFile::encodeName(enfant).constData(), pw->pw_uid, gr->gr_gid), 0);
        // The test process keeps its folders private (owner only): the other
        // user may pass through them, to its own folder, without reading them.
        for (QString d = QFileInfo(dossier.path()).path(); d.startsWith(testsupport::tempRoot());
             d = QFileInfo(d).path())
            QFile::setPermissions(d, QFile::permissions(d) | QFileDevice::ExeOther);
        // A copy that nobody may run, wherever the build folder lies.
        const QString copie = dossier.path() + "/" + QFileInfo(programme).fileName();
        ASSERT_TRUE(QFile::copy(programme, copie));
        QFile::setPermissions(copie, lecture);
        args = prive + QStringList{copie} + args;
        programme = setpriv;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kMachine), machine);
    env.insert("TMPDIR", enfant);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programme, args);
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString sortie = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << sortie.toStdString();
    EXPECT_TRUE(sortie.contains("[  PASSED  ] 1 test")) << sortie.toStdString();
}
