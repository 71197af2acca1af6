// Saves of one catalogue on one shared folder by two or three program
// instances: print stations (real processes, each with its own settings,
// data and run folders) whose catalogues folder is the same, and one host
// per station (a thread of this bench on the TCP host link). Each round,
// every host builds the same catalogue with a title of its own (STARTCAT, a
// few variables), then all send ENDCAT at the same moment and read GETVAR
// exec_ok (empty: saved, "ERREUR": the save failed and said so). Once every
// host has its answer, the file and its backup (".bak") are read.
//
// A save reported done must be the file or the backup, unless a later save
// of the same round replaced it with it as its own backup and was replaced
// in turn: with k saves reported done in a round, k - 2 of them are rightly
// in neither (with three stations, the first of three: the second kept it,
// the third kept the second). Any more is a version lost: counted as "done,
// in neither file nor backup". At the end, the hidden temporary files left
// in the folder are counted.
//
// Usage: shared_saves [seconds [program]] [--stations 2|3] [--no-links LIB]
// [--shared DIR] [--failing-locks ENOLCK|EIO|EDEADLK] (default 60 s, two
// stations, the program built beside this bench, the shared folder in a
// temporary folder of its own; --shared puts it in DIR, a real exFAT folder
// through FUSE say: scripts/exfat-fuse). --no-links starts the stations with
// LIB (tests/machines' library of a folder without hard links,
// build/tests/machines/libbrivalin_sans_liens.so) loaded on the shared
// folder.
//
// --failing-locks adds a station whose lock calls on the shared folder all
// fail with that error (an NFS client whose lock manager does not answer,
// while the others lock fine: tests/machines' NFS-locks library,
// build/tests/machines/libbrivalin_verrous_nfs.so, with
// BRIVALIN_SANS_VERROUS). Its host sends ENDCAT at the start of each round it
// is free for, at the same moment as the others, but the rounds do not wait
// for its answer: a save of it answered done counts among the saves of the
// round in which it is answered. The rounds in which the file or the backup
// holds one of its versions are counted apart.

#include "bench/BenchHotes.h"
#include "platform/SafeSave.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>

#include <atomic>
#include <barrier>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// A station of `racine` whose catalogues folder is `catalogues`.
bool demarrer(QProcess& p, const QString& programme, const QString& racine, const QString& catalogues, quint16 port,
              const QString& sansLiens, const QString& verrousEnEchec = QString())
{
    banc::preparerStation(racine, port, "10", false);
    {
        QSettings s(racine + "/config/Korvan Software/Brivalin.ini", QSettings::IniFormat);
        s.setValue("Configuration/Racine_Catalogues", catalogues);
        s.setValue("Configuration/Version", "1.8");
    }
    if (sansLiens.isEmpty() && verrousEnEchec.isEmpty())
        return banc::demarrerStation(p, programme, racine);
    QProcessEnvironment env = banc::environnementProgramme(racine);
    QStringList precharges;
    if (!sansLiens.isEmpty()) {
        precharges << sansLiens;
        env.insert("BRIVALIN_SANS_LIENS", catalogues);
    }
    if (!verrousEnEchec.isEmpty()) {
        precharges << QCoreApplication::applicationDirPath() + "/../tests/machines/libbrivalin_verrous_nfs.so";
        env.insert("BRIVALIN_NFS", catalogues);
        env.insert("BRIVALIN_SANS_VERROUS", verrousEnEchec);
    }
    env.insert("LD_PRELOAD", precharges.join(':'));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(programme, {});
    return p.waitForStarted(10000);
}

// What one round's host did.
struct Sauvegarde {
    QString titre;
    bool faite = false;   // reported done
    bool echouee = false; // reported failed
};

} // namespace

