#include "platform/MemoryTuning.h"
#include "platform/MsgBox.h"
#include "platform/PreviousInstance.h"
#include "platform/Yield.h"
#include "platform/barcode/BarcodeFonts.h"
#include "services/ModJournal.h"
#include "shell/frmComTrace.h"
#include "shell/frmMain.h"
#include "shell/BrivalinApplication.h"
#include "shell/ModArret.h"
#include "shell/ModDemarrage.h"
#include "hostlink/ModLiaisons.h"
#include "edition/frmApercu.h"
#include "services/global.h"

#include <QApplication>
#include <QPixmapCache>
#include <QStyle>
#include <QTimer>
#include <cstdio>
#include <sys/prctl.h>


namespace {
// The termination signals are blocked before anything of the program or of
// its libraries is initialised (those initialisers take most of the start
// before main): from the loader's hand-over, a signal waits for its handler.
// The process is named after the file it runs, `programme/brivalin` beside
// the launcher `brivalin` (shell/lanceur.cpp): `brivalin` from its first
// instant, as `ps`, `pgrep -x` and `killall` know it. A copy of the program
// proper under another file name takes that name back here.
void bloquerAuChargement(int, char**, char**)
{
    fa_App_Bloquer_signaux();
    prctl(PR_SET_NAME, "brivalin", 0, 0, 0);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const s_bloquerAuChargement)(int, char**, char**) =
    bloquerAuChargement;
} // namespace

// The program starts (fa_App_Initialiser: settings, run-time state, first
// run, version record), refuses a second instance of the same user and
// session, and, with the file log on, writes its start lines into the log
// file "Brivalin.log" of the log folder. With a display it then shows the
// main window (a design station opens a new model) and runs until the main
// window closes; without one it runs the same way on the offscreen platform
// (a print station waits for its host) until it is ended: SIGTERM, SIGINT or
// SIGHUP end it cleanly whatever is open, from the first line of main
// (shell/ModArret.h).
// Nothing waits for a user before the host carriers listen: a warning of the
// start log (a log folder that cannot be made) is shown once the event loop
// runs.
//
// Two environment variables of our own serve screenshots and checks:
// BRIVALIN_OUVRIR=<file> opens that file once the main window is up (and
// previews it when BRIVALIN_APERCU is set), and BRIVALIN_CAPTURE=<png> writes
// a picture of the main window (of the preview window when it is shown) and ends.
int main(int argc, char** argv)
{
    // A termination signal waits (from the loader's hand-over, and again
    // here) until its handler is armed, just after the application object:
    // from the first instant the program ends cleanly.
    fa_App_Bloquer_signaux();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    memorytuning::keepFreedMemory();
    BrivalinApplication app(argc, argv);
    // Ended cleanly from here on: a signal that comes during the start (its
    // first-run screens included) ends it as it ends the main loop.
    const yield::MainLoop boucle;
    fa_App_Armer_signaux();
    QCoreApplication::setOrganizationName(QStringLiteral("Korvan Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Brivalin"));
    // The icon every window and dialog takes, the first-run screens included.
    QApplication::setWindowIcon(app.style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // Qt's own dialogs (file, printer, font, colour) speak French as well.
    fa_App_Traduire_Qt();
    // Coded fields print their barcode texts in the fonts the program ships.
    barcode::registerBarcodeFonts();

    // Without a display nothing drawn is ever seen: drawn widget parts are
    // not cached, where a print station's windows, one per edition, would
    // only fill the cache (and cost time).
    if (!msgbox::interactive())
        QPixmapCache::setCacheLimit(0);

    // Boxes nobody can answer go to the log; with no log at all, to the console.
    frmComTrace::brancher();
    msgbox::setLogSink([](const QString& line) {
        fa_App_Tracer(line);
        if (!g_Journal && !g_Trace_console)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    });

    // Settings, run-time state, system check, first run or version record,
    // system path: an abandoned start ends here without saving anything.
    if (!fa_App_Initialiser())
        return 0;
    // A second start of the same user and session ends at once, silently,
    // before it could take the host carriers' port.
    if (!previousinstance::acquire())
        return 0;

    // What was logged while no log file was open (after the last edition of
    // a print server: its stop, other hosts' orders) goes into the
    // program's own log file at the end, after every window has gone.
    struct FinJournal {
        ~FinJournal() { fa_App_Vider_journal(QStringLiteral("Brivalin")); }
    } finJournal;

    const QString capture = qEnvironmentVariable("BRIVALIN_CAPTURE");

    frmMain main;
    main.fa_Main_Placer();
    // The DDE carrier frmComCnDDE, the TCP carrier frmSocketTCP (it listens
    // at once) and the hidden preview window frmApercu are loaded here, in
    // this order, each registered with main.fa_Main_Ajouter_porteur (the
    // preview window with unload false).
    fa_Pil_Charger_porteurs(&main);
    main.fa_Main_Ajouter_porteur(frmApercu::instance(), false);
    // The start log closes the start: it says which carriers listen, and on
    // which port.
    const QString logPath = fa_App_Journal_demarrage();
    if (!logPath.isEmpty())
        std::fprintf(stderr, "Journal : %s\n", qPrintable(logPath));

    main.fa_Main_Demarrer();
    QTimer::singleShot(0, &main, [] { fa_App_Avertir_demarrage(); });
    const QString ouvrir = qEnvironmentVariable("BRIVALIN_OUVRIR");
    if (!ouvrir.isEmpty()) {
        frmDoc* doc = main.fa_Main_Ouvrir_document(ouvrir, 0);
        if (doc && !qEnvironmentVariableIsEmpty("BRIVALIN_APERCU"))
            doc->mnu_Apercu_Click();
    }
    if (!capture.isEmpty()) {
        QTimer::singleShot(1500, &main, [&main, capture] {
            QWidget* vue = frmApercu::instance()->isVisible() ? static_cast<QWidget*>(frmApercu::instance()) : &main;
            const bool ok = vue->grab().save(capture, "PNG");
            std::fprintf(stderr, "Capture : %s%s\n", qPrintable(capture), ok ? "" : " (échec)");
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    int code = 0;
    // A stop asked while the start let events run ends it here.
    if (!yield::programEnding())
        code = app.exec();
    // Nothing of the program runs any more: what is still open closes.
    fa_App_Terminer(&main);
    return code;
}
