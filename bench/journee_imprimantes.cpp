// A site's day of three hosts on one print station: two over TCP, which
// take turns on the carrier (one connected at a time, each for a batch of
// editions), and one over the local socket, each choosing its own printer
// (a queue of a private CUPS server of the run, scripts/cups-private, each
// queue keeping its jobs in a folder of its own) between the others'
// orders: the local host's SETDEVICE before a TCP host's edition and its own
// edition after it, or a TCP host's SETDEVICE run before the local host's
// whole edition. Every fifth round the TCP host names no printer, and prints
// on the system's default. The station has no display (DefPoste 10: a
// print-server station stops when its TCP host leaves); the editions are
// direct prints of mode 4, which arm no stop when their host leaves. Printed: for each host, its editions, how many
// read OK, and where their jobs went: on the printer it chose, on another
// printer of the run, or nowhere; and the time taken. Then, from the
// editions' archived logs once the program has ended, the carriers' own
// lines found in them and another host's SETDEVICE lines (both expected 0).
//
//   journee_imprimantes [editions = 1000]

#include "bench/BenchHotes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

using banc::HoteLocal;
using banc::HoteTcp;

namespace {

struct Hote {
    QString nom;
    QString file;       // the queue it chooses
    int editions = 0;
    int ok = 0;
    QStringList spools = {}; // its editions that chose a printer
    QStringList spoolsDefaut = {};   // its editions that named none
};

bool lancer(const QString& programme, const QStringList& args, const QString& serveur, QString* sortie = nullptr)
{
    QProcess p;
    if (!serveur.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVER", serveur);
        p.setProcessEnvironment(env);
    }
    p.start(programme, args);
    const bool fait = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (sortie)
        *sortie = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return fait;
}

// The spool names of the jobs a queue's folder holds (<job id>-<title>.pdf).
QStringList titres(const QString& dossier)
{
    QStringList out;
    for (const QString& n : QDir(dossier).entryList({"*.pdf"}, QDir::Files))
        out << n.section(QLatin1Char('-'), 1).chopped(4);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    banc::sansEcranParDefaut();
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? std::max(30, atoi(argv[1])) : 1000;
    const QString programme = QCoreApplication::applicationDirPath() + "/../brivalin";
    if (!QFile::exists(programme)) {
        std::printf("program not found: %s\n", qPrintable(programme));
        return 1;
    }
    QTemporaryDir dir(QDir::tempPath() + "/journee-XXXXXX");
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                          | QFileDevice::ExeGroup);
    const QString cups = dir.path() + "/cups";
    const QString script = QStringLiteral(BRIVALIN_SOURCE_DIR) + "/scripts/cups-private";
    QString serveur;
    if (!lancer(script, {"start", cups}, QString(), &serveur) || serveur.isEmpty()) {
        std::printf("the private CUPS server did not start (scripts/cups-private)\n");
        return 1;
    }
    struct Arret {
        QString script, cups;
        ~Arret() { lancer(script, {"stop", cups}, QString()); }
    } arret{script, cups};

    Hote local{"local", "JourneeLocal"}, tcp1{"TCP 1", "JourneeTcp1"}, tcp2{"TCP 2", "JourneeTcp2"};
    for (Hote* h : {&local, &tcp1, &tcp2}) {
        const QString dossier = cups + "/" + h->file;
        QDir().mkpath(dossier);
        if (!lancer("lpadmin", {"-p", h->file, "-E", "-v", "brivalin-dossier:" + dossier}, serveur)) {
            std::printf("queue %s could not be made\n", qPrintable(h->file));
            return 1;
        }
    }

