// Hosts that flood the real program, leave in the middle, or never read
// their replies: each host gets only its own replies, nothing is touched
// once its client has left, and the memory the program holds for them
// stays bounded.

#include "HoteSupport.h"

#include <QLocalSocket>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace hotetest;

namespace {

// n messages, each ended by CR LF.
QByteArray rafale(const QString& message, int n)
{
    const QByteArray ligne = HoteTcp::message(message) + "\r\n";
    QByteArray tout;
    tout.reserve(ligne.size() * n);
    for (int i = 0; i < n; ++i)
        tout += ligne;
    return tout;
}

// Writes as much of the data as the program takes within the time.
qint64 ecrireTantQuePossible(QIODevice& s, const QByteArray& data, int ms)
{
    QElapsedTimer t;
    t.start();
    qint64 ecrit = 0;
    while (ecrit < data.size() && t.elapsed() < ms) {
        if (s.bytesToWrite() < (1 << 20)) {
            const qint64 n = s.write(data.constData() + ecrit, std::min<qint64>(64 * 1024, data.size() - ecrit));
            if (n < 0)
                break;
            ecrit += n;
        }
        s.waitForBytesWritten(50);
    }
    return ecrit - s.bytesToWrite();
}

} // namespace

TEST(HoteCharge, AHostThatBurstsThenLeavesNeverAnswersTheNextOne)
{
    PROGRAMME_REQUIS();
    Programme prog;
    // Orders that take a while each (a model opened for an edition), all at
    // once; the host leaves long before they could all be answered.
    const QByteArray burst = rafale(QStringLiteral("STARTPRINT(Facture,,x,2)"), 150);
    for (int tour = 1; tour <= 3; ++tour) {
        SCOPED_TRACE(tour);
        {
            HoteTcp a;
            ASSERT_TRUE(a.connecter(prog.port)) << journal(prog).toStdString();
            a.s.write(burst);
            a.s.waitForBytesWritten(2000);
            QThread::msleep(300);
            a.s.abort();
        }
        HoteTcp b;
        ASSERT_TRUE(b.connecter(prog.port));
        // Its first reply is its own, and nothing it did not ask for follows.
        EXPECT_EQ(b.envoyer(QStringLiteral("GETVAR version")), QStringLiteral("1.8"));
        EXPECT_EQ(b.envoyer(QStringLiteral("SETVAR txt_enreg(7)=B%1").arg(tour)), QStringLiteral("OK"));
        QThread::msleep(300);
        b.s.waitForReadyRead(200);
        EXPECT_EQ(b.s.bytesAvailable() + b.recu.size(), 0);
        EXPECT_EQ(b.envoyer("GETVAR txt_enreg(7)"), QStringLiteral("B%1").arg(tour));
        b.s.disconnectFromHost();
        ASSERT_TRUE(prog.enMarche()) << prog.p.readAll().toStdString();
    }
}

