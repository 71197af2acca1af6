// Print stations that keep their on-screen editions: three programs are
// started as processes without a display (DefPoste 10, file log off, or on
// with the argument "journal"), and a TCP host sends each on-screen
// editions (mode 1) of the invoice model until it holds 10, 100 and 300
// windows, as nobody closes them. Then each takes one more edition in turn,
// fifteen rounds, so that the three are measured under the same load of the
// machine. Printed for each: the time of STARTPRINT (from its message to
// its reply: it closes the windows an edition does not need and opens the
// model), the time the program's main thread ran for it (read from
// /proc/<pid>/schedstat, which other work on a busy machine inflates less),
// and the time of a whole edition (STARTPRINT to the reply to exec_ok),
// each the median of the fifteen, and the ratios of 300 windows to 10.
//
//   heldwindows [journal]

#include "bench/BenchHotes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using banc::HoteTcp;

namespace {

constexpr int kTours = 15;   // editions measured on each station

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

struct Station {
    int fenetres = 0;   // windows held
    QTemporaryDir dir;
    QProcess p;
    HoteTcp h;
    std::vector<double> starts, cpus, editions;

    // One on-screen edition; false, said on the output, when it failed.
    bool edition(bool mesuree)
    {
        const QString e = QStringLiteral("E%1").arg(fenetres + 1);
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
            std::printf("edition %d failed: STARTPRINT %s %s exec_ok %s\n", fenetres + 1, qPrintable(rs),
                        qPrintable(ro), qPrintable(etat));
            return false;
        }
        ++fenetres;
        if (mesuree) {
            starts.push_back(start);
            cpus.push_back(cpu);
            editions.push_back(edition);
        }
        return true;
    }
};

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
    const std::array<int, 3> niveaux{10, 100, 300};
    std::vector<std::unique_ptr<Station>> stations;
    quint16 port = banc::portLibre();
    for (size_t i = 0; i < niveaux.size(); ++i) {
        auto s = std::make_unique<Station>();
        // Each station its own port, above the one before.
        while (port != 0 && !QTcpServer().listen(QHostAddress::LocalHost, port))
            ++port;
        banc::preparerStation(s->dir.path(), port, "10", journal);
        if (!banc::demarrerStation(s->p, programme, s->dir.path()))
            return 1;
        if (!s->h.connecter(port)) {
            std::printf("could not reach a program's TCP port\n");
            return 1;
        }
        ++port;
        while (s->fenetres < niveaux[i])
            if (!s->edition(false))
                return 1;
        stations.push_back(std::move(s));
    }
    for (int tour = 0; tour < kTours; ++tour)
        for (auto& s : stations)
            if (!s->edition(true))
                return 1;
    std::printf("on-screen editions (mode 1) kept open on print stations (DefPoste 10), file log %s\n",
                journal ? "on" : "off");
    std::printf("  medians of %d editions on each station, taken in turn\n", kTours);
    std::printf("  windows held   STARTPRINT ms   its run in the program ms   edition ms   RSS MB\n");
    for (size_t i = 0; i < stations.size(); ++i) {
        const Station& s = *stations[i];
        std::printf("  %5d to %3d   %13.1f   %25.1f   %10.1f   %6.1f\n", niveaux[i], s.fenetres - 1,
                    mediane(s.starts), mediane(s.cpus), mediane(s.editions),
                    banc::memoireProcessusKo("VmRSS:", s.p.processId()) / 1024.0);
    }
    const Station& a = *stations.front();
    const Station& b = *stations.back();
    std::printf("  300 windows against 10: STARTPRINT x%.2f, its run in the program x%.2f, edition x%.2f\n",
                mediane(b.starts) / mediane(a.starts), mediane(b.cpus) / mediane(a.cpus),
                mediane(b.editions) / mediane(a.editions));
    // Their windows are of no use: no stop saves them.
    for (auto& s : stations) {
        s->p.kill();
        s->p.waitForFinished(20000);
    }
    return 0;
}