    const QString racine = dir.path() + "/station";
    banc::preparerStation(racine, banc::portLibre(), "10", true);
    QProcess p;
    p.setProcessEnvironment([&] {
        QProcessEnvironment env = banc::environnementProgramme(racine);
        env.insert("CUPS_SERVER", serveur);
        return env;
    }());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(programme, {});
    if (!p.waitForStarted(10000)) {
        std::printf("the program did not start\n");
        return 1;
    }
    const quint16 port = quint16(QSettings(racine + "/config/Korvan Software/Brivalin.ini", QSettings::IniFormat)
                                     .value("Configuration/Port_TCP")
                                     .toInt());
    HoteLocal l;
    if (!l.connecter(banc::socketLocal(racine), 20000) || l.requete("INITIATE CnDDE") != QLatin1String("ACK")) {
        std::printf("could not reach the program's local socket\n");
        return 1;
    }
    auto edition = [](const QString& spool) {
        return QStringList{"STARTPRINT(Facture,,x,4)", "SETSPOOLNAME(" + spool + ")", "NEWHEADER(" + spool + ")",
                           "SETFIELD(Numero,0," + spool + ")", "ENDPRINT"};
    };
    auto executer = [&](const QStringList& ordres) {
        for (const QString& o : ordres)
            if (l.requete("EXECUTE [" + o + "]") != QLatin1String("ACK"))
                return false;
        return true;
    };
    auto envoyer = [](HoteTcp& t, const QStringList& ordres) {
        for (const QString& o : ordres)
            if (t.envoyer(o) != QLatin1String("OK"))
                return false;
        return true;
    };

    std::printf("A site's day: %d editions, 3 hosts (2 TCP taking turns, 1 local socket), each on its own printer,\n"
                "on a station without display (DefPoste 10: nobody answers a dialog) with the private CUPS server's queues\n",
                total);
    QElapsedTimer chrono;
    chrono.start();
    int faites = 0, tour = 0, fautes = 0;
    constexpr int kLot = 10;   // a TCP host's rounds before the other takes the carrier
    while (faites < total && fautes < 20) {
        Hote& th = (tour / kLot) % 2 == 0 ? tcp1 : tcp2;
        HoteTcp t;
        if (!t.connecter(port)) {
            std::printf("the TCP carrier did not take host %s\n", qPrintable(th.nom));
            QFile journal(racine + "/journaux/Brivalin.log");
            if (journal.open(QIODevice::ReadOnly))
                std::printf("%s\n", journal.readAll().right(3000).constData());
            return 1;
        }
        for (int k = 0; k < kLot && faites < total; ++k, ++tour) {
            const QString sl = QStringLiteral("L%1").arg(tour), st = QStringLiteral("T%1").arg(tour);
            const bool defaut = tour % 5 == 4;
            const QStringList choixTcp = defaut ? QStringList{} : QStringList{"SETDEVICE(" + th.file + ")"};
            bool bon = true;
            if (tour % 2 == 0) {
                // The local host chooses, a TCP host chooses and prints, the
                // local host prints.
                bon = executer({"SETDEVICE(" + local.file + ")"}) && envoyer(t, choixTcp + edition(st))
                      && executer(edition(sl));
            } else {
                // A TCP host's choice has run, the local host chooses and
                // prints, the TCP host prints.
                bon = envoyer(t, choixTcp + QStringList{"INITVARLIST"})
                      && executer(QStringList{"SETDEVICE(" + local.file + ")"} + edition(sl)) && envoyer(t, edition(st));
            }
            if (!bon) {
                ++fautes;
                std::printf("round %d: an order was not acknowledged\n", tour);
                continue;
            }
            ++local.editions;
            ++th.editions;
            local.spools << sl;
            (defaut ? th.spoolsDefaut : th.spools) << st;
            if (l.requete("REQUEST exec_ok") == QLatin1String("DATA OK"))
                ++local.ok;
            if (t.envoyer("GETVAR exec_ok") == QLatin1String("OK"))
                ++th.ok;
            faites += 2;
        }
        t.s.disconnectFromHost();
        if (t.s.state() != QAbstractSocket::UnconnectedState)
            t.s.waitForDisconnected(5000);
    }
    const double secondes = double(chrono.elapsed()) / 1000.0;

