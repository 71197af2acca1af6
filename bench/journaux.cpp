// Each host's logs over a long mixed run: the program is started as a
// process without a display, on a print-server station (DefPoste 20) with
// the file log on. A TCP host and a local-socket host (one conversation per
// print) each run n direct prints to PDF (mode 3), one after another, while
// both build catalogues between their prints (the TCP host after every third
// print, the local host after every fifth, in a conversation of its own), so
// that catalogues start and end during the other host's editions. Each
// edition's orders log a line of their own (a refused spool name
// "x/<spool>"). Printed once the program has ended:
// - what the hosts read: exec_ok "OK" and DocFinal their spool name, PDFs
//   written;
// - editions whose archived log is whole (one archive, its start and end
//   lines, its orders' lines), archived without their first lines, with no
//   archive, and whose own line is in no log file at all;
// - catalogues whose log is whole under its name (start and end lines, no
//   edition's lines), and catalogue logs gone.
//
//   journaux [n = 300 per host] [program = ../brivalin beside this bench]
//
// With BRIVALIN_GARDER set, the run's folders (logs, catalogues, PDFs) are
// kept and named.

#include "bench/BenchHotes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

namespace {

// A local-socket conversation begins.
bool converser(banc::HoteLocal& h, const QString& chemin)
{
    return h.connecter(chemin, 20000) && h.requete(QStringLiteral("INITIATE CnDDE")) == QLatin1String("ACK");
}

QStringList edition(const QString& spool)
{
    return {"SETDEVICE(PDF)",
            "STARTPRINT(Facture,,x,3)",
            "SETSPOOLNAME(x/" + spool + ")",
            "SETSPOOLNAME(" + spool + ")",
            "NEWHEADER(" + spool + "-1)",
            "SETFIELD(Numero,0," + spool + "-1)",
            "SETFIELD(Nom,0,Client " + spool + ")",
            "NEWHEADER(" + spool + "-2)",
            "SETFIELD(Numero,0," + spool + "-2)",
            "ENDPRINT"};
}

QStringList catalogue(const QString& nom)
{
    return {"STARTCAT(" + nom + ",Titre,1)", "ADDNODE(,N" + nom + ",Noeud,0)", "ADDVAR(N" + nom + ",A" + nom + ",A,,A,5,,0)",
            "ADDVAR(N" + nom + ",B" + nom + ",B,,N,5,,0)", "ENDCAT"};
}

// What a host read back.
struct Lu {
    std::atomic<int> ok{0};          // exec_ok "OK" and DocFinal its spool name
    std::atomic<int> catalogues{0};  // ENDCAT with exec_ok empty
    std::atomic<int> fautes{0};      // orders not acknowledged
};

QString lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool ouvertEtFerme(const QString& t)
{
    return t.startsWith(QLatin1String("KORVAN SOFTWARE")) && t.count(QStringLiteral("] ***** Début du journal *****")) == 1
           && t.count(QLatin1String("] ***** Fin du journal *****")) == 1
           && t.trimmed().endsWith(QLatin1String("] ***** Fin du journal *****"));
}

} // namespace

