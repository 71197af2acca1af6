#pragma once
// Fixture of the dialog tests: empty settings stores (per user and
// machine-wide), private folders, an administrator test chosen by the test,
// and the settings globals at their defaults.

#include "platform/SettingsStore.h"
#include "services/ModComOutils2.h"
#include "services/global.h"
#include "shell/frmComRepertoire.h"
#include "tests/common/ModalScript.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace dlgtest {

// The first run answered: the welcome screen confirmed, then each folder
// chooser confirmed on its folder, in turn.
inline void repondrePremierLancement(testsupport::ModalScript& script, const QStringList& dossiers)
{
    script.then([](QDialog& d) { d.accept(); });
    for (const QString& choix : dossiers)
        script.then<frmComRepertoire>([choix](frmComRepertoire& c) {
            c.allerA(choix);
            c.Btn_ok->click();
        });
}

class DialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::make_unique<QTemporaryDir>(testsupport::tempRoot() + QStringLiteral("/dlg-XXXXXX"));
        qputenv("XDG_CONFIG_DIRS", (root->path() + "/machine").toLocal8Bit());
        viderUtilisateur();
        setAdmin(true);
        fc_Charger_configuration();
        g_Trace_console = 0;
        g_PortAttribue = 0;
        g_Retour_Cle.clear();
    }
    void TearDown() override
    {
        settingsstore::setMachineWideTest({});
        qputenv("XDG_CONFIG_DIRS", m_oldDirs);
        viderUtilisateur();
        root.reset();
    }
    static void viderUtilisateur()
    {
        QSettings user(QSettings::IniFormat, QSettings::UserScope, "Korvan Software", "Brivalin");
        user.clear();
        user.sync();
    }
    void setAdmin(bool admin)
    {
        settingsstore::setMachineWideTest([admin] { return admin; });
    }
    QString dir(const QString& rel)
    {
        const QString d = root->path() + QLatin1Char('/') + rel;
        QDir().mkpath(d);
        return d;
    }
    void fichier(const QString& rel)
    {
        QDir().mkpath(QFileInfo(root->path() + QLatin1Char('/') + rel).absolutePath());
        QFile f(root->path() + QLatin1Char('/') + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Per-user and machine-wide values ("" absent).
    QString utilisateur(const QString& key)
    {
        return settingsstore::userRead(kAppli, kSectionConfiguration, key, QStringLiteral("<absent>"));
    }
    QString machine(const QString& key)
    {
        QString v;
        return settingsstore::machineRead(kCleConfiguration + key, v) ? v : QStringLiteral("<absent>");
    }

    std::unique_ptr<QTemporaryDir> root;

private:
    const QByteArray m_oldDirs = qgetenv("XDG_CONFIG_DIRS");
};

} // namespace dlgtest
