// A print station's memory over its life: the program is started as a
// process without a display, one host on one TCP connection runs 3,000 small
// editions (an invoice printed to PDF each, direct print), and the resident
// memory is read every 100 editions. Then a large edition (a model of 20,000
// one-character frames printed to PDF): the memory before it, at its peak,
// and once it has ended.
//
// Usage: soak [editions [frames]]   (default 3000 editions, 20000 frames;
// frames 0 skips the large edition). BRIVALIN_JOURNAL=1 runs with the file
// log on; BRIVALIN_LANCEUR="heaptrack -o /tmp/x" starts the program through
// that command (its memory figures are then those of the command).
//
// soak station [editions]: the same small editions, twice, on the stations
// that keep the window of a direct print after its ENDPRINT: a print-server
// station (DefPoste=20), then a print station with Fermeture_Auto=1 whose
// host never reads DocFinal (it polls exec_ok). Each run gives the memory
// grown after the first 30 editions and the time of the last 100 editions
// against that of editions 31 to 130.

#include "bench/BenchHotes.h"
#include "document/ColPages.h"
#include "hostlink/frmSocketTCP.h"
#include "platform/Cp1252.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>

namespace {

// A line of /proc/<pid>/status in KiB, 0 when unknown.
qint64 statutKo(qint64 pid, const char* cle)
{
    return std::max<qint64>(0, banc::memoireProcessusKo(cle, pid));
}

// A host whose large edition may take minutes.
class Hote : public banc::HoteTcp
{
public:
    Hote() { attenteMs = 600000; }
    // An edition to PDF; true when the host reads back its spool name.
    bool edition(const QString& modele, const QString& lot, const QStringList& corps)
    {
        QStringList o{"SETDEVICE(PDF)", "STARTPRINT(" + modele + ",,x,3)", "SETSPOOLNAME(" + lot + ")"};
        o << corps << "ENDPRINT";
        for (const QString& m : o)
            if (envoyer(m) != QLatin1String("OK"))
                return false;
        return envoyer(QStringLiteral("GETVAR DocFinal")) == lot;
    }
    // The same edition read back through exec_ok only, as a host that
    // never reads DocFinal.
    bool editionSansDocFinal(const QString& modele, const QString& lot, const QStringList& corps)
    {
        QStringList o{"SETDEVICE(PDF)", "STARTPRINT(" + modele + ",,x,3)", "SETSPOOLNAME(" + lot + ")"};
        o << corps << "ENDPRINT";
        for (const QString& m : o)
            if (envoyer(m) != QLatin1String("OK"))
                return false;
        return envoyer(QStringLiteral("GETVAR exec_ok")) == QLatin1String("OK");
    }
};

// The program started in `racine` on `port` as a station `poste`, with
// automatic close on or off; false when it could not be started.
bool demarrer(QProcess& p, const QString& racine, quint16 port, const char* poste, bool fermetureAuto)
{
    const QString programme = QCoreApplication::applicationDirPath() + "/../brivalin";
    banc::preparerStation(racine, port, poste, qEnvironmentVariable("BRIVALIN_JOURNAL") == "1");
    {
        QSettings s(racine + "/config/Korvan Software/Brivalin.ini", QSettings::IniFormat);
        s.setValue("Configuration/Fermeture_Auto", fermetureAuto ? "1" : "0");
        s.setValue("Configuration/Version", "1.8");
    }
    QProcessEnvironment env = banc::environnementProgramme(racine);
    env.insert("XDG_CONFIG_DIRS", racine + "/machine");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList lanceur = QProcess::splitCommand(qEnvironmentVariable("BRIVALIN_LANCEUR"));
    if (lanceur.isEmpty()) {
        p.start(programme, {});
    } else {
        const QString commande = lanceur.takeFirst();
        p.start(commande, lanceur << programme);
    }
    if (!p.waitForStarted(10000)) {
        std::printf("the program %s could not be started\n", qPrintable(programme));
        return false;
    }
    return true;
}

// The body of small edition n.
QStringList corpsPetite(int n)
{
    return {QStringLiteral("NEWHEADER(F%1)").arg(n), QStringLiteral("SETFIELD(Numero,0,F%1)").arg(n),
            QStringLiteral("SETFIELD(Nom,0,Client %1)").arg(n), "SETFIELD(Ville,0,Lyon)",
            QStringLiteral("SETFIELD(Total,0,%1.50)").arg(n)};
}

// One station run: `editions` small editions whose host never reads
// DocFinal; 1 when one failed.
int station(const QString& racine, const char* nom, const char* poste, bool fermetureAuto, int editions)
{
    QDir(racine).removeRecursively();
    const quint16 port = banc::portLibre();
    QProcess p;
    if (!demarrer(p, racine, port, poste, fermetureAuto))
        return 1;
    const qint64 pid = p.processId();
    Hote h;
    if (!h.connecter(port)) {
        std::printf("could not connect to the program on port %u\n", port);
        return 1;
    }
    std::printf("%s (DefPoste=%s, Fermeture_Auto=%d): %d editions of one invoice to PDF over one TCP connection, "
                "DocFinal never read\n",
                nom, poste, fermetureAuto ? 1 : 0, editions);
    std::printf("  %9s %12s %14s %12s\n", "editions", "VmRSS KiB", "per 100 (KiB)", "last 100 s");
    QElapsedTimer t;
    t.start();
    qint64 apres30 = 0, precedent = statutKo(pid, "VmRSS:"), dernier = 0;
    qint64 debut31 = 0, fin130 = 0, debutDerniers = 0, debutCent = 0;
    for (int n = 1; n <= editions; ++n) {
        if (n == 31)
            debut31 = t.elapsed();
        if (n == editions - 99)
            debutDerniers = t.elapsed();
        const QString lot = QStringLiteral("Lot%1").arg(n);
        if (!h.editionSansDocFinal(QStringLiteral("Facture"), lot, corpsPetite(n))
            || !QFile::remove(racine + "/editions/" + lot + ".pdf")) {
            std::printf("edition %d failed\n", n);
            return 1;
        }
        if (n == 30)
            apres30 = statutKo(pid, "VmRSS:");
        if (n == 130)
            fin130 = t.elapsed();
        if (n % 100 == 0) {
            dernier = statutKo(pid, "VmRSS:");
            std::printf("  %9d %12lld %+14lld %12.2f\n", n, dernier, dernier - precedent,
                        double(t.elapsed() - debutCent) / 1000.0);
            std::fflush(stdout);
            precedent = dernier;
            debutCent = t.elapsed();
        }
    }
    const qint64 finDerniers = t.elapsed();
    const double premiers = double(fin130 - debut31) / 1000.0;
    const double derniers = double(finDerniers - debutDerniers) / 1000.0;
    std::printf("  after edition 30: %lld KiB; after edition %d: %lld KiB; growth %+lld KiB (target <= 1024)\n",
                apres30, editions, dernier, dernier - apres30);
    std::printf("  editions 31-130: %.2f s; last 100: %.2f s; ratio %.2f (target <= 1.2); %.1f editions/s\n", premiers,
                derniers, premiers > 0 ? derniers / premiers : 0.0, editions / (double(finDerniers) / 1000.0));
    h.envoyer(QStringLiteral("STOPBRIVALIN"));
    h.s.disconnectFromHost();
    if (!p.waitForFinished(30000))
        p.kill();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    banc::Processus processus(argc, argv, true);
    const QString racine = processus.dossier();
    if (argc > 1 && QByteArray(argv[1]) == "station") {
        const int editions = argc > 2 ? std::max(230, atoi(argv[2])) : 3000;
        if (station(racine + "/serveur", "print-server station", "20", false, editions) != 0)
            return 1;
        return station(racine + "/fermeture", "print station with automatic close", "10", true, editions);
    }
    const int editions = argc > 1 ? std::max(100, atoi(argv[1])) : 3000;
    const int cadres = argc > 2 ? std::max(0, atoi(argv[2])) : 20000;
    if (cadres > 0) {
        QDir().mkpath(racine + "/modeles");
        if (banc::ecrireModeleUnCaractere(racine + "/modeles", QStringLiteral("Grand"), cadres).isEmpty()) {
            std::printf("the large model could not be written\n");
            return 1;
        }
    }
    const quint16 port = banc::portLibre();
    QProcess p;
    if (!demarrer(p, racine, port, "10", false))
        return 1;
    const qint64 pid = p.processId();
    Hote h;
    if (!h.connecter(port)) {
        std::printf("could not connect to the program on port %u\n", port);
        return 1;
    }

    auto petite = [&h, &racine](int n) {
        const QString lot = QStringLiteral("Lot%1").arg(n);
        const bool ok = h.edition(QStringLiteral("Facture"), lot, corpsPetite(n));
        // The station's disk stays as it was: each PDF goes once written.
        const bool pdf = QFile::remove(racine + "/editions/" + lot + ".pdf");
        return ok && pdf;
    };

    std::printf("%d editions of one invoice to PDF over one TCP connection, file log %s\n", editions,
                qEnvironmentVariable("BRIVALIN_JOURNAL") == "1" ? "on" : "off");
    std::printf("  %9s %12s %14s\n", "editions", "VmRSS KiB", "per 100 (KiB)");
    QElapsedTimer t;
    t.start();
    qint64 apres30 = 0, precedent = statutKo(pid, "VmRSS:"), dernier = 0;
    std::printf("  %9d %12lld %14s\n", 0, precedent, "");
    for (int n = 1; n <= editions; ++n) {
        if (!petite(n)) {
            std::printf("edition %d failed\n", n);
            return 1;
        }
        if (n == 30)
            apres30 = statutKo(pid, "VmRSS:");
        if (n % 100 == 0) {
            dernier = statutKo(pid, "VmRSS:");
            std::printf("  %9d %12lld %+14lld\n", n, dernier, dernier - precedent);
            std::fflush(stdout);
            precedent = dernier;
        }
    }
    const double secondes = double(t.elapsed()) / 1000.0;
    std::printf("  after edition 30: %lld KiB; after edition %d: %lld KiB; growth %+lld KiB (target <= 1024)\n",
                apres30, editions, dernier, dernier - apres30);
    std::printf("  per edition after the first 30: %+.3f KiB; %.1f editions/s\n",
                double(dernier - apres30) / double(editions - 30), editions / secondes);

    if (cadres > 0) {
        QStringList corps{"NEWHEADER(G1)"};
        const qint64 avant = statutKo(pid, "VmRSS:");
        const qint64 picAvant = statutKo(pid, "VmHWM:");
        QElapsedTimer tg;
        tg.start();
        if (!h.edition(QStringLiteral("Grand"), QStringLiteral("Grand1"), corps)) {
            std::printf("the large edition failed\n");
            return 1;
        }
        const double sg = double(tg.elapsed()) / 1000.0;
        const qint64 pic = statutKo(pid, "VmHWM:");
        // What the program keeps once the edition is over and it waits.
        QThread::msleep(500);
        h.envoyer(QStringLiteral("GETVAR version"));
        const qint64 fin = statutKo(pid, "VmRSS:");
        std::printf("large edition: a model of %d one-character frames to PDF (%.1f s)\n", cadres, sg);
        std::printf("  VmRSS before : %lld KiB\n", avant);
        std::printf("  VmHWM peak   : %lld KiB%s\n", pic, pic > picAvant ? "" : " (peak of the earlier run)");
        std::printf("  VmRSS after  : %lld KiB (%+lld KiB against before)\n", fin, fin - avant);
        // A second large edition: what the first left behind is reused.
        if (!h.edition(QStringLiteral("Grand"), QStringLiteral("Grand2"), corps)) {
            std::printf("the second large edition failed\n");
            return 1;
        }
        QThread::msleep(500);
        h.envoyer(QStringLiteral("GETVAR version"));
        const qint64 fin2 = statutKo(pid, "VmRSS:");
        std::printf("  VmRSS after a second one: %lld KiB (%+lld KiB against before)\n", fin2, fin2 - avant);
    }
    h.envoyer(QStringLiteral("STOPBRIVALIN"));
    h.s.disconnectFromHost();
    if (!p.waitForFinished(30000))
        p.kill();
    return 0;
}