int main(int argc, char** argv)
{
    banc::sansEcranParDefaut();
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(3, atoi(argv[1])) : 300;
    const QString programme = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                       : QCoreApplication::applicationDirPath() + "/../brivalin";
    if (!QFile::exists(programme)) {
        std::printf("program not found: %s\n", qPrintable(programme));
        return 1;
    }
    QTemporaryDir dir;
    // BRIVALIN_GARDER kept: the run's folders stay, to read the logs.
    if (qEnvironmentVariableIsSet("BRIVALIN_GARDER")) {
        dir.setAutoRemove(false);
        std::printf("  folders kept: %s\n", qPrintable(dir.path()));
    }
    const quint16 port = banc::portLibre();
    banc::preparerStation(dir.path(), port, "20", true);
    QProcess p;
    if (!banc::demarrerStation(p, programme, dir.path()))
        return 1;
    const QString chemin = banc::socketLocal(dir.path());
    std::printf("%d TCP + %d local-socket direct prints, catalogues built meanwhile, file log on, print-server station\n",
                n, n);
    std::printf("  program: %s\n", qPrintable(programme));
    std::fflush(stdout);

    QElapsedTimer total;
    total.start();
    Lu tcp, local;
    QStringList catTcp, catLocal;
    std::atomic<bool> localFini{false};
    std::thread hoteTcp([&] {
        banc::HoteTcp h;
        if (!h.connecter(port)) {
            tcp.fautes = n;
            return;
        }
        for (int i = 1; i <= n; ++i) {
            const QString spool = QStringLiteral("T%1").arg(i);
            bool ok = true;
            for (const QString& o : edition(spool))
                ok = h.envoyer(o) == QLatin1String("OK") && ok;
            if (!ok)
                ++tcp.fautes;
            if (h.envoyer("GETVAR exec_ok") == QLatin1String("OK") && h.envoyer("GETVAR DocFinal") == spool)
                ++tcp.ok;
            if (i % 3 == 0) {
                const QString nom = QStringLiteral("CT%1").arg(i);
                catTcp << nom;
                for (const QString& o : catalogue(nom))
                    h.envoyer(o);
                if (h.envoyer("GETVAR exec_ok").isEmpty())
                    ++tcp.catalogues;
            }
        }
        // Stays connected until the local host is done (on a print-server
        // station the TCP host's leaving ends the program), then ends the run.
        while (!localFini)
            QThread::msleep(100);
        h.envoyer("STOPBRIVALIN");
        h.s.waitForDisconnected(30000);
    });
    std::thread hoteLocal([&] {
        for (int i = 1; i <= n; ++i) {
            const QString spool = QStringLiteral("L%1").arg(i);
            {
                banc::HoteLocal h;
                if (!converser(h, chemin)) {
                    ++local.fautes;
                    continue;
                }
                bool ok = true;
                for (const QString& o : edition(spool))
                    ok = h.requete("EXECUTE [" + o + "]") == QLatin1String("ACK") && ok;
                if (!ok)
                    ++local.fautes;
                if (h.requete("REQUEST exec_ok") == QLatin1String("DATA OK")
                    && h.requete("REQUEST txtDocFinal") == "DATA " + spool)
                    ++local.ok;
            }
            if (i % 5 == 0) {
                const QString nom = QStringLiteral("CL%1").arg(i);
                catLocal << nom;
                banc::HoteLocal h;
                if (!converser(h, chemin))
                    continue;
                for (const QString& o : catalogue(nom))
                    h.requete("EXECUTE [" + o + "]");
                if (h.requete("REQUEST exec_ok") == QLatin1String("DATA "))
                    ++local.catalogues;
            }
        }
        localFini = true;
    });
    hoteLocal.join();
    hoteTcp.join();
    if (!p.waitForFinished(60000)) {
        std::printf("  the program did not end after STOPBRIVALIN\n");
        p.kill();
        p.waitForFinished(5000);
    }
    const double secondes = double(total.elapsed()) / 1000.0;

    // Every log file, once the program has ended.
    const QDir journaux(dir.path() + "/journaux");
    std::map<QString, QString> textes;
    for (const QString& f : journaux.entryList(QDir::Files))
        textes[f] = lire(journaux.filePath(f));
    int pdf = 0, entieres = 0, sansDebut = 0, sansArchive = 0, nullePart = 0, plusieurs = 0;
    for (const char* cote : {"T", "L"}) {
        for (int i = 1; i <= n; ++i) {
            const QString spool = QString::fromLatin1(cote) + QString::number(i);
            if (QFile::exists(dir.path() + "/editions/" + spool + ".pdf"))
                ++pdf;
            const QString propre = "] ANOMALIE nom refusé (spool) : x/" + spool + "\r\n";
            QStringList archives;
            bool quelquePart = false;
            for (const auto& [f, t] : textes) {
                if (f.startsWith(spool + "." + QString::number(port) + "."))
                    archives << f;
                if (t.contains(propre))
                    quelquePart = true;
            }
            if (!quelquePart)
                ++nullePart;
            if (archives.isEmpty()) {
                ++sansArchive;
                continue;
            }
            if (archives.size() > 1)
                ++plusieurs;
            const QString& t = textes[archives[0]];
            const bool debut = t.contains(QLatin1String("] Fin commande StartPrint\r\n"));
            if (!debut)
                ++sansDebut;
            if (archives.size() == 1 && debut && ouvertEtFerme(t) && t.count(QLatin1String("Fin commande StartPrint")) == 1
                && t.count(propre) == 1 && t.count(QStringLiteral("ANOMALIE nom refusé (spool) : ")) == 1
                && t.count(QLatin1String("] ----- Fin de transmission -----\r\n")) == 1
                && t.contains("] fa_Doc_Lancer_impression_auto spoolname  = " + spool + "\r\n"))
                ++entieres;
        }
    }
    int catEntiers = 0, catPartis = 0, catSauves = 0;
    for (const QString& nom : catTcp + catLocal) {
        if (QFile::exists(dir.path() + "/catalogues/" + nom + ".cbn"))
            ++catSauves;
        const auto it = textes.find(nom + ".log");
        if (it == textes.end()) {
            ++catPartis;
            continue;
        }
        const QString& t = it->second;
        if (ouvertEtFerme(t) && !t.contains(QLatin1String("Fin commande StartPrint"))
            && !t.contains(QStringLiteral("ANOMALIE nom refusé (spool)"))
            && !t.contains(QLatin1String("Fin de transmission")))
            ++catEntiers;
    }
    const int editions = 2 * n;
    const int catalogues = int(catTcp.size() + catLocal.size());
    std::printf("  run: %.1f s, program exit code %d\n", secondes, p.exitCode());
    std::printf("  hosts read:  exec_ok OK and their DocFinal %d of %d (TCP %d, local %d), orders not acknowledged %d;"
                " PDFs written %d of %d\n",
                tcp.ok.load() + local.ok.load(), editions, tcp.ok.load(), local.ok.load(),
                tcp.fautes.load() + local.fautes.load(), pdf, editions);
    std::printf("  edition logs: whole %d of %d; archived without their first lines %d; no archive %d;"
                " their own line in no log file %d; more than one archive %d\n",
                entieres, editions, sansDebut, sansArchive, nullePart, plusieurs);
    std::printf("  catalogues:  saved %d of %d, ENDCAT read empty %d; logs whole %d of %d; logs gone %d\n", catSauves,
                catalogues, tcp.catalogues.load() + local.catalogues.load(), catEntiers, catalogues, catPartis);
    return 0;
}
