// Saves of one catalogue on one shared folder by two program instances: two
// print stations (real processes, each with its own settings, data and run
// folders) whose catalogues folder is the same, and one host per station (a
// thread of this bench on the TCP host link) that builds and saves the same
// catalogue as fast as it can for 60 s: STARTCAT with a title of its own for
// each save, a few variables, ENDCAT, then GETVAR exec_ok (empty: saved,
// "ERREUR": the save failed and said why).
//
// After each save reported done, its host reads the file: the save is
// undone when the file then holds a version whose own save had been reported
// done before this one began (an older version put back over it). A third
// thread reads the file all along and counts the versions it sees come back
// after another had replaced them. At the end, the hidden temporary files
// left in the folder are counted.
//
// Usage: shared_saves [seconds [program]]   (default 60 s, the program built
// beside this bench)

#include "bench/BenchHotes.h"
#include "platform/SafeSave.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTcpServer>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// The title a save gives the catalogue: it names the save.
QString titre(int hote, int n)
{
    return QStringLiteral("Sauvegarde H%1-%2").arg(hote).arg(n);
}

// The title in a catalogue file ("" when the file cannot be read or holds
// none).
QString titreDuFichier(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray d = f.readAll();
    const qsizetype debut = d.indexOf("\r\n\"Cat\",\"");
    if (debut < 0)
        return QString();
    const qsizetype de = debut + 9;
    const qsizetype fin = d.indexOf('"', de);
    return fin < 0 ? QString() : QString::fromLatin1(d.mid(de, fin - de));
}

// When each save began (ENDCAT sent) and was reported (exec_ok read), in ms
// of the run.
struct Moments {
    qint64 debut = 0;
    qint64 rapporte = -1; // -1: not reported done (yet, or failed)
};

struct Releve {
    std::mutex verrou;
    QHash<QString, Moments> sauvegardes;
    std::atomic<int> reussies{0};
    std::atomic<int> echouees{0};
    std::atomic<int> defaites{0};
    std::atomic<int> illisibles{0};
    std::atomic<int> sansReponse{0};
    std::atomic<bool> fin{false};
    QElapsedTimer horloge;
};

// A station of `racine` whose catalogues folder is `catalogues`.
bool demarrer(QProcess& p, const QString& programme, const QString& racine, const QString& catalogues, quint16 port)
{
    banc::preparerStation(racine, port, "10", false);
    {
        QSettings s(racine + "/config/Korvan Software/Brivalin.ini", QSettings::IniFormat);
        s.setValue("Configuration/Racine_Catalogues", catalogues);
        s.setValue("Configuration/Version", "1.8");
    }
    return banc::demarrerStation(p, programme, racine);
}

// One host: saves the catalogue until the end of the run.
void hote(int numero, quint16 port, const QString& fichier, Releve& r)
{
    banc::HoteTcp h;
    if (!h.connecter(port)) {
        std::printf("host %d could not connect on port %u\n", numero, port);
        r.fin = true;
        return;
    }
    for (int n = 1; !r.fin; ++n) {
        const QString t = titre(numero, n);
        bool ok = h.envoyer(QStringLiteral("STARTCAT(Partage,%1,%2)").arg(t).arg(n)) == QLatin1String("OK");
        ok = ok && h.envoyer(QStringLiteral("ADDNODE(,CLIENT,Client,0)")) == QLatin1String("OK");
        for (int v = 1; ok && v <= 20; ++v)
            ok = h.envoyer(QStringLiteral("ADDVAR(CLIENT,Champ%1,Champ %1,Variable %1 de %2,A,30,,1)").arg(v).arg(t))
                 == QLatin1String("OK");
        if (!ok) {
            ++r.sansReponse;
            std::printf("host %d: an order of save %d got no OK\n", numero, n);
            break;
        }
        const qint64 debut = r.horloge.elapsed();
        {
            std::lock_guard<std::mutex> l(r.verrou);
            r.sauvegardes.insert(t, Moments{debut, -1});
        }
        const QString fin = h.envoyer(QStringLiteral("ENDCAT"));
        const QString execOk = h.envoyer(QStringLiteral("GETVAR exec_ok"));
        if (fin != QLatin1String("OK") || execOk == QLatin1String("(pas de réponse)")) {
            ++r.sansReponse;
            break;
        }
        if (!execOk.isEmpty()) {
            ++r.echouees;
            continue;
        }
        const qint64 rapporte = r.horloge.elapsed();
        ++r.reussies;
        const QString lu = titreDuFichier(fichier);
        std::lock_guard<std::mutex> l(r.verrou);
        r.sauvegardes[t].rapporte = rapporte;
        const auto trouve = r.sauvegardes.constFind(lu);
        if (lu.isEmpty() || trouve == r.sauvegardes.constEnd())
            ++r.illisibles;
        else if (trouve->rapporte >= 0 && trouve->rapporte < debut)
            ++r.defaites;
    }
    h.envoyer(QStringLiteral("STOPBRIVALIN"));
}

} // namespace

