// Two TCP hosts that connect in the same instant, against the real program:
// the one the program takes is served, the other is refused in a way its
// host sees (its connection refused, or closed before any reply), and the
// refusal is logged. None is taken by the system, then reset.

#include "HoteSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace hotetest;

namespace {

enum class Issue { Servi, Refuse, Ferme, Reinitialise, Autre };

const char* nom(Issue i)
{
    switch (i) {
    case Issue::Servi: return "servi";
    case Issue::Refuse: return "connexion refusée";
    case Issue::Ferme: return "fermée sans réponse";
    case Issue::Reinitialise: return "réinitialisée";
    case Issue::Autre: return "autre";
    }
    return "";
}

// One host with plain sockets, started by `depart` together with another:
// connects, sends one message, reads its reply. `socketServi` keeps the
// connection of a host that was served, for the caller to close.
Issue hote(quint16 port, std::atomic<int>& depart, int& socketServi)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return Issue::Autre;
    timeval t{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Both hosts connect in the same instant.
    depart.fetch_sub(1);
    while (depart.load() > 0) {
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        const int e = errno;
        ::close(fd);
        return e == ECONNREFUSED ? Issue::Refuse : Issue::Autre;
    }
    const QByteArray m = HoteTcp::message("GETVAR version") + "\r\n";
    if (::send(fd, m.constData(), size_t(m.size()), MSG_NOSIGNAL) != m.size()) {
        const int e = errno;
        ::close(fd);
        return e == ECONNRESET || e == EPIPE ? Issue::Reinitialise : Issue::Autre;
    }
    QByteArray recu;
    char b[512];
    while (recu.size() < 255) {
        const ssize_t n = ::recv(fd, b, sizeof b, 0);
        if (n > 0) {
            recu.append(b, int(n));
            continue;
        }
        const int e = errno;
        ::close(fd);
        if (n == 0)
            return recu.isEmpty() ? Issue::Ferme : Issue::Autre;
        return e == ECONNRESET ? Issue::Reinitialise : Issue::Autre;
    }
    if (!recu.startsWith("1.8")) {
        ::close(fd);
        return Issue::Autre;
    }
    socketServi = fd;
    return Issue::Servi;
}

} // namespace

TEST(HoteConnexions, TwoTcpHostsConnectingTogetherAreServedOrRefusedNeverReset)
{
    PROGRAMME_REQUIS();
    Programme prog;
    {
        // The program listens.
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
    }
    int fermees = 0;
    for (int tour = 0; tour < 10; ++tour) {
        SCOPED_TRACE(tour);
        // The port listens again once the last host has left: a host of
        // ours waits for it, then leaves at once.
        {
            HoteTcp h;
            ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        }
        ASSERT_TRUE(prog.enMarche());
        std::atomic<int> depart{2};
        Issue issues[2];
        int servis[2] = {-1, -1};
        // The host of ours has just left: the port listens again at the
        // carrier's next check; both hosts try until one of them is taken.
        bool unServi = false;
        for (int essai = 0; essai < 100 && !unServi; ++essai) {
            depart = 2;
            std::thread a([&] { issues[0] = hote(prog.port, depart, servis[0]); });
            std::thread b([&] { issues[1] = hote(prog.port, depart, servis[1]); });
            a.join();
            b.join();
            for (int i = 0; i < 2; ++i) {
                EXPECT_NE(issues[i], Issue::Reinitialise) << nom(issues[i]) << " ; " << journal(prog).toStdString();
                EXPECT_NE(issues[i], Issue::Autre) << nom(issues[i]) << " ; " << journal(prog).toStdString();
                fermees += issues[i] == Issue::Ferme;
                unServi = unServi || issues[i] == Issue::Servi;
            }
            // Both taken by the system in one instant: one served, the
            // other refused.
            EXPECT_FALSE(issues[0] == Issue::Servi && issues[1] == Issue::Servi);
            for (int& fd : servis)
                if (fd >= 0)
                    ::close(std::exchange(fd, -1));
            if (!unServi)
                QThread::msleep(50);
        }
        ASSERT_TRUE(unServi) << journal(prog).toStdString();
    }
    // Each refusal the program made is in its log. A host that connects just
    // as the last one leaves may be refused too: it tries again.
    {
        QElapsedTimer t;
        t.start();
        QString r;
        while (r.isEmpty() && t.elapsed() < testsupport::kGarde) {
            HoteTcp h;
            ASSERT_TRUE(h.connecter(prog.port));
            r = h.envoyer("STOPBRIVALIN");
            fermees += r.isEmpty();
        }
        EXPECT_EQ(r, QStringLiteral("OK"));
    }
    ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    const QString j = journal(prog);
    EXPECT_GE(j.count("] Connexion TCP refusée : un client est déjà connecté (port distant "), fermees)
        << j.toStdString();
    RecordProperty("refus_par_fermeture", fermees);
}
