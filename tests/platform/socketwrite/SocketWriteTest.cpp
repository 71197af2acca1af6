// Replies written at once to a TCP connection: every byte arrives, in order,
// also when the peer does not read for a while and the system stops taking
// them (the rest then waits in the socket's buffer).

#include "platform/SocketWrite.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

using testsupport::attendre;

TEST(SocketWrite, EveryByteArrivesInOrderWhenThePeerReadsLate)
{
    QTcpServer serveur;
    ASSERT_TRUE(serveur.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, serveur.serverPort());
    ASSERT_TRUE(attendre([&] { return serveur.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> cote(serveur.nextPendingConnection());
    ASSERT_TRUE(attendre([&] { return client.state() == QAbstractSocket::ConnectedState; }));

    // Far more than the system's buffers take while nobody reads.
    QByteArray attendu;
    for (int i = 0; i < 40000; ++i) {
        const QByteArray reponse = QByteArray::number(i).leftJustified(255, ' ');
        ASSERT_TRUE(socketwrite::writeNow(*cote, reponse)) << i;
        attendu += reponse;
    }
    EXPECT_GT(cote->bytesToWrite(), 0) << "the system took everything: the buffered path was not reached";
    QByteArray recu;
    ASSERT_TRUE(attendre([&] {
        recu += client.readAll();
        return recu.size() >= attendu.size();
    }));
    EXPECT_EQ(recu.size(), attendu.size());
    EXPECT_TRUE(recu == attendu);

    // Once the peer has gone, a write is refused or swallowed, never a crash.
    client.abort();
    attendre([&] { return cote->state() != QAbstractSocket::ConnectedState; }, 2000);
    socketwrite::writeNow(*cote, QByteArray(255, 'x'));
}
