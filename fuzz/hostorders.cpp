// libFuzzer target: the orders a host sends, as any bytes. Each line of the
// input (Windows-1252, at most the 255 characters of a message) is run
// through the dispatcher as a carrier hands it over, against the main window,
// a model and its catalogue in their folders: editions on screen, in
// preview and printed to PDF, catalogues declared by orders, lists, copies.
// After each input the windows are closed and the dispatcher starts afresh.

#include "FuzzSupport.h"

#include "editor/frmDoc.h"
#include "hostlink/ModPilote.h"
#include "hostlink/frmComCnDDE.h"
#include "platform/Cp1252.h"
#include "platform/ModalDialog.h"
#include "shell/frmMain.h"

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

namespace {
frmMain* g_main = nullptr;
frmComCnDDE* g_panel = nullptr;

QString folder(const char* name)
{
    const QString p = fuzzsupport::privateFolder("hostorders_fuzz").path() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(p);
    return p;
}

void copyFixture(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::copy(from, to);
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::start("hostorders_fuzz");
    modaldialog::setHandler([](QDialog& d) { d.reject(); });
    g_Racine_Documents = folder("modeles");
    g_Racine_Catalogues = folder("catalogues");
    g_Racine_Editions = folder("editions");
    g_Racine_Journaux = folder("journaux");
    g_Journal = 0;
    g_DefPoste = 100;
    g_FermetureAuto = 0;
    fa_Pil_Regler_arret([] {});   // STOPBRIVALIN ends nothing here
    g_panel = new frmComCnDDE();
    g_main = new frmMain();
    g_main->resize(1000, 800);
    g_main->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // the model and catalogue as the fixtures have them, whatever the last
    // input's orders did to them
    const QString fixtures = QStringLiteral(BRIVALIN_FIXTURES);
    copyFixture(fixtures + "/Facture.dbn", g_Racine_Documents + "/Facture.dbn");
    copyFixture(fixtures + "/catalogues/Facture.cbn", g_Racine_Catalogues + "/Facture.cbn");
    g_ArretAuto = false;
    g_arret_suite_imp_directe = false;
    fa_Pil_Reinitialiser();

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    int orders = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        if (++orders > 200)
            break;
        QByteArray message = line.left(255);
        if (message.endsWith('\r'))
            message.chop(1);
        fa_Pil_Executer_ordre(cp1252::decode(message));
        QCoreApplication::processEvents();
    }

    for (QMdiSubWindow* w : g_main->mdiArea()->subWindowList())
        delete w;
    QCoreApplication::processEvents();
    // The windows the orders took away wait for an event loop to delete them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fa_Pil_Reinitialiser();
    return 0;
}
