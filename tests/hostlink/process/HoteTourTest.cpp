// Several hosts at once against the real program: each host's list
// transfer and slots are its own, an edition's window answers only the host
// that opened it, a message that comes in pieces gets one reply, and hosts
// that send without waiting take turns, one message each.

#include "HoteSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

using namespace hotetest;

namespace {

// A local-socket host with its conversation opened.
bool ouvrir(HoteDde& d, const Programme& prog)
{
    return d.connecter(prog.cheminDde()) && d.requete("INITIATE CnDDE") == QLatin1String("ACK");
}

QString executer(HoteDde& d, const QString& ordre)
{
    return d.requete("EXECUTE [" + ordre + "]");
}

// The next `n` replies of a local-socket host (fewer when they do not come).
QStringList trames(HoteDde& d, int n)
{
    QStringList l;
    QByteArray recu;
    QElapsedTimer t;
    t.start();
    while (l.size() < n && t.elapsed() < testsupport::kGarde) {
        if (recu.size() >= 4 && quint32(recu.size()) >= 4 + qFromBigEndian<quint32>(recu.constData())) {
            const int taille = int(qFromBigEndian<quint32>(recu.constData()));
            l << QString::fromUtf8(recu.mid(4, taille));
            recu.remove(0, 4 + taille);
            continue;
        }
        if (!d.s.waitForReadyRead(200) && d.s.state() != QLocalSocket::ConnectedState)
            break;
        recu += d.s.readAll();
    }
    return l;
}

} // namespace

// A model named outside Windows-1252: the TCP host, whose replies are
// Windows-1252, reads its name as "???"; the local host reads it whole and
// opens it by that name.
TEST(HoteTour, AModelNamedOutsideWindows1252ListsAsQuestionMarksOverTcp)
{
    PROGRAMME_REQUIS();
    Programme prog(10);
    ASSERT_TRUE(QFile::rename(prog.dossier("modeles") + "/Facture.dbn",
                              prog.dossier("modeles") + QStringLiteral("/Жук.dbn")));
    HoteTcp b;
    ASSERT_TRUE(b.connecter(prog.port)) << journal(prog).toStdString();
    HoteDde x;
    ASSERT_TRUE(ouvrir(x, prog));
    ASSERT_TRUE(b.ordres({"INITDOCLIST(,*)", "TRANSDOCLIST"}));
    EXPECT_EQ(b.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("???"));
    ASSERT_EQ(executer(x, "INITDOCLIST(,*)"), QStringLiteral("ACK"));
    ASSERT_EQ(executer(x, "TRANSDOCLIST"), QStringLiteral("ACK"));
    EXPECT_EQ(x.requete("REQUEST enreg0"), QStringLiteral("DATA Жук"));
    ASSERT_EQ(executer(x, QStringLiteral("STARTPRINT(Жук,,x,3)")), QStringLiteral("ACK"));
    ASSERT_EQ(executer(x, "INITVARLIST"), QStringLiteral("ACK"));
    EXPECT_EQ(x.requete("REQUEST exec_ok"), QStringLiteral("DATA OK")) << journal(prog).toStdString();
}