int main(int argc, char** argv)
{
    banc::Processus processus(argc, argv, true);
    int secondes = 60;
    int stations = 2;
    QString programme = QCoreApplication::applicationDirPath() + "/../brivalin";
    QString sansLiens;
    QString partage;
    QString verrousEnEchec;
    const QStringList args = QCoreApplication::arguments();
    int positionnel = 0;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--stations" && i + 1 < args.size())
            stations = std::clamp(args[++i].toInt(), 2, 3);
        else if (args[i] == "--no-links" && i + 1 < args.size())
            sansLiens = QFileInfo(args[++i]).absoluteFilePath();
        else if (args[i] == "--shared" && i + 1 < args.size())
            partage = QFileInfo(args[++i]).absoluteFilePath();
        else if (args[i] == "--failing-locks" && i + 1 < args.size())
            verrousEnEchec = args[++i];
        else if (positionnel++ == 0)
            secondes = std::max(1, args[i].toInt());
        else
            programme = args[i];
    }
    const QString racine = processus.dossier();
    std::unique_ptr<QTemporaryDir> ailleurs;
    if (!partage.isEmpty())
        ailleurs = std::make_unique<QTemporaryDir>(partage + "/catalogues-partages-XXXXXX");
    const QString catalogues = ailleurs ? ailleurs->path() : racine + "/catalogues-partages";
    QDir().mkpath(catalogues);
    const QString fichier = catalogues + "/Partage.cbn";
    const QString sauvegarde = catalogues + "/Partage.cbn.bak";

    // The stations whose locks work, and the failing one (the last) if any.
    const int enEchec = verrousEnEchec.isEmpty() ? 0 : 1;
    const int travail = stations;
    stations += enEchec;
    if (enEchec
        && !QFileInfo::exists(QCoreApplication::applicationDirPath() + "/../tests/machines/libbrivalin_verrous_nfs.so")) {
        std::printf("build/tests/machines/libbrivalin_verrous_nfs.so is missing\n");
        return 1;
    }
    std::vector<std::unique_ptr<QProcess>> postes;
    std::vector<quint16> ports;
    std::vector<std::unique_ptr<QTcpServer>> reserves;
    for (int i = 0; i < stations; ++i) {
        // A port of its own for each station: held until all are chosen.
        auto s = std::make_unique<QTcpServer>();
        if (!s->listen(QHostAddress::LocalHost, 0))
            return 1;
        ports.push_back(s->serverPort());
        reserves.push_back(std::move(s));
    }
    reserves.clear();
    for (int i = 0; i < stations; ++i) {
        postes.push_back(std::make_unique<QProcess>());
        const QString station = racine + QStringLiteral("/poste%1").arg(i + 1);
        if (!demarrer(*postes.back(), programme, station, catalogues, ports[size_t(i)], sansLiens,
                      i >= travail ? verrousEnEchec : QString())) {
            std::printf("station %d did not start\n", i + 1);
            return 1;
        }
    }
    std::printf("%d print stations of %s save one catalogue, %s, through their TCP hosts for %d s%s%s\n", stations,
                qPrintable(programme), qPrintable(fichier), secondes,
                sansLiens.isEmpty() ? "" : ", on a folder without hard links",
                enEchec ? qPrintable(", the last one's lock calls failing with " + verrousEnEchec) : "");
    std::fflush(stdout);

    std::vector<Sauvegarde> tour(static_cast<size_t>(travail));
    std::atomic<bool> fin{false};
    std::atomic<int> sansReponse{0};
    int tours = 0, faites = 0, echouees = 0, perdues = 0, illisibles = 0;
    // The failing station's saves answered and not judged yet, and its
    // figures.
    std::mutex verrou;
    std::vector<Sauvegarde> reponsesEnEchec;
    int faitesEnEchec = 0, echoueesEnEchec = 0, toursAvecEchec = 0;
    const QString titresEnEchec = QStringLiteral("Sauvegarde H%1-").arg(stations);
    // Bumped as each round starts (and at the end), for the failing host.
    std::atomic<int> depart{0};
    QElapsedTimer horloge;
    horloge.start();
    // Once every host has its answer: the file and its backup read, the
    // round judged, and the end decided.
    auto juger = [&]() noexcept {
        ++tours;
        const QString f = titreDuFichier(fichier), b = titreDuFichier(sauvegarde);
        int k = 0, ailleurs = 0;
        std::vector<Sauvegarde> jugees = tour;
        {
            const std::lock_guard<std::mutex> garde(verrou);
            for (const Sauvegarde& s : reponsesEnEchec) {
                jugees.push_back(s);
                (s.faite ? faitesEnEchec : echoueesEnEchec) += 1;
            }
            reponsesEnEchec.clear();
        }
        if (enEchec && (f.startsWith(titresEnEchec) || b.startsWith(titresEnEchec)))
            ++toursAvecEchec;
        for (const Sauvegarde& s : jugees) {
            echouees += s.echouee ? 1 : 0;
            if (!s.faite)
                continue;
            ++k;
            if (s.titre != f && s.titre != b)
                ++ailleurs;
        }
        faites += k;
        if (f.isEmpty())
            ++illisibles;
        const int perdu = std::max(0, ailleurs - std::max(0, k - 2));
        if (perdu > 0 && perdues < 10)
            std::printf("  round %d: %d done, the file holds %s, the backup %s\n", tours, k, qPrintable(f),
                        qPrintable(b));
        perdues += perdu;
        if (horloge.elapsed() >= qint64(secondes) * 1000 || sansReponse > 0) {
            fin = true;
            ++depart;
            depart.notify_all();
        }
    };
    auto partir = [&]() noexcept {
        ++depart;
        depart.notify_all();
    };
    std::barrier prets(travail, partir);
    std::barrier finis(travail, juger);
    auto hote = [&](int numero) {
        banc::HoteTcp h;
        const bool connecte = h.connecter(ports[size_t(numero)]);
        if (!connecte) {
            std::printf("host %d could not connect\n", numero + 1);
            ++sansReponse;
        }
        for (int n = 1; !fin; ++n) {
            Sauvegarde& s = tour[size_t(numero)];
            s = Sauvegarde{titre(numero + 1, n)};
            bool ok = connecte
                      && h.envoyer(QStringLiteral("STARTCAT(Partage,%1,%2)").arg(s.titre).arg(n)) == QLatin1String("OK");
            ok = ok && h.envoyer(QStringLiteral("ADDNODE(,CLIENT,Client,0)")) == QLatin1String("OK");
            for (int v = 1; ok && v <= 20; ++v)
                ok = h.envoyer(QStringLiteral("ADDVAR(CLIENT,Champ%1,Champ %1,Variable %1 de %2,A,30,,1)")
                                   .arg(v)
                                   .arg(s.titre))
                     == QLatin1String("OK");
            if (connecte && !ok) {
                ++sansReponse;
                std::printf("host %d: an order of save %d got no OK\n", numero + 1, n);
            }
            prets.arrive_and_wait();
            if (ok && sansReponse == 0) {
                const QString finCat = h.envoyer(QStringLiteral("ENDCAT"));
                const QString execOk = h.envoyer(QStringLiteral("GETVAR exec_ok"));
                if (finCat != QLatin1String("OK") || execOk == QLatin1String("(pas de réponse)"))
                    ++sansReponse;
                else if (execOk.isEmpty())
                    s.faite = true;
                else
                    s.echouee = true;
            }
            finis.arrive_and_wait();
        }
        if (connecte)
            h.envoyer(QStringLiteral("STOPBRIVALIN"));
    };
    // The failing station's host: its catalogue built, it sends ENDCAT as
    // the next round starts, and its answer is judged with the round in
    // which it comes.
    auto hoteEnEchec = [&](int numero) {
        banc::HoteTcp h;
        const bool connecte = h.connecter(ports[size_t(numero)]);
        if (!connecte) {
            std::printf("host %d could not connect\n", numero + 1);
            ++sansReponse;
            return;
        }
        int vu = depart.load();
        for (int n = 1; !fin; ++n) {
            Sauvegarde s{titre(numero + 1, n)};
            bool ok = h.envoyer(QStringLiteral("STARTCAT(Partage,%1,%2)").arg(s.titre).arg(n)) == QLatin1String("OK");
            ok = ok && h.envoyer(QStringLiteral("ADDNODE(,CLIENT,Client,0)")) == QLatin1String("OK");
            for (int v = 1; ok && v <= 20; ++v)
                ok = h.envoyer(QStringLiteral("ADDVAR(CLIENT,Champ%1,Champ %1,Variable %1 de %2,A,30,,1)")
                                   .arg(v)
                                   .arg(s.titre))
                     == QLatin1String("OK");
            if (!ok) {
                ++sansReponse;
                std::printf("host %d: an order of save %d got no OK\n", numero + 1, n);
                break;
            }
            depart.wait(vu);
            vu = depart.load();
            if (fin)
                break;
            const QString finCat = h.envoyer(QStringLiteral("ENDCAT"));
            const QString execOk = h.envoyer(QStringLiteral("GETVAR exec_ok"));
            if (finCat != QLatin1String("OK") || execOk == QLatin1String("(pas de réponse)")) {
                ++sansReponse;
                break;
            }
            (execOk.isEmpty() ? s.faite : s.echouee) = true;
            const std::lock_guard<std::mutex> garde(verrou);
            reponsesEnEchec.push_back(s);
        }
        h.envoyer(QStringLiteral("STOPBRIVALIN"));
    };
    std::vector<std::thread> hotes;
    for (int i = 0; i < travail; ++i)
        hotes.emplace_back(hote, i);
    if (enEchec)
        hotes.emplace_back(hoteEnEchec, travail);
    for (std::thread& t : hotes)
        t.join();
    // The failing station's answers that came after the last round.
    for (const Sauvegarde& s : reponsesEnEchec) {
        (s.faite ? faitesEnEchec : echoueesEnEchec) += 1;
        (s.faite ? faites : echouees) += 1;
    }
    for (auto& p : postes)
        if (!p->waitForFinished(30000))
            p->kill();

    QStringList restes;
    for (const QString& nom : QDir(catalogues).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        if (safesave::isTempName(nom))
            restes << nom;
    const double duree = double(horloge.elapsed()) / 1000.0;
    std::printf("  rounds:                                 %d\n", tours);
    std::printf("  saves reported done:                    %d (%.1f/s)\n", faites, faites / duree);
    std::printf("  saves reported failed (said so):        %d\n", echouees);
    std::printf("  done, in neither file nor backup:       %d\n", perdues);
    if (enEchec) {
        std::printf("  failing station: reported done          %d\n", faitesEnEchec);
        std::printf("  failing station: reported failed        %d\n", echoueesEnEchec);
        std::printf("  rounds with its version on the disk:    %d\n", toursAvecEchec);
    }
    std::printf("  file unreadable after a round:          %d\n", illisibles);
    std::printf("  temporaries left:                       %d\n", int(restes.size()));
    for (const QString& nom : restes)
        std::printf("    %s\n", qPrintable(nom));
    if (sansReponse > 0)
        std::printf("  orders without their reply:             %d\n", sansReponse.load());
    return sansReponse > 0 ? 1 : 0;
}