int main(int argc, char** argv)
{
    banc::Processus processus(argc, argv, true);
    const int secondes = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const QString programme = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                       : QCoreApplication::applicationDirPath() + "/../brivalin";
    const QString racine = processus.dossier();
    const QString catalogues = racine + "/catalogues-partages";
    QDir().mkpath(catalogues);
    const QString fichier = catalogues + "/Partage.cbn";

    QProcess postes[2];
    quint16 ports[2] = {banc::portLibre(), 0};
    // A port of its own for the second station (the first is not taken yet).
    for (quint16 p = quint16(ports[0] + 1); p < 65000 && ports[1] == 0; ++p) {
        QTcpServer s;
        if (s.listen(QHostAddress::LocalHost, p))
            ports[1] = p;
    }
    for (int i = 0; i < 2; ++i) {
        const QString station = racine + QStringLiteral("/poste%1").arg(i + 1);
        if (ports[i] == 0 || !demarrer(postes[i], programme, station, catalogues, ports[i]))
            return 1;
    }
    std::printf("two print stations of %s (processes %lld and %lld) save one catalogue, %s, through their TCP "
                "hosts for %d s\n",
                qPrintable(programme), postes[0].processId(), postes[1].processId(), qPrintable(fichier), secondes);
    std::fflush(stdout);

    Releve r;
    r.horloge.start();
    // A reader of the file all along: a version seen again after another
    // replaced it came back.
    std::atomic<int> retours{0};
    std::atomic<int> lectures{0};
    std::thread lecteur([&] {
        QSet<QString> vus;
        QString dernier;
        while (!r.fin) {
            const QString t = titreDuFichier(fichier);
            ++lectures;
            if (!t.isEmpty() && t != dernier) {
                if (vus.contains(t)) {
                    ++retours;
                    std::printf("  version %s came back after %s\n", qPrintable(t), qPrintable(dernier));
                }
                vus.insert(t);
                dernier = t;
            }
        }
    });
    std::thread hotes[2] = {std::thread(hote, 1, ports[0], fichier, std::ref(r)),
                            std::thread(hote, 2, ports[1], fichier, std::ref(r))};
    while (!r.fin && r.horloge.elapsed() < qint64(secondes) * 1000)
        QThread::msleep(100);
    r.fin = true;
    for (std::thread& t : hotes)
        t.join();
    lecteur.join();
    for (QProcess& p : postes)
        if (!p.waitForFinished(30000))
            p.kill();

    QStringList restes;
    for (const QString& nom : QDir(catalogues).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        if (safesave::isTempName(nom))
            restes << nom;
    const double duree = double(r.horloge.elapsed()) / 1000.0;
    std::printf("  saves reported done:        %d (%.1f/s)\n", r.reussies.load(), r.reussies / duree);
    std::printf("  saves reported failed:      %d\n", r.echouees.load());
    std::printf("  reported saves undone:      %d\n", r.defaites.load());
    std::printf("  versions come back:         %d (in %d readings of the file)\n", retours.load(), lectures.load());
    std::printf("  file unreadable after save: %d\n", r.illisibles.load());
    std::printf("  temporaries left:           %d\n", int(restes.size()));
    for (const QString& nom : restes)
        std::printf("    %s\n", qPrintable(nom));
    if (r.sansReponse > 0)
        std::printf("  orders without their reply: %d\n", r.sansReponse.load());
    return r.sansReponse > 0 ? 1 : 0;
}
