#pragma once
// What the host-order fuzz targets share: a station with its main window and
// reply panel, a model and its catalogue in private folders, the input read
// as a host's lines, and the windows cleared after each input.

#include "FuzzSupport.h"

#include "editor/frmDoc.h"
#include "hostlink/ModPilote.h"
#include "hostlink/frmComCnDDE.h"
#include "platform/Cp1252.h"
#include "platform/ModalDialog.h"
#include "platform/Yield.h"
#include "services/global.h"
#include "shell/frmMain.h"

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace hostfuzz {

inline frmMain*& mainWindow()
{
    static frmMain* w = nullptr;
    return w;
}

inline QString folder(const char* target, const char* name)
{
    const QString p = fuzzsupport::privateFolder(target).path() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(p);
    return p;
}

inline void copyFixture(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::copy(from, to);
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The station: its folders, its role, a panel and a shown main window.
// Dialogs are cancelled and STOPBRIVALIN ends nothing.
inline void start(const char* target, int16_t poste)
{
    fuzzsupport::start(target);
    modaldialog::setHandler([](QDialog& d) { d.reject(); });
    g_Racine_Documents = folder(target, "modeles");
    g_Racine_Catalogues = folder(target, "catalogues");
    g_Racine_Editions = folder(target, "editions");
    g_Racine_Journaux = folder(target, "journaux");
    g_Journal = 0;
    g_DefPoste = poste;
    g_FermetureAuto = 0;
    fa_Pil_Regler_arret([] {});
    new frmComCnDDE();
    mainWindow() = new frmMain();
    mainWindow()->resize(1000, 800);
    mainWindow()->show();
}

// The model and catalogue as the fixtures have them, whatever the last
// input's orders did to them, and no stop armed.
inline void beginInput()
{
    const QString fixtures = QStringLiteral(BRIVALIN_FIXTURES);
    copyFixture(fixtures + "/Facture.dbn", g_Racine_Documents + "/Facture.dbn");
    copyFixture(fixtures + "/catalogues/Facture.cbn", g_Racine_Catalogues + "/Facture.cbn");
    g_ArretAuto = false;
    g_arret_suite_imp_directe = false;
    fa_Pil_Reinitialiser();
}

// The input's lines as a carrier hands them over (Windows-1252, at most the
// 255 characters of a message, a CR before the LF dropped), at most maxOrders.
inline QStringList messages(const uint8_t* data, size_t size, int maxOrders)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList out;
    for (const QByteArray& line : bytes.split('\n')) {
        if (out.size() >= maxOrders)
            break;
        QByteArray message = line.left(255);
        if (message.endsWith('\r'))
            message.chop(1);
        out << cp1252::decode(message);
    }
    return out;
}

// Closes every window and starts the dispatcher afresh.
inline void endInput()
{
    for (QMdiSubWindow* w : mainWindow()->mdiArea()->subWindowList()) {
        if (auto* sub = qobject_cast<DocSubWindow*>(w); sub && sub->doc())
            sub->doc()->fa_Doc_Retirer();
    }
    QCoreApplication::processEvents();
    // The windows closed or taken away wait for an event loop to delete them.
    yield::deletePending();
    fa_Pil_Reinitialiser();
}

} // namespace hostfuzz
