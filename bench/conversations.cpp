// A print station fed one local-socket conversation per print: the program
// is started as a process without a display, on a print-server station
// (DefPoste 20) or, with the argument "fermeture", on a station with
// automatic close (Fermeture_Auto 1), where a direct print keeps its window.
// Each conversation connects, prints one invoice directly to PDF (mode 3),
// reads exec_ok and leaves, the usual pattern of a local host. Printed: the
// program's resident memory before the first conversation, after the tenth
// and at the end, and by blocks of 50 conversations the mean time of one
// edition (from INITIATE to the reply to exec_ok) and the memory at the end
// of the block.
//
//   conversations [n = 1000] [seconds = 0: no limit] [fermeture]
//
// A limit in seconds stops the run after the block under way when it has
// passed (for a program whose editions slow down as they pile up).

#include "bench/BenchHotes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>

using banc::HoteLocal;

int main(int argc, char** argv)
{
    banc::sansEcranParDefaut();
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
    const double limite = argc > 2 ? atof(argv[2]) : 0.0;
    const bool fermeture = argc > 3 && std::strcmp(argv[3], "fermeture") == 0;
    const QString programme = QCoreApplication::applicationDirPath() + "/../brivalin";
    if (!QFile::exists(programme)) {
        std::printf("program not found: %s\n", qPrintable(programme));
        return 1;
    }
    QTemporaryDir dir;
    banc::preparerStation(dir.path(), banc::portLibre(), fermeture ? "10" : "20", false);
    QSettings(dir.path() + "/config/Korvan Software/Brivalin.ini", QSettings::IniFormat)
        .setValue("Configuration/Fermeture_Auto", fermeture ? "1" : "0");
    QProcess p;
    if (!banc::demarrerStation(p, programme, dir.path()))
        return 1;
    const QString chemin = banc::socketLocal(dir.path());
    {
        HoteLocal premier;
        if (!premier.connecter(chemin, 20000) || premier.requete("INITIATE CnDDE") != QLatin1String("ACK")) {
            std::printf("could not reach the program's local socket\n");
            return 1;
        }
    }
    QThread::msleep(200);
    const long depart = banc::memoireProcessusKo("VmRSS:", p.processId());
    long apresDix = -1;
    std::printf("%d local-socket conversations, one direct print (mode 3) each, on a %s\n", n,
                fermeture ? "station with automatic close (Fermeture_Auto 1)" : "print-server station (DefPoste 20)");
    std::printf("  RSS before the first conversation: %.1f MB\n", depart / 1024.0);
    std::printf("  block       mean ms/edition   RSS MB at its end\n");
    QElapsedTimer total;
    total.start();
    constexpr int kBloc = 50;
    double sommeBloc = 0;
    int faites = 0;
    for (int i = 1; i <= n; ++i) {
        const QString lot = QStringLiteral("Lot%1").arg(i);
        const QStringList ordres{"SETDEVICE(PDF)",      "STARTPRINT(Facture,,x,3)",      "SETSPOOLNAME(" + lot + ")",
                                 "NEWHEADER(" + lot + ")", "SETFIELD(Numero,0," + lot + ")", "SETFIELD(Nom,0,Client " + lot + ")",
                                 "ENDPRINT"};
        QElapsedTimer t;
        t.start();
        HoteLocal h;
        if (!h.connecter(chemin, 20000) || h.requete("INITIATE CnDDE") != QLatin1String("ACK")) {
            std::printf("conversation %d could not start\n", i);
            return 1;
        }
        for (const QString& o : ordres)
            if (h.requete("EXECUTE [" + o + "]") != QLatin1String("ACK")) {
                std::printf("order %s of conversation %d not acknowledged\n", qPrintable(o), i);
                return 1;
            }
        const QString etat = h.requete("REQUEST exec_ok");
        sommeBloc += double(t.nsecsElapsed()) / 1e6;
        if (etat != QLatin1String("DATA OK"))
            std::printf("conversation %d: exec_ok %s\n", i, qPrintable(etat));
        h.s.disconnectFromServer();
        QFile::remove(dir.path() + "/editions/" + lot + ".pdf");
        faites = i;
        if (i == 10)
            apresDix = banc::memoireProcessusKo("VmRSS:", p.processId());
        if (i % kBloc == 0 || i == n) {
            const int taille = i % kBloc == 0 ? kBloc : i % kBloc;
            std::printf("  %4d-%-4d   %10.1f        %8.1f\n", i - taille + 1, i, sommeBloc / taille,
                        banc::memoireProcessusKo("VmRSS:", p.processId()) / 1024.0);
            std::fflush(stdout);
            sommeBloc = 0;
            if (limite > 0 && total.elapsed() > limite * 1000.0 && i < n) {
                std::printf("  stopped after %d conversations: the limit of %.0f s has passed\n", i, limite);
                break;
            }
        }
    }
    QThread::msleep(500);
    const long fin = banc::memoireProcessusKo("VmRSS:", p.processId());
    std::printf("  RSS after the 10th conversation: %.1f MB, at the end (%d): %.1f MB\n", apresDix / 1024.0, faites,
                fin / 1024.0);
    std::printf("  total %.1f s\n", double(total.elapsed()) / 1000.0);
    p.terminate();
    if (!p.waitForFinished(10000))
        p.kill();
    return 0;
}
