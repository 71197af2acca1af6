// libFuzzer target: the orders a host sends while the user zooms the window
// a direct print kept. A print-server station keeps the window of its last
// direct print; the user zooms it, the zoom lets events run, and each line
// of the input (Windows-1252, at most 255 characters) arrives then, as a
// carrier hands it over, running inside the zoom. The window may be taken
// away by those orders (the next STARTPRINT does so) but must stay whole
// until the zoom has returned. After each input the windows are closed and
// the dispatcher starts afresh.

#include "HostFuzzSupport.h"

#include "hostlink/Conversation.h"
#include "hostlink/ModTour.h"
#include "services/ModApplication.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    hostfuzz::start("keptwindow_fuzz", 20);   // the window of a direct print is kept
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hostfuzz::beginInput();
    for (const char* o : {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "NEWHEADER(F1)", "SETFIELD(Nom,0,Dupont)",
                          "ENDPRINT"})
        fa_Pil_Executer_ordre(QString::fromLatin1(o));
    const QPointer<frmDoc> kept = tour::fa_Conversation().fenetreGardee;

    const QStringList messages = hostfuzz::messages(data, size, 50);
    if (kept) {
        int16_t zoom = 0;
        while (fa_App_Code_zoom(zoom) == kept->x_ZoomCode)
            ++zoom;
        // The user's zoom, from the event loop; the host's orders come while
        // it lets events run.
        QEventLoop loop;
        QTimer::singleShot(0, hostfuzz::mainWindow(), [&] {
            QTimer::singleShot(0, hostfuzz::mainWindow(), [&] {
                for (const QString& message : messages)
                    fa_Pil_Executer_ordre(message);
            });
            if (kept)
                kept->mnu_Zoom_Click(zoom);
            loop.quit();
        });
        loop.exec();
    }

    hostfuzz::endInput();
    return 0;
}