// Hosts that come and go while the program is busy wait in the system's
// queue of connections: one that has already left when its turn comes does
// not take the turn of the host still waiting behind it, who is answered.
TEST(HoteCharge, AHostThatLeftBeforeItsTurnLeavesItToTheNextOne)
{
    PROGRAMME_REQUIS();
    Programme prog;
    {
        // The program is up (both carriers are loaded before it answers).
        HoteDde d;
        ASSERT_TRUE(d.connecter(prog.cheminDde())) << journal(prog).toStdString();
        ASSERT_EQ(d.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
    }
    const pid_t pid = pid_t(prog.p.processId());
    // Busy: the program takes no connection until it goes on.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    HoteTcp a;
    const bool aConnecte = a.connecter(prog.port);
    if (aConnecte) {
        a.s.write(rafale(QStringLiteral("STARTPRINT(Facture,,x,2)"), 20));
        a.s.waitForBytesWritten(2000);
        a.s.abort();
    }
    HoteTcp b;
    const bool bConnecte = b.connecter(prog.port);
    if (bConnecte) {
        b.s.write(HoteTcp::message(QStringLiteral("GETVAR version")));
        b.s.waitForBytesWritten(2000);
    }
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(aConnecte && bConnecte);
    EXPECT_EQ(cp1252::decode(b.reponse()).trimmed(), QStringLiteral("1.8")) << journal(prog).toStdString();
    EXPECT_EQ(b.envoyer(QStringLiteral("SETVAR txt_enreg(7)=B")), QStringLiteral("OK"));
    EXPECT_EQ(b.envoyer(QStringLiteral("GETVAR txt_enreg(7)")), QStringLiteral("B"));
    // What the host that left had sent went with it, unhandled.
    EXPECT_FALSE(journal(prog).contains(QStringLiteral("Réception : STARTPRINT"))) << journal(prog).toStdString();
    EXPECT_TRUE(prog.enMarche());
}

TEST(HoteCharge, RepliesNobodyReadsDoNotPileUp)
{
    PROGRAMME_REQUIS();
    Programme prog(10, {}, [](QSettings& s, QProcessEnvironment&) { s.setValue("Configuration/Journal", "0"); });
    HoteTcp a;
    ASSERT_TRUE(a.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_EQ(a.envoyer("GETVAR version"), QStringLiteral("1.8"));
    const qint64 avant = prog.memoireKo();
    ASSERT_GT(avant, 0);
    // 8 MB of short messages, their replies (255 bytes each) never read.
    const QByteArray burst = rafale(QStringLiteral("GETVAR version"), 8 * 1024 * 1024 / 20);
    const qint64 pris = ecrireTantQuePossible(a.s, burst, 5000);
    // The most it holds while it has messages to answer.
    qint64 pendant = 0;
    for (int i = 0; i < 15; ++i) {
        pendant = std::max(pendant, prog.memoireKo());
        QThread::msleep(200);
    }
    EXPECT_LT(pendant - avant, 40 * 1024) << "KiB; the program took " << pris << " bytes";
    RecordProperty("octets_pris", int(pris));
    RecordProperty("memoire_ajoutee_ko", int(pendant - avant));
    a.s.abort();
    // The program is still there for the next host.
    HoteTcp b;
    ASSERT_TRUE(b.connecter(prog.port));
    EXPECT_EQ(b.envoyer("GETVAR version"), QStringLiteral("1.8"));
    EXPECT_LT(prog.memoireKo() - avant, 40 * 1024);
}

TEST(HoteCharge, TheLocalSocketHoldsFewConversationsAndLittleForEach)
{
    PROGRAMME_REQUIS();
    Programme prog(10, {}, [](QSettings& s, QProcessEnvironment&) { s.setValue("Configuration/Journal", "0"); });
    HoteDde premier;
    ASSERT_TRUE(premier.connecter(prog.cheminDde())) << journal(prog).toStdString();
    ASSERT_EQ(premier.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
    const qint64 avant = prog.memoireKo();
    // Many conversations, each leaving half a frame of 100 KiB.
    QByteArray moitie(4, '\0');
    qToBigEndian<quint32>(quint32(120 * 1024), moitie.data());
    moitie += QByteArray(100 * 1024, 'x');
    std::vector<std::unique_ptr<QLocalSocket>> autres;
    for (int i = 0; i < 300; ++i) {
        auto s = std::make_unique<QLocalSocket>();
        s->connectToServer(prog.cheminDde());
        if (!s->waitForConnected(2000))
            continue;
        s->write(moitie);
        s->waitForBytesWritten(200);
        autres.push_back(std::move(s));
    }
    // The program closes the ones past 16 as it takes them, however long a
    // busy machine makes it take them.
    int ouvertes = 0;
    QElapsedTimer t;
    t.start();
    do {
        QThread::msleep(200);
        ouvertes = 0;
        for (auto& s : autres) {
            s->waitForReadyRead(1);
            ouvertes += s->state() == QLocalSocket::ConnectedState;
        }
    } while (ouvertes > 16 && t.elapsed() < testsupport::kGarde);
    EXPECT_LE(ouvertes, 16) << "conversations kept";
    const qint64 ajoute = prog.memoireKo() - avant;
    EXPECT_LT(ajoute, 20 * 1024) << "KiB";
    RecordProperty("conversations_gardees", ouvertes);
    RecordProperty("memoire_ajoutee_ko", int(ajoute));
    // The first conversation still works, and a new one once the others are gone.
    EXPECT_EQ(premier.requete("REQUEST version"), QStringLiteral("DATA 1.8"));
    autres.clear();
    // Once the program has seen them go (at once, or later on a busy machine).
    QString reponse;
    t.restart();
    do {
        QThread::msleep(300);
        HoteDde nouveau;
        ASSERT_TRUE(nouveau.connecter(prog.cheminDde()));
        reponse = nouveau.requete("INITIATE CnDDE");
    } while (reponse != QLatin1String("ACK") && t.elapsed() < testsupport::kGarde);
    EXPECT_EQ(reponse, QStringLiteral("ACK"));
    EXPECT_TRUE(prog.enMarche());
}
