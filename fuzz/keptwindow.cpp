// libFuzzer target: the orders a host sends while the user zooms the window
// a direct print kept. A print-server station keeps the window of its last
// direct print; the user zooms it, the zoom lets events run, and each line
// of the input (Windows-1252, at most 255 characters) arrives then, as a
// carrier hands it over, running inside the zoom. The window may be taken
// away by those orders (the next STARTPRINT does so) but must stay whole
// until the zoom has returned. After each input the windows are closed and
// the dispatcher starts afresh.

#include "FuzzSupport.h"

#include "editor/frmDoc.h"
#include "hostlink/Conversation.h"
#include "hostlink/ModPilote.h"
#include "hostlink/ModTour.h"
#include "hostlink/frmComCnDDE.h"
#include "platform/Cp1252.h"
#include "platform/ModalDialog.h"
#include "services/ModApplication.h"
#include "shell/frmMain.h"

#include <QDialog>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace {
frmMain* g_main = nullptr;
frmComCnDDE* g_panel = nullptr;

QString folder(const char* name)
{
    const QString p = fuzzsupport::privateFolder("keptwindow_fuzz").path() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(p);
    return p;
}

void copyFixture(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::copy(from, to);
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void run(const QString& order)
{
    fa_Pil_Executer_ordre(order);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::start("keptwindow_fuzz");
    modaldialog::setHandler([](QDialog& d) { d.reject(); });
    g_Racine_Documents = folder("modeles");
    g_Racine_Catalogues = folder("catalogues");
    g_Racine_Editions = folder("editions");
    g_Racine_Journaux = folder("journaux");
    g_Journal = 0;
    g_DefPoste = 20;   // the window of a direct print is kept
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
    const QString fixtures = QStringLiteral(BRIVALIN_FIXTURES);
    copyFixture(fixtures + "/Facture.dbn", g_Racine_Documents + "/Facture.dbn");
    copyFixture(fixtures + "/catalogues/Facture.cbn", g_Racine_Catalogues + "/Facture.cbn");
    g_ArretAuto = false;
    g_arret_suite_imp_directe = false;
    fa_Pil_Reinitialiser();

    for (const char* o : {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "NEWHEADER(F1)", "SETFIELD(Nom,0,Dupont)",
                          "ENDPRINT"})
        run(QString::fromLatin1(o));
    const QPointer<frmDoc> kept = tour::fa_Conversation().fenetreGardee;

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (kept) {
        int16_t zoom = 0;
        while (fa_App_Code_zoom(zoom) == kept->x_ZoomCode)
            ++zoom;
        // The user's zoom, from the event loop; the host's orders come while
        // it lets events run.
        QEventLoop loop;
        QTimer::singleShot(0, g_main, [&] {
            QTimer::singleShot(0, g_main, [&] {
                int orders = 0;
                for (const QByteArray& line : bytes.split('\n')) {
                    if (++orders > 50)
                        break;
                    QByteArray message = line.left(255);
                    if (message.endsWith('\r'))
                        message.chop(1);
                    run(cp1252::decode(message));
                }
            });
            if (kept)
                kept->mnu_Zoom_Click(zoom);
            loop.quit();
        });
        loop.exec();
    }

    for (QMdiSubWindow* w : g_main->mdiArea()->subWindowList())
        delete w;
    QCoreApplication::processEvents();
    // The windows the orders took away wait for an event loop to delete them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fa_Pil_Reinitialiser();
    return 0;
}
