// Delays a host or a user meets, as figures (the tests only check that these
// things happen, with limits that a busy machine never reaches):
//   - from the start of a print station to its host's first reply, without a
//     display and, when Xvfb is installed, under a virtual display with the
//     file log off and on and a log folder that cannot be made (target: 2 s);
//   - from a TCP host leaving to the next host connected and answered (the
//     docs/host.md: the port listens again within 2 seconds);
//   - a command whose program cannot start, until its box (no wait for the
//     pause that follows a start), and a command not waited for, until it
//     returns (its pause only);
//   - pauses below a millisecond (none) and of 0.2 s.
// Each figure is measured several times (argument 1, 5 by default): min,
// median and max in milliseconds.

#include "bench/BenchHotes.h"
#include "hostlink/frmSocketTCP.h"
#include "platform/Cp1252.h"
#include "services/ModComOutils1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

QByteArray message(const QString& m)
{
    return cp1252::encode(m + frmSocketTCP::fa_Somme_controle(m));
}

void ligne(const char* quoi, std::vector<double> ms, const char* cible = "")
{
    if (ms.empty()) {
        std::printf("  %-52s : not measured\n", quoi);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  %-52s : min %8.1f  median %8.1f  max %8.1f ms%s%s\n", quoi, ms.front(), ms[ms.size() / 2],
                ms.back(), *cible ? "   " : "", cible);
}

// A host on the loopback address: connects within `ms`, then one message
// and its 255-byte reply.
bool connecter(QTcpSocket& s, quint16 port, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(1000))
            return true;
        s.abort();
        QThread::msleep(5);
    }
    return false;
}

QByteArray reponse(QTcpSocket& s, const QString& m, int ms = 30000)
{
    s.write(message(m));
    QByteArray recu;
    QElapsedTimer t;
    t.start();
    while (recu.size() < 255 && t.elapsed() < ms && s.waitForReadyRead(std::max<qint64>(1, ms - t.elapsed())))
        recu += s.readAll();
    return recu.trimmed();
}

// The program as a print station in a folder of its own.
class Station
{
public:
    using Reglage = std::function<void(QSettings&, QProcessEnvironment&)>;
    explicit Station(const Reglage& regler = {})
    {
        port = banc::portLibre();
        banc::preparerStation(dir.path(), port, "10", false);
        QProcessEnvironment env = banc::environnementProgramme(dir.path());
        if (regler) {
            QSettings s(dir.path() + "/config/Korvan Software/Brivalin.ini", QSettings::IniFormat);
            regler(s, env);
        }
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        depuis.start();
        p.start(QCoreApplication::applicationDirPath() + "/../brivalin", {});
    }
    ~Station()
    {
        p.terminate();
        if (!p.waitForFinished(10000))
            p.kill();
        p.waitForFinished(5000);
    }
    QTemporaryDir dir;
    quint16 port = 0;
    QProcess p;
    QElapsedTimer depuis;
};

// Milliseconds from the start to the first reply; -1 when none came in 60 s.
double premiereReponse(const Station::Reglage& regler)
{
    Station st(regler);
    QTcpSocket s;
    if (!connecter(s, st.port, 60000) || reponse(s, "GETVAR version") != "1.8")
        return -1;
    return double(st.depuis.nsecsElapsed()) / 1e6;
}

// A virtual display of the bench's own (Xvfb chooses its number).
class EcranVirtuel
{
public:
    EcranVirtuel()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        x.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        QByteArray sortie;
        QElapsedTimer t;
        t.start();
        while (!sortie.contains('\n') && t.elapsed() < 20000 && x.state() != QProcess::NotRunning) {
            x.waitForReadyRead(200);
            sortie += x.readAllStandardOutput();
        }
        bool ok = false;
        const int numero = sortie.trimmed().toInt(&ok);
        if (ok)
            affichage = ":" + QString::number(numero);
    }
    ~EcranVirtuel()
    {
        if (x.state() != QProcess::NotRunning) {
            x.terminate();
            if (!x.waitForFinished(5000))
                x.kill();
            x.waitForFinished(5000);
        }
    }
    QString affichage;
    QProcess x;
};

