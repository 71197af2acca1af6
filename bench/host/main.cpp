// Host link figures: the program is started as a process without a display,
// one client on the loopback address sends SETFIELD orders (no trigger word),
// each waiting for its 255-character reply: round trips per second and the
// latency percentiles. The same client code, in the same run, drives a bare
// echo server of this bench (one thread, blocking sockets, 255 bytes back for
// each arrival): the floor of a round trip on this machine. The two are
// measured in alternating rounds, and the last lines give what the program
// adds to the bare round trip. Then, when the edition engine is built, a
// 1,000-invoice edition to PDF driven over TCP beside the same edition driven
// through the dispatcher directly in this process.

#include "bench/BenchHotes.h"
#include "hostlink/frmSocketTCP.h"
#include "platform/Cp1252.h"

#include "hostlink/ModPilote.h"
#include "hostlink/frmComCnDDE.h"
#include "rules/ClaScript.h"
#include "services/global.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray message(const QString& m)
{
    return cp1252::encode(m + frmSocketTCP::fa_Somme_controle(m));
}

bool lireReponse(QTcpSocket& s, QByteArray& recu)
{
    while (recu.size() < 255) {
        if (!s.waitForReadyRead(10000))
            return false;
        recu += s.readAll();
    }
    recu.remove(0, 255);
    return true;
}

// The floor: a server that answers each arrival with 255 bytes and does
// nothing else, on one thread with blocking sockets, for one client.
class EchoNu
{
public:
    EchoNu()
    {
        m_ecoute = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t l = sizeof a;
        if (::bind(m_ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_ecoute, 1) != 0
            || ::getsockname(m_ecoute, reinterpret_cast<sockaddr*>(&a), &l) != 0)
            return;
        port = ntohs(a.sin_port);
        m_fil = std::thread([this] {
            const int c = ::accept(m_ecoute, nullptr, nullptr);
            if (c < 0)
                return;
            const int un = 1;
            ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
            char lu[4096];
            char reponse[255];
            std::fill(std::begin(reponse), std::end(reponse), ' ');
            reponse[0] = 'O';
            reponse[1] = 'K';
            reponse[253] = '\r';
            reponse[254] = '\n';
            while (::recv(c, lu, sizeof lu, 0) > 0)
                if (::send(c, reponse, sizeof reponse, MSG_NOSIGNAL) != qint64(sizeof reponse))
                    break;
            ::close(c);
        });
    }
    ~EchoNu()
    {
        ::shutdown(m_ecoute, SHUT_RDWR);
        ::close(m_ecoute);
        if (m_fil.joinable())
            m_fil.join();
    }
    quint16 port = 0;

private:
    int m_ecoute = -1;
    std::thread m_fil;
};

// n round trips of SETFIELD orders, each waiting for its reply; their
// durations in nanoseconds are appended. False when a reply did not come.
bool allersRetours(QTcpSocket& s, QByteArray& recu, int debut, int n, std::vector<qint64>& durees)
{
    QElapsedTimer un;
    for (int i = debut; i < debut + n; ++i) {
        const QByteArray m = message(QStringLiteral("SETFIELD(NOM,%1,Dupont %2)").arg(i % 50).arg(i));
        un.start();
        s.write(m);
        if (!lireReponse(s, recu)) {
            std::printf("no reply to message %d\n", i);
            return false;
        }
        durees.push_back(un.nsecsElapsed());
    }
    return true;
}

double quantile(std::vector<qint64> d, double q)
{
    std::sort(d.begin(), d.end());
    return double(d[size_t(q * double(d.size() - 1))]) / 1000.0;
}

