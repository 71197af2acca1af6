// libFuzzer target: the orders a host sends while the user works in the
// window a direct print kept. A print-server station keeps the window of its
// last direct print; the user zooms it, then prints it: the fill of its
// first sheet's copy (one is added when the sheet has none) lets events run
// after each frame and reads its window again after each. Each line of the
// input (Windows-1252, at most 255 characters) arrives during the first
// yield of that fill, as a carrier hands it over. The window may be
// taken away by those orders (the next STARTPRINT does so) but must stay
// whole until the user's action has returned, through every yield of it.
// After each input the windows are closed and the dispatcher starts afresh.

#include "HostFuzzSupport.h"

#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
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
    if (kept && kept->x_Doc && kept->x_Doc->Pages().Count() >= 1) {
        int16_t zoom = 0;
        while (fa_App_Code_zoom(zoom) == kept->x_ZoomCode)
            ++zoom;
        ColExemps& copies = kept->x_Doc->Pages().Item(1)->Exemps();
        if (copies.Count() == 0)
            copies.Add(QString());
        // The user's zoom, then the print of the first sheet's first copy,
        // from the event loop; the host's orders come at the fill's first
        // yield.
        QEventLoop loop;
        QTimer::singleShot(0, hostfuzz::mainWindow(), [&] {
            if (kept)
                kept->mnu_Zoom_Click(zoom);
            QTimer::singleShot(0, hostfuzz::mainWindow(), [&] {
                for (const QString& message : messages)
                    fa_Pil_Executer_ordre(message);
            });
            if (kept)
                kept->fa_Doc_Remplir_cadres_exemplaire(1, 1);
            loop.quit();
        });
        loop.exec();
    }

    hostfuzz::endInput();
    return 0;
}