template <class F>
std::vector<double> fois(int n, F&& mesure)
{
    std::vector<double> ms;
    for (int i = 0; i < n; ++i)
        if (const double v = mesure(); v >= 0)
            ms.push_back(v);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    banc::Processus processus(argc, argv, false);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString programme = QCoreApplication::applicationDirPath() + "/../brivalin";
    if (!QFile::exists(programme)) {
        std::printf("program not found: %s\n", qPrintable(programme));
        return 1;
    }

    std::printf("start of a print station to its host's first reply (%d starts each)\n", n);
    ligne("without a display, file log off", fois(n, [] { return premiereReponse({}); }), "(target <= 2000)");
    ligne("without a display, file log on", fois(n, [] {
              return premiereReponse([](QSettings& s, QProcessEnvironment&) { s.setValue("Configuration/Journal", "1"); });
          }), "(target <= 2000)");
    EcranVirtuel ecran;
    if (ecran.affichage.isEmpty()) {
        std::printf("  (no virtual display: Xvfb is not installed or did not start)\n");
    } else {
        for (const char* journal : {"0", "1"}) {
            const auto sousEcran = [&](QSettings& s, QProcessEnvironment& env) {
                // A log folder that cannot be made: its parent is a file.
                const QString racine = s.fileName().section('/', 0, -4);
                QFile f(racine + "/fichier");
                if (f.open(QIODevice::WriteOnly))
                    f.write("x");
                s.setValue("Configuration/Racine_Journaux", racine + "/fichier/journaux");
                s.setValue("Configuration/Journal", journal);
                env.insert("QT_QPA_PLATFORM", "xcb");
                env.insert("DISPLAY", ecran.affichage);
            };
            ligne(*journal == '1' ? "under Xvfb, file log on, log folder impossible"
                                  : "under Xvfb, file log off, log folder impossible",
                  fois(n, [&] { return premiereReponse(sousEcran); }), "(target <= 2000)");
        }
    }

    std::printf("a TCP host leaves, the next one connects and is answered (%d times)\n", n);
    {
        Station st;
        auto courant = std::make_unique<QTcpSocket>();
        if (!connecter(*courant, st.port, 60000) || reponse(*courant, "GETVAR version") != "1.8") {
            std::printf("  the program did not answer\n");
            return 1;
        }
        std::vector<double> ms;
        for (int i = 0; i < n; ++i) {
            courant->disconnectFromHost();
            QElapsedTimer t;
            t.start();
            auto suivant = std::make_unique<QTcpSocket>();
            if (!connecter(*suivant, st.port, 60000) || reponse(*suivant, "GETVAR version") != "1.8")
                break;
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            courant = std::move(suivant);
        }
        ligne("to the next host's first reply", ms, "(docs/host.md: within 2000)");
    }

    std::printf("commands and pauses (%d times)\n", n);
    ligne("a program that cannot start, until its box", fois(n, [] {
              QElapsedTimer t;
              t.start();
              fc_Executer_commande(QStringLiteral("/nulle/part/programme"), 1, true, 5.0f);
              return double(t.nsecsElapsed()) / 1e6;
          }), "(its pause of 5 s is not waited)");
    ligne("a command not waited for, pause 0.1 s", fois(n, [] {
              QElapsedTimer t;
              t.start();
              fc_Executer_commande(QStringLiteral("sleep 3"), 1, false, 0.1f);
              return double(t.nsecsElapsed()) / 1e6;
          }), "(target: 100, the program runs on)");
    ligne("20,000 pauses of 0 and of 0.0009 s", fois(n, [] {
              QElapsedTimer t;
              t.start();
              for (int i = 0; i < 20000; ++i) {
                  fc_Attendre(0);
                  fc_Attendre(0.0009f);
              }
              return double(t.nsecsElapsed()) / 1e6;
          }), "(no pause: target < 50)");
    ligne("a pause of 0.2 s", fois(n, [] {
              QElapsedTimer t;
              t.start();
              fc_Attendre(0.2f);
              return double(t.nsecsElapsed()) / 1e6;
          }), "(target: 200)");
    return 0;
}