double moyenne(const std::vector<qint64>& d)
{
    double t = 0;
    for (qint64 x : d)
        t += double(x);
    return t / double(d.size()) / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    banc::reglagesPrives();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvan Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Brivalin"));
    const int n = argc > 1 ? std::max(100, atoi(argv[1])) : 20000;
    const QString programme = QCoreApplication::applicationDirPath() + "/../brivalin";
    if (!QFile::exists(programme)) {
        std::printf("program not found: %s\n", qPrintable(programme));
        return 1;
    }
    QTemporaryDir dir;
    const quint16 port = banc::portLibre();
    banc::preparerStation(dir.path(), port, "10", false);
    const QProcessEnvironment env = banc::environnementProgramme(dir.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(programme, {});
    p.waitForStarted();

    QTcpSocket s;
    QElapsedTimer attente;
    attente.start();
    while (attente.elapsed() < 20000) {
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(1000))
            break;
        s.abort();
        QThread::msleep(100);
    }
    if (s.state() != QAbstractSocket::ConnectedState) {
        std::printf("could not connect to the program on port %u\n", port);
        return 1;
    }
    s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QByteArray recu;
    EchoNu echo;
    QTcpSocket e;
    e.connectToHost(QHostAddress::LocalHost, echo.port);
    if (!e.waitForConnected(5000)) {
        std::printf("could not connect to the bare echo server\n");
        return 1;
    }
    e.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QByteArray recuEcho;
    // Warm-up.
    for (int i = 0; i < 200; ++i) {
        s.write(message(QStringLiteral("SETFIELD(NOM,%1,Dupont)").arg(i % 50)));
        lireReponse(s, recu);
        e.write(message(QStringLiteral("SETFIELD(NOM,%1,Dupont)").arg(i % 50)));
        lireReponse(e, recuEcho);
    }
    // The program and the bare echo in alternating rounds, so that both
    // meet the same state of the machine.
    std::vector<qint64> durees, dureesEcho;
    durees.reserve(size_t(n));
    dureesEcho.reserve(size_t(n));
    constexpr int kTours = 10;
    qint64 nsProgramme = 0;
    for (int t = 0; t < kTours; ++t) {
        const int part = n / kTours + (t < n % kTours ? 1 : 0);
        const int debut = int(durees.size());
        QElapsedTimer tour;
        tour.start();
        if (!allersRetours(s, recu, debut, part, durees))
            return 1;
        nsProgramme += tour.nsecsElapsed();
        if (!allersRetours(e, recuEcho, debut, part, dureesEcho))
            return 1;
    }
    e.disconnectFromHost();
    const double secondes = double(nsProgramme) / 1e9;
    std::printf("host link over TCP, %d SETFIELD orders without trigger, each waiting for its reply\n", n);
    std::printf("  round trips per second : %.0f (target >= 5000)\n", double(n) / secondes);
    std::printf("  latency median         : %.1f us\n", quantile(durees, 0.5));
    std::printf("  latency p99            : %.1f us\n", quantile(durees, 0.99));
    std::printf("  latency max            : %.1f us\n", quantile(durees, 1.0));

    // The queued orders run with the next trigger.
    QElapsedTimer vidage;
    vidage.start();
    s.write(message(QStringLiteral("ENDCAT")));
    lireReponse(s, recu);
    std::printf("  run of the %d queued orders (one trigger): %.1f ms\n", n + 200, double(vidage.nsecsElapsed()) / 1e6);

    // The same 1,000-invoice edition (direct print to PDF), over TCP and
    // through the dispatcher in this process.
    const int factures = argc > 2 ? std::max(10, atoi(argv[2])) : 1000;
    auto ordresEdition = [factures](const QString& lot) {
        QStringList o{"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + lot + ")"};
        for (int i = 1; i <= factures; ++i) {
            o << QStringLiteral("NEWHEADER(F%1)").arg(i) << QStringLiteral("SETFIELD(Numero,0,F%1)").arg(i)
              << QStringLiteral("SETFIELD(Nom,0,Client %1)").arg(i)
              << QStringLiteral("SETFIELD(Adresse,0,%1 rue des Lilas)").arg(i)
              << QStringLiteral("SETFIELD(Ville,0,Lyon)") << QStringLiteral("SETFIELD(Total,0,%1.50)").arg(i);
        }
        o << "ENDPRINT";
        return o;
    };
    auto pages = [](const QString& pdf) {
        QProcess info;
        info.start("pdfinfo", {pdf});
        info.waitForFinished(60000);
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        const int at = int(out.indexOf("Pages:"));
        return at < 0 ? -1 : out.mid(at + 6).section(u'\n', 0, 0).trimmed().toInt();
    };
    QElapsedTimer te;
    te.start();
    for (const QString& o : ordresEdition("TcpLot")) {
        s.write(message(o));
        if (!lireReponse(s, recu)) {
            std::printf("no reply to %s\n", qPrintable(o));
            return 1;
        }
    }
    const double tTcp = double(te.nsecsElapsed()) / 1e9;
    const int pTcp = pages(dir.path() + "/editions/TcpLot.pdf");
    // A host that ends its messages with CR LF may send them without waiting
    // for each reply: the same edition, all orders sent at once.
    QElapsedTimer tl;
    tl.start();
    QByteArray lot;
    const QStringList ordresLot = ordresEdition("TcpLotLignes");
    for (const QString& o : ordresLot)
        lot += message(o) + "\r\n";
    s.write(lot);
    for (int i = 0; i < ordresLot.size(); ++i)
        if (!lireReponse(s, recu)) {
            std::printf("no reply to message %d of the batch\n", i);
            return 1;
        }
    const double tLignes = double(tl.nsecsElapsed()) / 1e9;
    const int pLignes = pages(dir.path() + "/editions/TcpLotLignes.pdf");
    // Once a host has sent LF, only its LF ends its messages at once.
    s.write(message(QStringLiteral("STOPBRIVALIN")) + "\r\n");
    lireReponse(s, recu);
    p.waitForFinished(15000);

    QTemporaryDir local;
    for (const char* d : {"modeles", "catalogues", "editions", "journaux"})
        QDir().mkpath(local.path() + "/" + d);
    QFile::copy(QStringLiteral(BRIVALIN_SOURCE_DIR) + "/tests/fixtures/Facture.dbn", local.path() + "/modeles/Facture.dbn");
    g_Racine_Documents = local.path() + "/modeles";
    g_Racine_Catalogues = local.path() + "/catalogues";
    g_Racine_Editions = local.path() + "/editions";
    g_Racine_Journaux = local.path() + "/journaux";
    g_Journal = 0;
    g_DefPoste = 10;
    ClaScript script;
    g_Script = &script;
    frmMain fenetre;
    frmComCnDDE panneau;
    const QStringList direct = ordresEdition("DirectLot");
    QElapsedTimer td;
    td.start();
    for (const QString& o : direct)
        fa_Pil_Executer_ordre(o);
    const double tDirect = double(td.nsecsElapsed()) / 1e9;
    const int pDirect = pages(local.path() + "/editions/DirectLot.pdf");
    g_Script = nullptr;
    std::printf("edition of %d invoices, direct print to PDF\n", factures);
    std::printf("  over TCP, each order waiting for its reply: %d pages in %.2f s, %.1f pages/s\n", pTcp, tTcp, pTcp / tTcp);
    std::printf("  through dispatcher  : %d pages in %.2f s, %.1f pages/s\n", pDirect, tDirect, pDirect / tDirect);
    std::printf("  TCP / direct        : %.0f %% (target >= 80 %%)\n", 100.0 * (pTcp / tTcp) / (pDirect / tDirect));
    std::printf("  over TCP, orders sent at once (CR LF): %d pages in %.2f s, %.1f pages/s, %.0f %% of direct\n",
                pLignes, tLignes, pLignes / tLignes, 100.0 * (pLignes / tLignes) / (pDirect / tDirect));

    // The floor of this machine beside the program, from the same run.
    const double nuMed = quantile(dureesEcho, 0.5), progMed = quantile(durees, 0.5);
    const double nuMoy = moyenne(dureesEcho), progMoy = moyenne(durees);
    std::printf("round trip against the bare loopback echo of this machine (%d each, %d alternating rounds)\n", n,
                kTours);
    std::printf("  bare echo      : median %.1f us, mean %.1f us, p99 %.1f us\n", nuMed, nuMoy, quantile(dureesEcho, 0.99));
    std::printf("  program        : median %.1f us, mean %.1f us, p99 %.1f us\n", progMed, progMoy, quantile(durees, 0.99));
    std::printf("  program adds   : %.1f us per round trip (mean %.1f us)\n", progMed - nuMed, progMoy - nuMoy);
    std::printf("  added / bare   : %.0f %% (target <= 25 %%)\n", 100.0 * (progMed - nuMed) / nuMed);
    return 0;
}
