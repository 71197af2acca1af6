// The two carriers inside the test process: the DDE conversation over the
// local socket and its order queue, and the TCP carrier's messages,
// checksums, replies, command queue, single client and automatic stops.

#include "PiloteSupport.h"

#include "hostlink/ModTour.h"
#include "hostlink/frmSocketTCP.h"
#include "platform/Cp1252.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

using namespace pilotetest;

namespace {

using testsupport::attendre;

QByteArray trame(const QString& text)
{
    // Builds one frame of the local conversation: a 4-byte big-endian length, then the UTF-8
    // bytes. For example, "ACK" becomes 00 00 00 03 'A' 'C' 'K', which is 7 bytes.
    const QByteArray data = text.toUtf8();
    char n[4];
    // The length counts UTF-8 bytes, not characters, so an accented letter adds 2 to it.
    qToBigEndian<quint32>(quint32(data.size()), n);
    return QByteArray(n, 4) + data;
}

// One request of the local conversation and its reply ("" when none came).
QString requete(QLocalSocket& s, const QString& text)
{
    s.write(trame(text));
    s.flush();
    QByteArray recu;
    attendre([&] {
        recu += s.readAll();
        // The announced length is read only once all 4 prefix bytes are there. The wait ends when
        // the body has fully arrived, or when attendre gives up.
        return recu.size() >= 4 && quint32(recu.size()) >= 4 + qFromBigEndian<quint32>(recu.constData());
    });
    // If the wait gave up before a whole prefix came, the result is an empty string. Everything
    // after the prefix is taken as the reply.
    if (recu.size() < 4)
        return QString();
    return QString::fromUtf8(recu.mid(4));
}

// Asks the system for a free port by listening on port 0. The server closes when s goes out of
// scope, so frmSocketTCP can take that port next.
quint16 portLibre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Each test starts with a frmSocketTCP listening on a fresh local port and one client already
// connected to it. Stops are counted rather than acted on.
class PorteurTCP : public PiloteTest
{
protected:
    void SetUp() override
    {
        PiloteTest::SetUp();
        g_LimiteBuffer = 0;
        // Replies end with CR LF, as the 255-byte records read below expect.
        g_ReponseCRLF = true;
        g_Port_TCP = portLibre();
        // The stop hook captures this fixture, so it is cleared in TearDown before the fixture
        // goes.
        fa_Pil_Regler_arret([this] { ++arrets; });
        tcp = std::make_unique<frmSocketTCP>();
        ASSERT_TRUE(tcp->Form_Load());
        // The test runs only once both ends see the connection.
        ASSERT_TRUE(connecter(client));
    }
    void TearDown() override
    {
        // The client is dropped before the server is destroyed, and the hook is cleared only after
        // that.
        client.abort();
        tcp.reset();
        fa_Pil_Regler_arret(nullptr);
        PiloteTest::TearDown();
    }
    bool connecter(QTcpSocket& s)
    {
        s.connectToHost(QHostAddress::LocalHost, g_Port_TCP);
        // Both sides must agree: the client socket is connected, and the server reports
        // sckConnected. If either wait fails, the result is false.
        return attendre([&] { return s.state() == QAbstractSocket::ConnectedState; })
               && attendre([&] { return tcp->etat() == frmSocketTCP::sckConnected; });
    }
    // Sends the bytes as they are and returns the next reply (255 bytes).
    QByteArray brut(const QByteArray& bytes)
    {
        client.write(bytes);
        client.flush();
        return lireReponse();
    }
    // Every reply is a fixed record of 255 bytes. Bytes beyond the first record stay in m_recu for
    // the next call, so two replies arriving together are both returned in turn.
    QByteArray lireReponse()
    {
        attendre([&] {
            m_recu += client.readAll();
            return m_recu.size() >= 255;
        });
        // If the wait gave up early, r may be shorter than 255 bytes.
        QByteArray r = m_recu.left(255);
        m_recu.remove(0, r.size());
        return r;
    }
    // A message with its checksum; the reply without its padding.
    QString envoyer(const QString& message)
    {
        // Appends the 4-digit checksum and encodes the result in the single-byte code page. For
        // example, "ENDPRINT" is sent as "ENDPRINT0264". trimmed() drops both the space padding
        // and the CR LF.
        return cp1252::decode(brut(cp1252::encode(message + frmSocketTCP::fa_Somme_controle(message)))).trimmed();
    }
    QTcpSocket client;
    std::unique_ptr<frmSocketTCP> tcp;
    // Bytes received but not yet handed out by lireReponse.
    QByteArray m_recu;
    // The number of times the stop hook has been called.
    int arrets = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// DDE carrier
// ---------------------------------------------------------------------------

TEST_F(PiloteTest, DdeOrdersLoseTheirEnclosingCharactersAndQueueWhileOneRuns)
{
    // The brackets are removed and ENDCAT runs.
    EXPECT_TRUE(panneau->fa_Executer(QStringLiteral("[ENDCAT]")));
    // Without brackets, the first and last characters are still removed, whatever they are. So
    // "ENDCAT" runs as "NDCA", an unknown order.
    EXPECT_TRUE(panneau->fa_Executer(QStringLiteral("ENDCAT")));
    // Each order's run is logged, before an order that ends its job (ENDCAT)
    // and after any other.
    EXPECT_EQ(lignes(), (QStringList{"Traitement DDE : ENDCAT", "ANOMALIE Sauver Catalogue non initialisé",
                                     "Commande non traitée : NDCA", "Traitement DDE : NDCA"}));
    // An order arriving during a run is accepted at once and runs after it.
    lignes().clear();
    // Marks a run as under way. Orders that arrive now are buffered ("Tampon instruction n") and
    // still reported as accepted.
    panneau->x_Occupe = true;
    EXPECT_TRUE(panneau->fa_Executer(QStringLiteral("[X1]")));
    EXPECT_TRUE(panneau->fa_Executer(QStringLiteral("[X2]")));
    panneau->x_Occupe = false;
    panneau->setExecOk(QStringLiteral("OK"));
    // X3 runs at once, and the buffered X1 and X2 follow in arrival order once it returns.
    EXPECT_TRUE(panneau->fa_Executer(QStringLiteral("[X3]")));
    EXPECT_EQ(lignes(), (QStringList{"Tampon instruction 1", "Tampon instruction 2", "Commande non traitée : X3",
                                     "Traitement DDE : X3", "Traitement instruction 1", "Commande non traitée : X1",
                                     "Traitement DDE : X1", "Traitement instruction 2", "Commande non traitée : X2",
                                     "Traitement DDE : X2"}));
    // The runs leave the status word empty, even though it was set to OK before them.
    EXPECT_EQ(panneau->execOk(), QString());
    EXPECT_TRUE(panneau->x_Ordres.isEmpty());
    // An order too long to split is refused; the carrier stays ready.
    lignes().clear();
    // 40000 characters between brackets: the order is refused and logged, and no run is left
    // marked as under way.
    EXPECT_FALSE(panneau->fa_Executer(u'[' + QString(40000, u'x') + u']'));
    EXPECT_EQ(lignes(), QStringList{"Erreur DDE execute"});
    EXPECT_FALSE(panneau->x_Occupe);
    EXPECT_TRUE(panneau->fa_Executer(QStringLiteral("[ENDCAT]")));
}

TEST_F(PiloteTest, DdeConversationOverTheLocalSocket)
{
    const QString chemin = root->path() + "/run/brivalin/CnDDE";
    ASSERT_TRUE(panneau->fa_Ecouter(chemin));
    // The folder of the socket is the user's own.
    const auto droits = QFileInfo(root->path() + "/run/brivalin").permissions();
    EXPECT_FALSE(droits & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                           | QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    QLocalSocket s;
    s.connectToServer(chemin);
    ASSERT_TRUE(attendre([&] { return s.state() == QLocalSocket::ConnectedState; }));
    // Before INITIATE, any EXECUTE is refused.
    EXPECT_EQ(requete(s, "EXECUTE [ENDCAT]"), QStringLiteral("NAK"));
    EXPECT_EQ(requete(s, "INITIATE Autre"), QStringLiteral("NAK"));
    // Only the topic CnDDE opens the conversation here. "Autre" is refused.
    EXPECT_EQ(requete(s, "INITIATE CnDDE"), QStringLiteral("ACK"));
    EXPECT_TRUE(logue("Liaison DDE Ouverte"));
    EXPECT_EQ(requete(s, "EXECUTE [STARTCAT(Dde,Catalogue DDE,1)]"), QStringLiteral("ACK"));
    EXPECT_EQ(requete(s, "EXECUTE [ADDVAR(,NOM,Nom,,A,10,,0)]"), QStringLiteral("ACK"));
    EXPECT_EQ(requete(s, "EXECUTE [ENDCAT]"), QStringLiteral("ACK"));
    // ENDCAT writes the catalogue named by STARTCAT's first argument.
    EXPECT_TRUE(QFileInfo::exists(g_Racine_Catalogues + "/Dde.cbn"));
    EXPECT_EQ(requete(s, "EXECUTE [INITDOCLIST()]"), QStringLiteral("ACK"));
    // A REQUEST is answered "DATA " followed by the value. Here the status word is OK after
    // INITDOCLIST.
    EXPECT_EQ(requete(s, "REQUEST exec_ok"), QStringLiteral("DATA OK"));
    EXPECT_EQ(requete(s, "REQUEST enreg49"), QStringLiteral("DATA  "));
    EXPECT_EQ(requete(s, "REQUEST version"), QStringLiteral("DATA 1.8"));
    EXPECT_EQ(requete(s, "REQUEST lbl_Bloc"), QStringLiteral("DATA "));
    // The slot names are enreg0 to enreg49. A leading zero, or an index of 50, is refused.
    EXPECT_EQ(requete(s, "REQUEST enreg050"), QStringLiteral("NAK"));
    EXPECT_EQ(requete(s, "REQUEST enreg50"), QStringLiteral("NAK"));
    EXPECT_EQ(requete(s, "REQUEST inconnu"), QStringLiteral("NAK"));
    EXPECT_EQ(requete(s, "BONJOUR"), QStringLiteral("NAK"));
    // Orders sent without waiting are answered in order, each after its run.
    s.write(trame("EXECUTE [X1]") + trame("EXECUTE [X2]") + trame("REQUEST exec_ok"));
    QByteArray recu;
    ASSERT_TRUE(attendre([&] {
        recu += s.readAll();
        // Three 4-byte prefixes, plus "ACK", "ACK" and "DATA ", come to 12 + 3 + 3 + 5 = 23 bytes.
        return recu.size() >= 3 * 4 + 3 + 3 + 5;
    }));
    // exec_ok reads empty because X1 and X2 ran before the request was answered.
    EXPECT_EQ(recu, trame("ACK") + trame("ACK") + trame("DATA "));
    EXPECT_LT(lignes().indexOf("Commande non traitée : X1"), lignes().indexOf("Commande non traitée : X2"));
    EXPECT_EQ(requete(s, "TERMINATE"), QStringLiteral("ACK"));
    EXPECT_TRUE(logue("Liaison DDE fermée"));
    // After TERMINATE, requests are refused until a new INITIATE.
    EXPECT_EQ(requete(s, "REQUEST exec_ok"), QStringLiteral("NAK"));
    // A frame announcing more than the bound closes the conversation.
    s.write(QByteArray("\x7f\xff\xff\xff", 4));
    EXPECT_TRUE(attendre([&] { return s.state() == QLocalSocket::UnconnectedState; }));
    // The server still answers a new conversation.
    QLocalSocket t;
    t.connectToServer(chemin);
    ASSERT_TRUE(attendre([&] { return t.state() == QLocalSocket::ConnectedState; }));
    EXPECT_EQ(requete(t, "INITIATE CnDDE"), QStringLiteral("ACK"));
}

// ---------------------------------------------------------------------------
// TCP carrier
// ---------------------------------------------------------------------------

TEST(TcpMessage, ChecksumsRepliesAndTriggers)
{
    // These values equal the sum of the code-page byte values, written as 4 upper-case hex digits.
    // ENDPRINT sums to 69+78+68+80+82+73+78+84 = 612 = 0x264.
    EXPECT_EQ(frmSocketTCP::fa_Somme_controle("ENDPRINT"), QStringLiteral("0264"));
    EXPECT_EQ(frmSocketTCP::fa_Somme_controle("GETVAR DocFinal"), QStringLiteral("04E9"));
    EXPECT_EQ(frmSocketTCP::fa_Somme_controle("SETVAR txt_enreg(3)=abc"), QStringLiteral("07AC"));
    // 251 bytes of 255 each sum to 64005, which is 0xFA05.
    EXPECT_EQ(frmSocketTCP::fa_Somme_controle(QString(251, QChar(0xFF))), QStringLiteral("FA05"));
    // Codes of the single-byte code page: the euro sign is 128.
    EXPECT_EQ(frmSocketTCP::fa_Somme_controle(QString(QChar(0x20AC))), QStringLiteral("0080"));
    g_ReponseCRLF = true;
    const QString r = frmSocketTCP::fa_Reponse("OK");
    // A reply is its text padded with spaces to 253 characters, followed by CR LF: 255 in all.
    EXPECT_EQ(r.size(), 255);
    EXPECT_TRUE(r.startsWith("OK ") && r.endsWith("\r\n"));
    // Text longer than 253 characters is cut to 253.
    EXPECT_EQ(frmSocketTCP::fa_Reponse(QString(300, u'x')).left(253), QString(253, u'x'));
    g_ReponseCRLF = false;
    // Without CR LF, the padding alone fills all 255 characters.
    EXPECT_EQ(frmSocketTCP::fa_Reponse("OK"), QStringLiteral("OK").leftJustified(255, u' '));
    g_ReponseCRLF = true;
    struct Cas { const char* ordre; bool declenche; };
    // SETFIELD triggers only when its value is DOCTEUR or xSTOPBRIVALINx. The order words are
    // matched in upper case only.
    const Cas cas[] = {
        {"STARTPRINT(a,b,c,1)", true}, {"ENDSELECTCOPY", true}, {"TRANSVARLIST", true},
        {"INITDOCLIST()", true}, {"SETFIELD(CLIENT,0,Dupont)", false}, {"SETFIELD(NOM,0,DOCTEUR)", true},
        {"NEWHEADER(F1)", false}, {"SELECTCOPY(2)", false}, {"ADDVAR(,A,b,c,A,1,,0)", false},
        {"startprint(a)", false}, {"SETFIELD(a,0,xSTOPBRIVALINx)", true},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(frmSocketTCP::fa_Declencheur(c.ordre), c.declenche) << c.ordre;
}

TEST_F(PorteurTCP, GetvarSetvarAndChecksumErrors)
{
    panneau->setDocFinal(QStringLiteral("Lot 7"));
    const QByteArray r = brut("GETVAR DocFinal04E9");
    EXPECT_EQ(r, QByteArray("Lot 7").leftJustified(253, ' ') + "\r\n");
    EXPECT_EQ(envoyer("SETVAR txt_enreg(3)=abc"), QStringLiteral("OK"));
    EXPECT_EQ(panneau->enreg(3), QStringLiteral("abc"));
    EXPECT_EQ(envoyer("GETVAR txt_enreg(3)"), QStringLiteral("abc"));
    // The spaces around "=" and around the value are removed before the value is stored.
    EXPECT_EQ(envoyer("SETVAR txt_enreg(12) =  deux mots "), QStringLiteral("OK"));
    EXPECT_EQ(panneau->enreg(12), QStringLiteral("deux mots"));
    EXPECT_EQ(envoyer("GETVAR version"), QStringLiteral("1.8"));
    // An unknown name gets a blank padded reply, not an error word.
    EXPECT_EQ(brut("GETVAR inconnu" + frmSocketTCP::fa_Somme_controle("GETVAR inconnu").toLatin1()),
              QByteArray(253, ' ') + "\r\n");
    // ENDPRINT0264 is a whole order: answered, and run (it triggers the queue).
    lignes().clear();
    // A valid order that triggers is both answered and run. The anomaly comes from running
    // ENDPRINT with no sheet.
    EXPECT_EQ(brut("ENDPRINT0264").trimmed(), QByteArray("OK"));
    EXPECT_TRUE(logue("ANOMALIE Imprimer document dans feuille non initialisée"));
    panneau->setExecOk(QStringLiteral("OK"));
    lignes().clear();
    EXPECT_EQ(brut("ENDPRINT0265").trimmed(), QByteArray("CRC_ERROR"));
    // The log gives both the client's checksum and the computed one.
    EXPECT_TRUE(logue("Erreur CRC : le CRC du client (0265) est différent du CRC calculé (0264)"));
    EXPECT_TRUE(logue("Erreur CRC sur message : ENDPRINT"));
    // Lower-case hexadecimal, too short, a NUL, binary bytes.
    EXPECT_EQ(brut("GETVAR DocFinal04e9").trimmed(), QByteArray("CRC_ERROR"));
    // Fewer characters than a 4-digit checksum needs.
    EXPECT_EQ(brut("AB").trimmed(), QByteArray("CRC_ERROR"));
    QByteArray nul = QByteArray("ENDCAT") + '\0';
    // The checksum is correct here, so only the NUL itself causes the rejection.
    nul += frmSocketTCP::fa_Somme_controle(cp1252::decode(nul)).toLatin1();
    EXPECT_EQ(brut(nul).trimmed(), QByteArray("CRC_ERROR"));
    EXPECT_TRUE(logue("ANOMALIE caractère nul dans le message"));
    EXPECT_EQ(brut(QByteArray("\x01\x02\xff\xfe\x80", 5)).trimmed(), QByteArray("CRC_ERROR"));
    // More than 255 characters: only the first 255 count, and they do not check.
    EXPECT_EQ(brut("SETFIELD(a,0," + QByteArray(300, 'x') + ")").trimmed(), QByteArray("CRC_ERROR"));
    // None of these cleared the status word or reached a command.
    EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
    // None of the rejected messages was queued.
    EXPECT_EQ(tcp->nbCommandesEnAttente(), 0);
    EXPECT_FALSE(logue("ANOMALIE Sauver Catalogue non initialisé"));
    // A slot index out of range: the routine's box and a blank reply.
    testsupport::MsgBoxRecorder boxes;
    EXPECT_EQ(envoyer("GETVAR txt_enreg(77)"), QString());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : GetValue (txt_enreg(77))"));
}

TEST_F(PorteurTCP, OrdersWaitInTheQueueUntilATriggerWord)
{
    // A non-trigger order is acknowledged and queued but not run, so the status word stays empty
    // and no anomaly is logged.
    EXPECT_EQ(envoyer("SETFIELD(CLIENT,0,Dupont)"), QStringLiteral("OK"));
    EXPECT_EQ(tcp->nbCommandesEnAttente(), 1);
    EXPECT_EQ(panneau->execOk(), QString());
    EXPECT_FALSE(logue("ANOMALIE Charger champ dans feuille non initialisée"));
    // The trigger runs the queued order and then itself, which gives two anomalies and an empty
    // queue.
    EXPECT_EQ(envoyer("SETFIELD(NOM,0,DOCTEUR)"), QStringLiteral("OK"));
    EXPECT_EQ(tcp->nbCommandesEnAttente(), 0);
    EXPECT_EQ(lignes().count("ANOMALIE Charger champ dans feuille non initialisée"), 2);
    // Queued orders run in arrival order, before the trigger itself.
    lignes().clear();
    for (const char* o : {"A1", "A2", "A3"})
        EXPECT_EQ(envoyer(QString::fromLatin1(o)), QStringLiteral("OK"));
    EXPECT_EQ(envoyer("ENDCAT"), QStringLiteral("OK"));
    QStringList ordre;
    for (const QString& l : lignes())
        if (l.startsWith("Commande non traitée") || l.startsWith("ANOMALIE"))
            ordre << l;
    EXPECT_EQ(ordre, (QStringList{"Commande non traitée : A1", "Commande non traitée : A2",
                                  "Commande non traitée : A3", "ANOMALIE Sauver Catalogue non initialisé"}));
    // A failing command does not block the ones after it.
    testsupport::MsgBoxRecorder boxes;
    // The failing STARTCAT shows one box, yet the following ENDCAT still runs and writes C.cbn.
    EXPECT_EQ(envoyer("STARTCAT(C,t,pas un nombre)"), QStringLiteral("OK"));
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(envoyer("ENDCAT"), QStringLiteral("OK"));
    EXPECT_TRUE(QFileInfo::exists(g_Racine_Catalogues + "/C.cbn"));
}

TEST_F(PorteurTCP, FullBufferNoticeComesBeforeTheReply)
{
    // With a limit of 10, the first ten non-trigger orders only fill the queue.
    g_LimiteBuffer = 10;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(envoyer(QStringLiteral("SETFIELD(V,0,%1)").arg(i)), QStringLiteral("OK"));
    lignes().clear();
    // The eleventh is answered FULL_BUFFER first. The queue then runs, all 11 orders, and a second
    // reply, OK, follows.
    EXPECT_EQ(envoyer("SETFIELD(V,0,10)"), QStringLiteral("FULL_BUFFER"));
    // This second record is read from what lireReponse kept back.
    EXPECT_EQ(cp1252::decode(lireReponse()).trimmed(), QStringLiteral("OK"));
    EXPECT_EQ(lignes().count("ANOMALIE Charger champ dans feuille non initialisée"), 11);
    EXPECT_TRUE(logue("Taille Fifo   : 10 (Buffer : 10)"));
    EXPECT_EQ(tcp->nbCommandesEnAttente(), 0);
}

TEST_F(PorteurTCP, FloodOfOrdersWithoutWaitingLosesNoAnsweredOrder)
{
    // A host that ends each message with CR LF may send them all at once.
    QByteArray tout;
    const int n = 10000;
    // Fields V with indices 0 to 99 and value x never trigger, so all 10000 wait in the queue for
    // the final ENDCAT.
    for (int i = 0; i < n; ++i) {
        const QString m = QStringLiteral("SETFIELD(V,%1,x)").arg(i % 100);
        tout += cp1252::encode(m + frmSocketTCP::fa_Somme_controle(m)) + "\r\n";
    }
    const QString fin = QStringLiteral("ENDCAT");
    tout += cp1252::encode(fin + frmSocketTCP::fa_Somme_controle(fin)) + "\r\n";
    client.write(tout);
    QByteArray recu;
    ASSERT_TRUE(attendre([&] {
        recu += client.readAll();
        // 10001 replies of 255 bytes each make 2550255 bytes.
        return recu.size() >= 255 * (n + 1);
    }));
    int ok = 0;
    // Each full 255-byte record is checked on its own.
    for (int i = 0; i + 255 <= recu.size(); i += 255)
        ok += recu.mid(i, 255).trimmed() == "OK";
    EXPECT_EQ(ok, n + 1);
    // Each queued SETFIELD ran exactly once.
    EXPECT_EQ(lignes().count("ANOMALIE Charger champ dans feuille non initialisée"), n);
    EXPECT_TRUE(logue("ANOMALIE Sauver Catalogue non initialisé"));
    EXPECT_EQ(tcp->nbCommandesEnAttente(), 0);
}

TEST_F(PorteurTCP, OneClientAtATimeAndListeningAgainAfterItLeaves)
{
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, g_Port_TCP);
    // The result of the wait is ignored. What matters is that the second client never reaches the
    // connected state while the first is served.
    attendre([&] { return second.state() == QAbstractSocket::UnconnectedState; });
    EXPECT_NE(second.state(), QAbstractSocket::ConnectedState);
    // The first client is still answered.
    EXPECT_EQ(envoyer("GETVAR version"), QStringLiteral("1.8"));
    // The first client leaves in the middle of an edition's orders.
    client.write("SETFIELD(a,0,b)");
    client.disconnectFromHost();
    QTcpSocket troisieme;
    ASSERT_TRUE(attendre([&] {
        // The connection is retried each time it drops, until the server accepts a new client.
        if (troisieme.state() == QAbstractSocket::UnconnectedState)
            troisieme.connectToHost(QHostAddress::LocalHost, g_Port_TCP);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return tcp->etat() == frmSocketTCP::sckConnected && troisieme.state() == QAbstractSocket::ConnectedState;
    }));
    // A client leaving in the middle of an edition causes no stop by itself.
    EXPECT_EQ(arrets, 0);
    troisieme.abort();
}

// The automatic stops armed as the client's own direct print arms them:
// inside a message of its conversation (the last one given, when it connected).
void armerPourLeClient()
{
    // The Message keeps the turn for m's scope, so the arming below happens inside that message.
    const tour::Message m(tour::fa_Nouvelle_conversation() - 1);
    tour::fa_Armer_arret_depart();
    tour::fa_Conversation().arretDocFinal = true;
}

TEST_F(PorteurTCP, AutomaticStops)
{
    // Armed by an edition, disarmed by any later message.
    g_ArretAuto = true;
    // This message disarms the stop armed just before it, and exec_ok reads blank.
    EXPECT_EQ(envoyer("GETVAR exec_ok"), QString());
    EXPECT_FALSE(g_ArretAuto);
    g_ArretAuto = true;
    armerPourLeClient();
    client.disconnectFromHost();
    // Once armed for the client, its departure causes exactly one stop.
    ASSERT_TRUE(attendre([&] { return arrets == 1; }));
    EXPECT_TRUE(logue("Arret Automatique de l'application"));
}

TEST_F(PorteurTCP, PrintServerStationEndsWhenItsClientLeaves)
{
    // With g_DefPoste at 20, the client's departure alone ends the program, as the logged
    // print-server message shows.
    g_DefPoste = 20;
    client.disconnectFromHost();
    ASSERT_TRUE(attendre([&] { return arrets == 1; }));
    EXPECT_TRUE(logue("Arret Automatique de l'application en mode serveur impression"));
}

// The host gets the spool name it asked for, then the program ends.
TEST_F(PorteurTCP, ReadingDocFinalAfterADirectPrintEndsTheProgramAfterItsReply)
{
    g_arret_suite_imp_directe = true;
    armerPourLeClient();
    g_Journal = -1;
    panneau->setDocFinal(QStringLiteral("Lot 9"));
    // The reply arrives first, and the stop follows it.
    EXPECT_EQ(brut("GETVAR DocFinal04E9").trimmed(), QByteArray("Lot 9"));
    ASSERT_TRUE(attendre([&] { return arrets == 1; }));
    EXPECT_TRUE(logue("DocFinal. Arret suite impression directe "));
    // The journal setting changed above is put back.
    g_Journal = 0;
}

TEST_F(PiloteTest, ReplyPanelNamesItsSlotsAndKeepsItsListSorted)
{
    EXPECT_EQ(panneau->windowTitle(), QStringLiteral("Bloc de transfert DDE"));
    EXPECT_FALSE(panneau->isVisible());
    // Each slot's LinkItem is enreg followed by its index, 0 to 49.
    for (int i : {0, 9, 49})
        EXPECT_EQ(panneau->txt_enreg[size_t(i)]->property("LinkItem").toString(), QStringLiteral("enreg%1").arg(i));
    EXPECT_EQ(panneau->versionText(), QStringLiteral("1.8"));
    for (const char* t : {"b", "A", "c", "a", "B"})
        panneau->fa_Liste_Ajouter(QString::fromLatin1(t));
    QStringList l;
    for (int i = 0; i < panneau->fa_Liste_Nombre(); ++i)
        l << panneau->fa_Liste_Item(i);
    // The order ignores case, and entries that compare equal keep their insertion order. A came
    // before a, and b before B.
    EXPECT_EQ(l, (QStringList{"A", "a", "b", "B", "c"}));
    // A picture of the panel for a look, when asked for.
    const QString capture = qEnvironmentVariable("BRIVALIN_CAPTURE_PANNEAU");
    // The picture is made only when the variable names a file.
    if (!capture.isEmpty()) {
        panneau->setExecOk("OK");
        panneau->setDocFinal("Lot 12");
        for (int i = 0; i < 12; ++i)
            panneau->setEnreg(i, QStringLiteral("m%1").arg(i + 1, 3, 10, QChar(u'0')));
        panneau->setEnreg(12, "End");
        panneau->resize(900, 330);
        EXPECT_TRUE(panneau->grab().save(capture, "PNG"));
    }
}

TEST_F(PorteurTCP, TheQueueRunLogsEachCommandWithItsRankAndTheQueueSize)
{
    for (const char* o : {"A1", "A2"})
        ASSERT_EQ(envoyer(QString::fromLatin1(o)), QStringLiteral("OK"));
    lignes().clear();
    ASSERT_EQ(envoyer("ENDCAT"), QStringLiteral("OK"));
    QStringList run;
    for (const QString& l : lignes())
        if (l.startsWith("Traitement FIFO"))
            run << l;
    // Each line gives the number of orders left in the queue, counting the one being run. The
    // trigger ENDCAT is queued too and runs last.
    EXPECT_EQ(run, (QStringList{"Traitement FIFO : (3) nb elmts : 3 A1", "Traitement FIFO : (2) nb elmts : 2 A2",
                                "Traitement FIFO : (1) nb elmts : 1 ENDCAT"}));
}

TEST_F(PiloteTest, ATerminalServerSessionPastTheLastPortIsRefused)
{
    // Both variables are saved so they can be restored; isNull below tells an absent variable from
    // an empty one.
    const QByteArray session = qgetenv("SESSIONNAME"), numero = qgetenv("XDG_SESSION_ID");
    qputenv("SESSIONNAME", "RDP-Tcp#60000");
    qputenv("XDG_SESSION_ID", "60000");   // 11100 + 60000 is past 65535
    testsupport::MsgBoxRecorder boxes;
    {
        frmSocketTCP tcp;
        // Form_Load fails, and the carrier stays closed.
        EXPECT_FALSE(tcp.Form_Load());
        EXPECT_EQ(tcp.etat(), frmSocketTCP::sckClosed);
    }
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : Form_Load (frmSocketTCP)"));
    // Only the masked part of the style is compared with Critical.
    EXPECT_EQ(boxes.boxes[0].style & 0xF0, msgbox::Critical);
    qputenv("SESSIONNAME", session);
    qputenv("XDG_SESSION_ID", numero);
    // A variable that was absent before is removed again, not left set to an empty value.
    if (session.isNull())
        qunsetenv("SESSIONNAME");
    if (numero.isNull())
        qunsetenv("XDG_SESSION_ID");
}
