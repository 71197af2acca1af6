#include "platform/AppError.h"
#include "platform/AppFolders.h"
#include "platform/MemoryTuning.h"
#include "platform/MsgBox.h"
#include "platform/SettingsStore.h"
#include "platform/SystemInfo.h"
#include "platform/barcode/BarcodeFonts.h"
#include "services/ModApplication.h"
#include "services/ModComOutils2.h"
#include "shell/ModDocRecents.h"
#include "services/ModJournal.h"
#include "shell/frmComTrace.h"
#include "shell/frmMain.h"
#include "shell/BrivalinApplication.h"
#include "services/global.h"
#include "services/ModComOutils1.h"
#include "rules/ClaScript.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the event loop, so a print station run without a
// display stops cleanly when its service is stopped.
void quitOnTerminate()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char c;
        [[maybe_unused]] auto n = ::read(g_signalPipe[0], &c, 1);
        fa_App_Tracer(QStringLiteral("Arrêt demandé"));
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
} // namespace

// The program starts, reads its settings into the globals and writes its
// start lines into the log file "Brivalin.log" of the log folder. With a
// display it then shows the main window (a design station opens a new model)
// and runs until the main window closes; without one it runs the same way on
// the offscreen platform (a print station waits for its host) until it is
// ended (SIGTERM or SIGINT).
//
// Two environment variables of our own serve screenshots and checks:
// BRIVALIN_OUVRIR=<file> opens that file once the main window is up, and
// BRIVALIN_CAPTURE=<png> writes a picture of the main window and ends.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    memorytuning::keepFreedMemory();
    BrivalinApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvan Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Brivalin"));
    // Coded fields print their barcode texts in the fonts the program ships.
    barcode::registerBarcodeFonts();

    // Boxes nobody can answer go to the log; with no log at all, to the console.
    frmComTrace::brancher();
    msgbox::setLogSink([](const QString& line) {
        fa_App_Tracer(line);
        if (!g_Journal && !g_Trace_console)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    });

    fc_Charger_configuration();
    g_Version_Windows = systeminfo::versionName();
    g_UserName = systeminfo::userName();
    g_SessionName = systeminfo::sessionName();
    g_ProcessId = systeminfo::processId();
    fc_RechercherLecteurs(g_Lecteurs_locaux);
    // The one shared evaluator, kept until the end of the program.
    auto script = std::make_unique<ClaScript>();
    g_Script = script.get();

    // The file log is on for the start, whatever the setting says.
    const int16_t journal = g_Journal;
    g_Journal = -1;
    QString logPath;
    if (fa_App_Preparer_dossier_journaux()) {
        try {
            fa_App_Ouvrir_journal(QStringLiteral("Brivalin"));
            logPath = g_Journal_chemin;
        } catch (const std::exception& e) {
            msgbox::show(QStringLiteral("Impossible d'ouvrir le journal de démarrage : ") + apperr::describe(e),
                         msgbox::Exclamation);
        }
    }
    fa_App_Tracer(QStringLiteral("Démarrage de Brivalin ") + fa_App_Version());
    fa_App_Tracer(QStringLiteral("Système : ") + g_Version_Windows + QStringLiteral(", plateforme ")
                  + QGuiApplication::platformName());
    fa_App_Tracer(QStringLiteral("Utilisateur : ") + systeminfo::userName() + QStringLiteral(", session ")
                  + QString::number(systeminfo::sessionNumber()) + QStringLiteral(" (")
                  + systeminfo::sessionName() + QStringLiteral("), processus ")
                  + QString::number(systeminfo::processId()));
    fa_App_Tracer(QStringLiteral("Programme : ") + appfolders::programFolder());
    fa_App_Tracer(QStringLiteral("Paramètres : ") + settingsstore::userFile(kAppli)
                  + QStringLiteral(" (machine : ") + settingsstore::systemConfigFolder() + QStringLiteral(")"));
    fa_App_Tracer(QStringLiteral("Personnalisation : ") + QString::number(g_Personnalisation)
                  + QStringLiteral(", poste : ") + QString::number(g_DefPoste)
                  + QStringLiteral(", journal : ") + QString::number(journal));
    fa_App_Tracer(QStringLiteral("Modèles : ") + g_Racine_Documents);
    fa_App_Tracer(QStringLiteral("Catalogues : ") + g_Racine_Catalogues);
    fa_App_Tracer(QStringLiteral("Editions : ") + g_Racine_Editions);
    fa_App_Tracer(QStringLiteral("Journaux : ") + g_Racine_Journaux);
    fa_App_Tracer(QStringLiteral("Port TCP : ") + QString::number(g_Port_TCP)
                  + QStringLiteral(", limite buffer : ") + QString::number(g_LimiteBuffer)
                  + QStringLiteral(", réduction : ") + QString::number(g_MainMini)
                  + QStringLiteral(", fermeture auto : ") + QString::number(g_FermetureAuto));
    fa_App_Tracer(QStringLiteral("Fin du démarrage"));
    fa_App_Fermer_journal();
    g_Journal = journal;

    if (!logPath.isEmpty())
        std::fprintf(stderr, "Journal : %s\n", qPrintable(logPath));

    const QString capture = qEnvironmentVariable("BRIVALIN_CAPTURE");
    quitOnTerminate();

    fa_App_Charger_DocRecents();
    frmMain main;
    main.fa_Main_Demarrer();
    const QString ouvrir = qEnvironmentVariable("BRIVALIN_OUVRIR");
    if (!ouvrir.isEmpty())
        main.fa_Main_Ouvrir_document(ouvrir, 0);
    if (!capture.isEmpty()) {
        QTimer::singleShot(1500, &main, [&main, capture] {
            const bool ok = main.grab().save(capture, "PNG");
            std::fprintf(stderr, "Capture : %s%s\n", qPrintable(capture), ok ? "" : " (échec)");
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    const int code = app.exec();
    g_Script = nullptr;
    return code;
}