// One host lists models while another does: each one's TRANS orders go on
// with its own INIT, and the slots it reads hold its own block. The check
// of a STARTPRINT (INITVARLIST, TRANSVARLIST, then exec_ok) holds with
// another host listing models in between.
TEST(HoteTour, EachHostListsAndReadsItsOwn)
{
    PROGRAMME_REQUIS();
    Programme prog(10);
    for (const char* n : {"Alpha", "Zeta"})
        ASSERT_TRUE(QFile::copy(prog.dossier("modeles") + "/Facture.dbn",
                                prog.dossier("modeles") + "/" + QString::fromLatin1(n) + ".dbn"));
    HoteTcp b;
    ASSERT_TRUE(b.connecter(prog.port)) << journal(prog).toStdString();
    HoteDde x;
    ASSERT_TRUE(ouvrir(x, prog));
    ASSERT_EQ(b.envoyer("INITDOCLIST(,A*)"), QStringLiteral("OK"));
    ASSERT_EQ(executer(x, "INITDOCLIST(,Z*)"), QStringLiteral("ACK"));
    ASSERT_EQ(b.envoyer("TRANSDOCLIST"), QStringLiteral("OK"));
    ASSERT_EQ(executer(x, "TRANSDOCLIST"), QStringLiteral("ACK"));
    EXPECT_EQ(b.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("Alpha"));
    EXPECT_EQ(b.envoyer("GETVAR txt_enreg(1)"), QStringLiteral("End"));
    EXPECT_EQ(x.requete("REQUEST enreg0"), QStringLiteral("DATA Zeta"));
    EXPECT_EQ(x.requete("REQUEST enreg1"), QStringLiteral("DATA End"));
    // What a host writes into a slot is its own too.
    ASSERT_EQ(b.envoyer("SETVAR txt_enreg(7)=de B"), QStringLiteral("OK"));
    EXPECT_EQ(x.requete("REQUEST enreg7"), QStringLiteral("DATA End"));
    EXPECT_EQ(b.envoyer("GETVAR txt_enreg(7)"), QStringLiteral("de B"));

    ASSERT_EQ(b.envoyer("STARTPRINT(Facture,,x,2)"), QStringLiteral("OK"));
    ASSERT_EQ(b.envoyer("INITVARLIST"), QStringLiteral("OK"));
    ASSERT_EQ(executer(x, "INITDOCLIST(,Z*)"), QStringLiteral("ACK"));
    ASSERT_EQ(b.envoyer("TRANSVARLIST"), QStringLiteral("OK"));
    ASSERT_EQ(executer(x, "TRANSDOCLIST"), QStringLiteral("ACK"));
    EXPECT_EQ(b.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    EXPECT_EQ(b.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("[VAR]Numero"));
    EXPECT_EQ(x.requete("REQUEST exec_ok"), QStringLiteral("DATA OK"));
    EXPECT_EQ(x.requete("REQUEST enreg0"), QStringLiteral("DATA Zeta"));
    // A host that comes later starts with no transfer of its own.
    HoteDde y;
    ASSERT_TRUE(ouvrir(y, prog));
    ASSERT_EQ(executer(y, "TRANSDOCLIST"), QStringLiteral("ACK"));
    EXPECT_EQ(y.requete("REQUEST enreg0"), QStringLiteral("DATA Erreur"));
    EXPECT_TRUE(prog.enMarche());
}

// A host that never sent STARTPRINT finds no edition window, neither the
// on-screen edition another host ended nor the window kept for the
// automatic stop: its orders are only logged and leave its status word
// empty. The host that opened the window goes on with it.
TEST(HoteTour, OnlyTheHostThatOpenedAnEditionDrivesItsWindow)
{
    PROGRAMME_REQUIS();
    for (const int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        Programme prog(10, {}, [mode](QSettings& s, QProcessEnvironment&) {
            s.setValue("Configuration/Fermeture_Auto", mode == 3 ? "1" : "0");
        });
        HoteTcp a;
        ASSERT_TRUE(a.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_TRUE(a.ordres({"SETDEVICE(PDF)", QStringLiteral("STARTPRINT(Facture,,x,%1)").arg(mode), "SETSPOOLNAME(Mien)",
                              "NEWHEADER(M1)", "SETFIELD(Nom,0,Moi)", "ENDPRINT"}));
        ASSERT_EQ(a.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        HoteDde b;
        ASSERT_TRUE(ouvrir(b, prog));
        // A log file for the lines that follow (the edition's was archived).
        ASSERT_EQ(executer(b, "STARTCAT(Vol,t,1)"), QStringLiteral("ACK"));
        for (const char* o : {"SETSPOOLNAME(Stolen)", "NEWHEADER(V1)", "SETFIELD(Nom,0,Vol)", "NEWROW(Lignes,1)",
                              "NEWPAGE", "ENDPRINT"})
            ASSERT_EQ(executer(b, QString::fromLatin1(o)), QStringLiteral("ACK")) << o;
        EXPECT_EQ(b.requete("REQUEST exec_ok"), QStringLiteral("DATA ")) << journal(prog).toStdString();
        EXPECT_EQ(b.requete("REQUEST txtDocFinal"), QStringLiteral("DATA "));
        // Its check of a STARTPRINT says that it has no edition.
        ASSERT_EQ(executer(b, "INITVARLIST"), QStringLiteral("ACK"));
        ASSERT_EQ(executer(b, "TRANSVARLIST"), QStringLiteral("ACK"));
        EXPECT_EQ(b.requete("REQUEST exec_ok"), QStringLiteral("DATA "));
        EXPECT_EQ(b.requete("REQUEST enreg0"), QStringLiteral("DATA End"));
        // The lines of its edition orders wait for an edition's log of its
        // own; it leaves without one: they go to the program's log.
        b.s.disconnectFromServer();
        EXPECT_TRUE(attendreJournal(prog, "ANOMALIE Imprimer document dans feuille non initialisée", 60000))
            << journal(prog).toStdString();
        const QString j = journal(prog);
        for (const char* l : {"ANOMALIE : SetSpoolName dans feuille non initialisée",
                              "ANOMALIE Nouvelle page dans feuille non initialisée",
                              "ANOMALIE Charger champ dans feuille non initialisée",
                              "ANOMALIE Nouvelle ligne dans feuille non initialisée",
                              "ANOMALIE Imprimer document dans feuille non initialisée",
                              "Bloc var non transféré - Feuille document déchargée"})
            EXPECT_TRUE(j.contains(QString::fromUtf8(l))) << l;
        EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/Stolen.pdf"));
        // Its own host still reaches its window, as a lone host does.
        if (mode == 1) {   // after a direct print with Fermeture_Auto on, reading it would end the program
            EXPECT_EQ(a.envoyer("GETVAR DocFinal"), QStringLiteral("Mien"));
        }
        ASSERT_TRUE(a.ordres({"SETFIELD(Nom,0,Encore)", "INITVARLIST", "TRANSVARLIST"}));
        EXPECT_EQ(a.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
        EXPECT_EQ(a.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("[VAR]Numero"));
        EXPECT_TRUE(prog.enMarche());
    }
}

// How a host's writes become messages, on one connection, row after row:
// each piece of a row is written once the program's log shows that it has
// read everything before it (its "Lecture TCP" line counts the bytes read
// since the connection), so that no two pieces ever reach it in one read;
// a reply is read where the row expects one. The rows before the first LF are
// those of a host that never sends LF; once the host has sent one, only its
// LF (or a second without anything more) ends a message. Each row ends with
// a message whose reply shows that the host is still in step, and no reply
// comes that was not asked for.
TEST(HoteTour, AMessageInPiecesGetsOneReply)
{
    PROGRAMME_REQUIS();
    Programme prog(10);
    // A log file for the lines that follow (after the start the log is kept
    // in memory until a file opens), opened by another host so that the
    // first row's bytes are the first on the TCP connection.
    HoteDde journaliste;
    ASSERT_TRUE(ouvrir(journaliste, prog));
    ASSERT_EQ(executer(journaliste, "STARTCAT(Morceaux,t,1)"), QStringLiteral("ACK"));
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    qint64 ecrits = 0;
    const auto m = [](const QString& texte) { return HoteTcp::message(texte); };
    const auto ligne = [](const QString& texte) { return HoteTcp::message(texte) + "\r\n"; };
    // A message longer than 255 bytes: its first 255 do not hold its checksum.
    const QByteArray longue = m("SETFIELD(Nom,0," + QString(300, u'x') + ")");
    // A value that begins with the checksum of what comes before it.
    const QString avant = QStringLiteral("SETVAR txt_enreg(4)=");
    const QString valeur = frmSocketTCP::fa_Somme_controle(avant) + "-REF";
    const QByteArray piege = m(avant + valeur);
    const QByteArray remplie = m("SETVAR txt_enreg(5)=cinq");
    struct Piece { QByteArray envoi; std::optional<QString> reponse; };
    const std::nullopt_t aucune = std::nullopt;   // no reply expected after this piece
    struct Ligne { const char* nom; std::vector<Piece> pieces; };
    const std::vector<Ligne> table = {
        {"blanks and a piece that never get their end", {{"      ", "CRC_ERROR"}, {"SETFIE", "CRC_ERROR"},
                                                          {m("GETVAR version"), "1.8"}}},
        {"a short message in two pieces", {{m("SETVAR txt_enreg(3)=trois").left(12), aucune},
                                           {m("SETVAR txt_enreg(3)=trois").mid(12), "OK"},
                                           {m("GETVAR txt_enreg(3)"), "trois"}}},
        {"a long message cut before its 255th byte", {{longue.left(100), aucune}, {longue.mid(100), "CRC_ERROR"},
                                                      {m("GETVAR version"), "1.8"}}},
        {"a long message cut after its 255th byte", {{longue.left(280), aucune}, {longue.mid(280), "CRC_ERROR"},
                                                     {m("GETVAR version"), "1.8"}}},
        // The next message is long enough not to fit beside the padding.
        {"padding in a second write", {{remplie, "OK"}, {QByteArray(255 - remplie.size(), ' '), aucune},
                                       {m("SETVAR txt_enreg(6)=" + QString(60, u'y')), "OK"},
                                       {m("GETVAR txt_enreg(5)"), "cinq"}}},
        {"CR LF in a second write", {{m("SETVAR txt_enreg(3)=trois"), "OK"}, {"\r\n", aucune},
                                     {ligne("GETVAR txt_enreg(3)"), "trois"}}},
        {"a blank CR LF line", {{"\r\n", aucune}, {"   \r\n", aucune}, {ligne("GETVAR version"), "1.8"}}},
        {"a long line cut before its 255th byte", {{longue.left(100), aucune}, {longue.mid(100) + "\r\n", "CRC_ERROR"},
                                                   {ligne("GETVAR version"), "1.8"}}},
        {"a long line cut after its 255th byte", {{longue.left(280), aucune}, {longue.mid(280) + "\r\n", "CRC_ERROR"},
                                                  {ligne("GETVAR version"), "1.8"}}},
        {"a message without its LF, after LF", {{ligne("GETVAR version"), "1.8"}, {m("GETVAR version"), "1.8"},
                                                 {ligne("GETVAR version"), "1.8"}}},
        {"a checksum-looking prefix after an LF", {{ligne("GETVAR version"), "1.8"},
                                                   {piege.left(avant.size() + 4), aucune},
                                                   {piege.mid(avant.size() + 4) + "\r\n", "OK"},
                                                   {ligne("GETVAR txt_enreg(4)"), valeur}}},
    };
    for (const Ligne& l : table) {
        SCOPED_TRACE(l.nom);
        for (const Piece& p : l.pieces) {
            h.s.write(p.envoi);
            h.s.flush();
            ecrits += p.envoi.size();
            if (p.reponse) {
                EXPECT_EQ(cp1252::decode(h.reponse()).trimmed(), *p.reponse) << p.envoi.toStdString();
            }
            // The program read up to the end of this piece, and nothing of
            // the next one, which is not written yet.
            ASSERT_TRUE(attendreJournal(prog, QStringLiteral("(%1 depuis la connexion)").arg(ecrits)))
                << p.envoi.toStdString() << "\n" << journal(prog).toStdString();
        }
    }
    // No reply comes later, not even a second after a row.
    EXPECT_FALSE(h.s.waitForReadyRead(10000));
    EXPECT_TRUE(h.recu.isEmpty());
}

// Three hosts, one over TCP and two over the local socket, each sending 150
// orders at once without waiting: they take turns, one message each. A
// fourth host's open edition holds each one's first message (its own
// ENDPRINT) until that edition ends, so that every host's messages are all
// in before any is handled. Until the first of them is done, no host is
// ever more than two messages ahead of another.
TEST(HoteTour, HostsThatSendWithoutWaitingTakeTurns)
{
    PROGRAMME_REQUIS();
    Programme prog(10);
    constexpr int n = 150;
    HoteTcp t;
    ASSERT_TRUE(t.connecter(prog.port)) << journal(prog).toStdString();
    HoteDde d[2];
    for (HoteDde& x : d)
        ASSERT_TRUE(ouvrir(x, prog));
    HoteDde porte;
    ASSERT_TRUE(ouvrir(porte, prog));
    ASSERT_EQ(executer(porte, "STARTPRINT(Facture,,x,1)"), QStringLiteral("ACK")) << journal(prog).toStdString();
    // Unknown words, each logged as it runs; over TCP, "END" runs it at once.
    QByteArray lot[3] = {HoteTcp::message("ENDPRINT") + "\r\n", HoteDde::trame("EXECUTE [ENDPRINT]"),
                         HoteDde::trame("EXECUTE [ENDPRINT]")};
    for (int i = 0; i < n; ++i) {
        lot[0] += HoteTcp::message(QStringLiteral("ENDT%1").arg(i)) + "\r\n";
        lot[1] += HoteDde::trame(QStringLiteral("EXECUTE [ENDA%1]").arg(i));
        lot[2] += HoteDde::trame(QStringLiteral("EXECUTE [ENDB%1]").arg(i));
    }
    t.s.write(lot[0]);
    d[0].s.write(lot[1]);
    d[1].s.write(lot[2]);
    ASSERT_TRUE(t.s.waitForBytesWritten(testsupport::kGarde));
    for (HoteDde& x : d)
        ASSERT_TRUE(x.s.waitForBytesWritten(testsupport::kGarde));
    // Everything is in: the edition ends and the hosts' messages run.
    ASSERT_EQ(executer(porte, "ENDPRINT"), QStringLiteral("ACK"));
    // Every reply comes.
    for (int i = 0; i <= n; ++i)
        ASSERT_EQ(cp1252::decode(t.reponse()).trimmed(), QStringLiteral("OK")) << i;
    for (HoteDde& x : d)
        EXPECT_EQ(trames(x, n + 1), QStringList(n + 1, QStringLiteral("ACK")));
    // The edition's log was archived at its end: the lines that followed
    // wait in memory for the next log file.
    ASSERT_EQ(t.envoyer("STARTCAT(Tour,t,1)"), QStringLiteral("OK"));
    // The order they ran in.
    QString suite;
    const QRegularExpression re(QStringLiteral("Commande non traitée : END([TAB])\\d+"));
    for (auto it = re.globalMatch(journal(prog)); it.hasNext();)
        suite += it.next().captured(1);
    ASSERT_EQ(suite.size(), 3 * n) << suite.toStdString();
    // From the first message of the host that came last to the last message
    // of the host that is done first.
    qsizetype debut = 0, fin = suite.size();
    for (const QChar h : {u'T', u'A', u'B'}) {
        debut = std::max(debut, suite.indexOf(h));
        fin = std::min(fin, suite.lastIndexOf(h));
    }
    ASSERT_LT(debut, fin) << suite.toStdString();
    std::map<QChar, int> compte;
    int ecartMax = 0;
    for (qsizetype i = debut; i <= fin; ++i) {
        ++compte[suite.at(i)];
        const auto [mini, maxi] = std::minmax({compte[u'T'], compte[u'A'], compte[u'B']});
        ecartMax = std::max(ecartMax, maxi - mini);
    }
    EXPECT_LE(ecartMax, 2) << suite.toStdString();
    if (qEnvironmentVariableIsSet("BRIVALIN_TOUR_SUITE"))
        std::cout << suite.toStdString() << "\n";
    // Each took its share of the window.
    for (const QChar h : {u'T', u'A', u'B'})
        EXPECT_GE(compte[h], (fin - debut) / 3 - 2) << QString(h).toStdString() << " " << suite.toStdString();
}