    // Every job handed over, once the queues are done with them (a generous
    // guard: what has not come within it is counted as nowhere).
    QMap<QString, QString> ou;   // spool name -> queue
    const QDeadlineTimer fin(300000);
    int attendus = 0;
    for (const Hote* h : {&local, &tcp1, &tcp2})
        attendus += int(h->spools.size() + h->spoolsDefaut.size());
    QStringList files{local.file, tcp1.file, tcp2.file};
    while (!fin.hasExpired()) {
        ou.clear();
        for (const QString& f : files)
            for (const QString& titre : titres(cups + "/" + f))
                ou.insert(titre, f);
        // The default queues of the server keep theirs together.
        for (const QString& titre : titres(cups + "/marges"))
            ou.insert(titre, QStringLiteral("(défaut)"));
        if (ou.size() >= attendus)
            break;
        QThread::msleep(500);
    }
    std::printf("  %d editions in %.1f s (%.1f ms each)\n", faites, secondes, secondes * 1000.0 / std::max(1, faites));
    std::printf("  host      queue chosen    editions  OK    on its printer  elsewhere  nowhere   no printer named: on the default / elsewhere / nowhere\n");
    int partout = 0, ailleursTotal = 0;
    for (const Hote* h : {&local, &tcp1, &tcp2}) {
        int sienne = 0, ailleurs = 0, nulle = 0;
        for (const QString& s : h->spools) {
            const QString q = ou.value(s);
            if (q == h->file)
                ++sienne;
            else if (q.isEmpty())
                ++nulle;
            else {
                ++ailleurs;
                std::printf("  %s (%s) went to %s\n", qPrintable(s), qPrintable(h->nom), qPrintable(q));
            }
        }
        int defaut = 0, defautAilleurs = 0, defautNulle = 0;
        for (const QString& s : h->spoolsDefaut) {
            const QString q = ou.value(s);
            if (q == QStringLiteral("(défaut)"))
                ++defaut;
            else if (q.isEmpty())
                ++defautNulle;
            else {
                ++defautAilleurs;
                std::printf("  %s (%s, no printer named) went to %s\n", qPrintable(s), qPrintable(h->nom), qPrintable(q));
            }
        }
        partout += sienne + defaut;
        ailleursTotal += ailleurs + defautAilleurs;
        std::printf("  %-8s  %-14s  %8d  %4d  %14d  %9d  %7d   %d / %d / %d\n", qPrintable(h->nom), qPrintable(h->file),
                    h->editions, h->ok, sienne, ailleurs, nulle, defaut, defautAilleurs, defautNulle);
    }
    std::printf("  in all: %d of %d prints on the printer their host chose (or the default when it named none), "
                "%d elsewhere\n",
                partout, attendus, ailleursTotal);
    p.terminate();
    if (!p.waitForFinished(10000))
        p.kill();

    // Each edition's archived log (<spool>.<port>.<date time>.log), once the
    // program has ended: the carriers' own lines, which belong to no
    // edition, and the lines of another host's SETDEVICE found in it, and
    // the editions whose log holds their own host's SETDEVICE.
    static const QStringList lignesPorteur = {
        "] Lecture TCP : ",        "Connexion TCP établie", "] Connexion TCP refusée", "] Connexion TCP abandonnée",
        "] Client parti : ",       "] Liaison DDE Ouverte",   "] Liaison DDE fermée",    "] Liaison DDE refusée",
        "] Erreur DDE (",          "] Arret Automatique"};
    int journaux = 0, porteur = 0, autresChoix = 0, avecSonChoix = 0, attendusChoix = 0;
    QMap<QString, int> parLigne;
    const QDir dj(racine + "/journaux");
    for (const Hote* h : {&local, &tcp1, &tcp2}) {
        attendusChoix += int(h->spools.size());
        for (const QString& spool : h->spools + h->spoolsDefaut) {
            const QStringList archives = dj.entryList({spool + "." + QString::number(port) + ".*"}, QDir::Files);
            for (const QString& n : archives) {
                QFile f(dj.filePath(n));
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                ++journaux;
                const QString t = QString::fromUtf8(f.readAll());
                for (const QString& l : lignesPorteur) {
                    const int k = int(t.count(l));
                    porteur += k;
                    if (k)
                        parLigne[l.startsWith("] ") ? l.mid(2) : l] += k;
                }
                for (const Hote* autre : {&local, &tcp1, &tcp2})
                    if (autre != h)
                        autresChoix += int(t.count("SETDEVICE(" + autre->file + ")"));
                if (h->spools.contains(spool) && t.contains("SETDEVICE(" + h->file + ")"))
                    ++avecSonChoix;
            }
        }
    }
    std::printf("  editions' logs: %d read; carrier lines in them: %d (0 expected); another host's SETDEVICE in "
                "them: %d (0 expected); editions whose log holds their own host's SETDEVICE: %d of %d\n",
                journaux, porteur, autresChoix, avecSonChoix, attendusChoix);
    for (auto it = parLigne.cbegin(); it != parLigne.cend(); ++it)
        std::printf("    %s: %d\n", qPrintable(it.key()), it.value());
    return 0;
}
