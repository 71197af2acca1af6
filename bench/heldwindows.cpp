// A print station that keeps its on-screen editions: the program is started
// as a process without a display (DefPoste 10, file log off, or on with the
// argument "journal"), and one TCP host sends on-screen editions (mode 1) of
// the invoice model, one after another; each leaves its window open, as
// nobody closes them. Printed: the time of STARTPRINT (from its message to
// its reply: it closes the windows an edition does not need and opens the
// model), the time the program's main thread ran for it (read from
// /proc/<pid>/schedstat, which other work on a busy machine does not
// inflate), and the time of a whole edition (STARTPRINT to the reply to
// exec_ok), each the median of the editions measured at 10, 100 and 300
// windows held, and the ratios of 300 to 10.
//
//   heldwindows [journal]

#include "bench/BenchHotes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using banc::HoteTcp;

namespace {

constexpr int kMesures = 15;   // editions measured at each level

// The time the program's main thread has run, in ms; -1 when unknown.
double tempsProgramme(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(0).toDouble() / 1e6;
}

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    banc::sansEcranParDefaut();
    QCoreApplication app(argc, argv);
    const bool journal = argc > 1 && std::strcmp(argv[1], "journal") == 0;
    const QString programme = QCoreApplication::applicationDirPath() + "/../brivalin";
    if (!QFile::exists(programme)) {
        std::printf("program not found: %s\n", qPrintable(programme));
        return 1;
    }
    QTemporaryDir dir;
    const quint16 port = banc::portLibre();
    banc::preparerStation(dir.path(), port, "10", journal);
    QProcess p;
    if (!banc::demarrerStation(p, programme, dir.path()))
        return 1;
    HoteTcp h;
    if (!h.connecter(port)) {
        std::printf("could not reach the program's TCP port\n");
        return 1;
    }
    const int niveaux[] = {10, 100, 300};
    std::printf("on-screen editions (mode 1) kept open on a print station (DefPoste 10), file log %s\n",
                journal ? "on" : "off");
    std::printf("  medians of %d editions at each level\n", kMesures);
    std::printf("  windows held   STARTPRINT ms   its run in the program ms   edition ms   RSS MB\n");
    double premierStart = 0, premierCpu = 0, premiereEdition = 0;
    int tenues = 0;   // windows held
    for (const int niveau : niveaux) {
        // Up to the level, then the measured editions.
        std::vector<double> starts, cpus, editions;
        while (tenues < niveau + kMesures) {
            const QString e = QStringLiteral("E%1").arg(tenues + 1);
            const bool mesuree = tenues >= niveau;
            const double avant = tempsProgramme(p.processId());
            QElapsedTimer t;
            t.start();
            const QString rs = h.envoyer("STARTPRINT(Facture,,x,1)");
            const double start = double(t.nsecsElapsed()) / 1e6;
            const double cpu = tempsProgramme(p.processId()) - avant;
            QString ro;
            for (const QString& o : {"SETSPOOLNAME(" + e + ")", "NEWHEADER(" + e + ")", "SETFIELD(Numero,0," + e + ")",
                                     "SETFIELD(Nom,0,Client " + e + ")", QStringLiteral("ENDPRINT")})
                if (const QString r = h.envoyer(o); r != QLatin1String("OK"))
                    ro = o + " : " + r;
            const QString etat = h.envoyer("GETVAR exec_ok");
            const double edition = double(t.nsecsElapsed()) / 1e6;
            if (rs != QLatin1String("OK") || !ro.isEmpty() || etat != QLatin1String("OK")) {
                std::printf("edition %d failed: STARTPRINT %s %s exec_ok %s\n", tenues + 1, qPrintable(rs),
                            qPrintable(ro), qPrintable(etat));
                return 1;
            }
            ++tenues;
            if (mesuree) {
                starts.push_back(start);
                cpus.push_back(cpu);
                editions.push_back(edition);
            }
        }
        const double s = mediane(starts), c = mediane(cpus), ed = mediane(editions);
        if (niveau == niveaux[0]) {
            premierStart = s;
            premierCpu = c;
            premiereEdition = ed;
        }
        std::printf("  %12d   %13.1f   %25.1f   %10.1f   %6.1f\n", niveau, s, c, ed,
                    banc::memoireProcessusKo("VmRSS:", p.processId()) / 1024.0);
        std::fflush(stdout);
        if (niveau == niveaux[std::size(niveaux) - 1] && premierStart > 0 && premierCpu > 0 && premiereEdition > 0)
            std::printf("  300 windows against 10: STARTPRINT x%.2f, its run in the program x%.2f, edition x%.2f\n",
                        s / premierStart, c / premierCpu, ed / premiereEdition);
    }
    // Its windows are of no use: no stop saves them.
    p.kill();
    p.waitForFinished(20000);
    return 0;
}
