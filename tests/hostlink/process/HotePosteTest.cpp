// A print station driven all day, and several hosts at once, against the
// real program: the windows of its direct prints do not pile up, the stop of
// a print-server station waits for another host's edition under way, and
// the automatic stop is the host's that printed.

#include "HoteSupport.h"

#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace hotetest;

namespace {

// The orders of a direct print to PDF of one invoice.
QStringList editionPdf(const QString& spool)
{
    return {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + spool + ")", "NEWHEADER(" + spool + ")",
            "SETFIELD(Numero,0," + spool + ")", "SETFIELD(Nom,0,Client " + spool + ")", "ENDPRINT"};
}

// The same orders sent by a local-socket host; false at the first one that
// is not acknowledged.
bool executer(HoteDde& d, const QStringList& ordres)
{
    for (const QString& o : ordres)
        if (d.requete("EXECUTE [" + o + "]") != QLatin1String("ACK"))
            return false;
    return true;
}

void reglerFermetureAuto(QSettings& s, QProcessEnvironment&)
{
    s.setValue("Configuration/Fermeture_Auto", "1");
}

// The two stations whose direct prints keep their window: a print server,
// and a station with automatic close whose host never reads DocFinal.
void surLesPostesQuiGardent(const std::function<void(Programme&)>& corps)
{
    struct Cas {
        const char* nom;
        int poste;
        bool fermetureAuto;
    };
    for (const Cas& c : {Cas{"serveur d'impression", 20, false}, Cas{"fermeture automatique", 10, true}}) {
        SCOPED_TRACE(c.nom);
        Programme prog(c.poste, {}, [&c](QSettings& s, QProcessEnvironment&) {
            s.setValue("Configuration/Fermeture_Auto", c.fermetureAuto ? "1" : "0");
            s.setValue("Configuration/Journal", "0");
        });
        corps(prog);
    }
}

} // namespace

// A print-server station, and a station with automatic close whose host
// never reads DocFinal: each direct print kept its window for good, about
// half a megabyte an edition. One edition's window at most is kept now, so 100 editions
// after the first ten leave the memory about where it was.
TEST(HotePoste, DirectPrintsKeepNoWindowsBehind)
{
    PROGRAMME_REQUIS();
    surLesPostesQuiGardent([](Programme& prog) {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        qint64 depart = 0;
        for (int n = 1; n <= 110; ++n) {
            const QString lot = QStringLiteral("Lot%1").arg(n);
            ASSERT_TRUE(h.ordres(editionPdf(lot))) << n;
            ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << n;
            QFile::remove(prog.dossier("editions") + "/" + lot + ".pdf");
            if (n == 10)
                depart = prog.memoireKo();
        }
        const qint64 croissance = prog.memoireKo() - depart;
        ASSERT_GT(depart, 0);
        // The windows kept grew it by about 55 MB; a generous bound.
        EXPECT_LT(croissance, 20 * 1024) << croissance << " KiB";
        EXPECT_TRUE(prog.enMarche());
    });
}

// A station fed one local-socket conversation per print, the usual way of a
// local host: each conversation prints one invoice directly and ends. The
// window its direct print kept goes with its record, so 50 conversations
// after the first ten leave the memory about where it was (each kept window
// held about half a megabyte, and the conversations slowed as they piled up).
TEST(HotePoste, ShortLocalConversationsKeepNoWindowsBehind)
{
    PROGRAMME_REQUIS();
    surLesPostesQuiGardent([](Programme& prog) {
        qint64 depart = 0;
        for (int n = 1; n <= 60; ++n) {
            const QString lot = QStringLiteral("Local%1").arg(n);
            HoteDde d;
            ASSERT_TRUE(d.connecter(prog.cheminDde())) << n << journal(prog).toStdString();
            ASSERT_EQ(d.requete("INITIATE CnDDE"), QStringLiteral("ACK")) << n;
            ASSERT_TRUE(executer(d, editionPdf(lot))) << n;
            ASSERT_EQ(d.requete("REQUEST exec_ok"), QStringLiteral("DATA OK")) << n;
            d.s.disconnectFromServer();
            QFile::remove(prog.dossier("editions") + "/" + lot + ".pdf");
            if (n == 10)
                depart = prog.memoireKo();
        }
        const qint64 croissance = prog.memoireKo() - depart;
        ASSERT_GT(depart, 0);
        EXPECT_LT(croissance, 10 * 1024) << croissance << " KiB";
        EXPECT_TRUE(prog.enMarche());
    });
}

// On a print-server station the TCP host leaves while a local-socket host has
// an edition open: that edition goes on to its ENDPRINT (or its host's
// leaving), then the program ends with status 0.
TEST(HotePoste, AStationsStopWaitsForTheEditionUnderWay)
{
    PROGRAMME_REQUIS();
    for (const bool finParEndprint : {true, false}) {
        SCOPED_TRACE(finParEndprint ? "ENDPRINT" : "départ de l'hôte");
        Programme prog(20);
        HoteDde d;
        ASSERT_TRUE(d.connecter(prog.cheminDde())) << journal(prog).toStdString();
        ASSERT_EQ(d.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
        ASSERT_TRUE(executer(d, {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Local)", "NEWHEADER(L1)"}));
        {
            HoteTcp h;
            ASSERT_TRUE(h.connecter(prog.port));
            ASSERT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
            h.s.disconnectFromHost();
        }
        ASSERT_TRUE(attendreJournal(prog, "Arret Automatique de l'application en mode serveur impression"))
            << journal(prog).toStdString();
        // The local host's edition is still driven.
        EXPECT_EQ(d.requete("EXECUTE [SETFIELD(Numero,0,L1)]"), QStringLiteral("ACK")) << journal(prog).toStdString();
        EXPECT_EQ(d.requete("REQUEST version"), QStringLiteral("DATA 1.8"));
        if (finParEndprint) {
            EXPECT_EQ(d.requete("EXECUTE [ENDPRINT]"), QStringLiteral("ACK")) << journal(prog).toStdString();
            EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Local.pdf")) << journal(prog).toStdString();
        } else {
            d.s.disconnectFromServer();
        }
        EXPECT_TRUE(prog.finiDans()) << journal(prog).toStdString();
        EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(prog.p.exitCode(), 0);
    }
}

// On a print-server station a local-socket host prints in a loop while a
// TCP host prints one edition and leaves, twenty times: the TCP host's
// leaving often comes while the local host's STARTPRINT opens its model,
// before its edition exists. Every edition whose STARTPRINT the local host
// read ACK for is printed and its ENDPRINT answered; then the program ends.
TEST(HotePoste, APrintServersStopWaitsForEveryEditionBegun)
{
    PROGRAMME_REQUIS();
    constexpr int kTours = 20;
    int commencees = 0;
    for (int tour = 0; tour < kTours; ++tour) {
        SCOPED_TRACE(tour);
        Programme prog(20);
        // The local host's editions: acknowledged STARTPRINT, answered
        // ENDPRINT, by spool name.
        QStringList debut, fin;
        std::atomic<int> faites{0};
        std::atomic<bool> ouvert{false}, abandon{false};
        std::thread local([&] {
            HoteDde d;
            if (!d.ouvrir(prog.cheminDde()))
                return;
            ouvert = true;
            for (int n = 0; n < 1000 && !abandon.load(); ++n) {
                const QString spool = QStringLiteral("L%1").arg(n);
                if (d.requete("EXECUTE [SETDEVICE(PDF)]", 60000) != QLatin1String("ACK")
                    || d.requete("EXECUTE [STARTPRINT(Facture,,x,3)]", 60000) != QLatin1String("ACK"))
                    return;
                debut << spool;
                for (const QString& o : {"SETSPOOLNAME(" + spool + ")", "NEWHEADER(" + spool + ")",
                                         "SETFIELD(Numero,0," + spool + ")", QStringLiteral("ENDPRINT")})
                    if (d.requete("EXECUTE [" + o + "]", 60000) != QLatin1String("ACK"))
                        return;
                fin << spool;
                ++faites;
            }
        });
        {
            HoteTcp h;
            const bool connecte = h.connecter(prog.port);
            // The local host prints already when the TCP host's edition comes.
            QElapsedTimer t;
            t.start();
            while (faites.load() < 1 && t.elapsed() < 60000)
                QThread::msleep(1);
            EXPECT_TRUE(ouvert.load());
            const bool imprime = connecte && h.ordres(editionPdf("Tcp"));
            EXPECT_TRUE(imprime) << journal(prog).toStdString();
            abandon = !imprime;
            h.s.disconnectFromHost();
        }
        local.join();
        EXPECT_TRUE(prog.finiDans(60000)) << journal(prog).toStdString();
        EXPECT_EQ(prog.p.exitCode(), 0);
        EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Tcp.pdf")) << journal(prog).toStdString();
        EXPECT_EQ(fin, debut) << journal(prog).toStdString();
        for (const QString& spool : debut)
            EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/" + spool + ".pdf"))
                << spool.toStdString() << journal(prog).toStdString();
        commencees += int(debut.size());
    }
    EXPECT_GT(commencees, 0);
}

// A TCP host's stop comes while a local-socket host has an edition open: with
// Fermeture_Auto on, the TCP host reads DocFinal after its direct print (on a
// print station, a designer's station and a print server alike), or it sends
// STOPBRIVALIN. The local host's edition goes on to its ENDPRINT, which is
// answered and writes its PDF; then the program ends with status 0.
TEST(HotePoste, AHostsStopWaitsForAnotherHostsEdition)
{
    PROGRAMME_REQUIS();
    struct Cas {
        const char* nom;
        int poste;
        const char* arret;
    };
    for (const Cas& c : {Cas{"DocFinal, poste d'impression", 10, "GETVAR DocFinal"},
                         Cas{"DocFinal, poste de conception", 100, "GETVAR DocFinal"},
                         Cas{"DocFinal, serveur d'impression", 20, "GETVAR DocFinal"},
                         Cas{"STOPBRIVALIN", 10, "STOPBRIVALIN"}}) {
        SCOPED_TRACE(c.nom);
        Programme prog(c.poste, {}, reglerFermetureAuto);
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_TRUE(h.ordres(editionPdf("Tcp")));
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        HoteDde d;
        ASSERT_TRUE(d.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
        ASSERT_TRUE(executer(d, {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(LotB)", "NEWHEADER(F1)",
                                 "SETFIELD(Nom,0,Martin)"}))
            << journal(prog).toStdString();
        const QString arret = QString::fromUtf8(c.arret);
        EXPECT_EQ(h.envoyer(arret), arret == QLatin1String("STOPBRIVALIN") ? QStringLiteral("OK") : QStringLiteral("Tcp"));
        // The local host's edition is still driven, to its end.
        EXPECT_EQ(d.requete("EXECUTE [SETFIELD(Numero,0,B1)]"), QStringLiteral("ACK")) << journal(prog).toStdString();
        EXPECT_EQ(d.requete("EXECUTE [ENDPRINT]"), QStringLiteral("ACK")) << journal(prog).toStdString();
        EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/LotB.pdf")) << journal(prog).toStdString();
        EXPECT_TRUE(prog.finiDans()) << journal(prog).toStdString();
        EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(prog.p.exitCode(), 0);
        EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Tcp.pdf"));
        EXPECT_TRUE(journal(prog).contains("Arrêt de l'application en attente de la fin de l'édition d'un autre hôte"))
            << journal(prog).toStdString();
    }
}

// A host's STOPBRIVALIN waits for another host's edition: meanwhile no new
// TCP client is taken, whether the stop came from the TCP client (which
// then leaves) or from a local-socket host while the port listened. A
// client that tries is refused at once, never served by a program that is
// stopping; the edition goes on to its end, then the program ends.
TEST(HotePoste, NoNewTcpClientWhileAStopWaits)
{
    PROGRAMME_REQUIS();
    for (const bool parTcp : {true, false}) {
        SCOPED_TRACE(parTcp ? "arrêt demandé par le client TCP" : "arrêt demandé par un hôte local");
        Programme prog(10);
        HoteDde d;
        ASSERT_TRUE(d.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
        ASSERT_TRUE(executer(d, {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Attente)",
                                 "NEWHEADER(A1)", "SETFIELD(Nom,0,Martin)"}))
            << journal(prog).toStdString();
        if (parTcp) {
            HoteTcp h;
            ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
            EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
        } else {
            HoteDde e;
            ASSERT_TRUE(e.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
            EXPECT_EQ(e.requete("EXECUTE [STOPBRIVALIN]"), QStringLiteral("ACK"));
        }
        ASSERT_TRUE(attendreJournal(prog, "Arrêt de l'application en attente de la fin de l'édition d'un autre hôte"))
            << journal(prog).toStdString();
        // Well past the carrier's 2-second tick, which would listen again.
        HoteTcp nouveau;
        EXPECT_FALSE(nouveau.connecter(prog.port, 6000)) << journal(prog).toStdString();
        EXPECT_EQ(journal(prog).count("Connexion TCP établie"), parTcp ? 1 : 0) << journal(prog).toStdString();
        EXPECT_EQ(d.requete("EXECUTE [ENDPRINT]"), QStringLiteral("ACK")) << journal(prog).toStdString();
        EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Attente.pdf")) << journal(prog).toStdString();
        EXPECT_TRUE(prog.finiDans()) << journal(prog).toStdString();
        EXPECT_EQ(prog.p.exitCode(), 0);
    }
}

// With Fermeture_Auto on, a local-socket host's direct print arms the stop:
// the TCP host, who never printed, neither ends the program by reading
// DocFinal nor by leaving.
TEST(HotePoste, AnotherHostDoesNotEndTheProgramAfterADirectPrint)
{
    PROGRAMME_REQUIS();
    for (const bool lecture : {true, false}) {
        SCOPED_TRACE(lecture ? "GETVAR DocFinal" : "départ");
        Programme prog(10, {}, reglerFermetureAuto);
        HoteDde a;
        ASSERT_TRUE(a.connecter(prog.cheminDde())) << journal(prog).toStdString();
        ASSERT_EQ(a.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
        ASSERT_TRUE(executer(a, editionPdf("Local")));
        {
            const qsizetype connexions = journal(prog).count("Connexion TCP établie");
            HoteTcp b;
            ASSERT_TRUE(b.connecter(prog.port));
            if (lecture) {
                EXPECT_EQ(b.envoyer("GETVAR DocFinal"), QString());
                EXPECT_EQ(b.envoyer("GETVAR version"), QStringLiteral("1.8")) << journal(prog).toStdString();
            } else {
                // Taken as the client before it leaves.
                ASSERT_TRUE(testsupport::guetter(
                    [&] { return journal(prog).count("Connexion TCP établie") > connexions; }))
                    << journal(prog).toStdString();
            }
            b.s.disconnectFromHost();
        }
        // The next TCP host finds the program listening again (a connection
        // that came while the leaving one was still the client is closed:
        // it tries again).
        QString version;
        for (int essai = 0; essai < 20 && version.isEmpty() && prog.enMarche(); ++essai) {
            HoteTcp c;
            if (c.connecter(prog.port))
                version = c.envoyer("GETVAR version");
            if (version.isEmpty())
                QThread::msleep(200);
        }
        EXPECT_EQ(version, QStringLiteral("1.8")) << journal(prog).toStdString();
        EXPECT_EQ(a.requete("REQUEST txtDocFinal"), QStringLiteral("DATA Local"));
        EXPECT_TRUE(prog.enMarche());
    }
}

// A local-socket message disarms the stop that a TCP host's ENDPRINT armed:
// that host's leaving then ends nothing. Without it, the host that printed
// ends the program by leaving right after its ENDPRINT.
TEST(HotePoste, ALocalSocketMessageDisarmsTheAutomaticStop)
{
    PROGRAMME_REQUIS();
    for (const bool messageLocal : {true, false}) {
        SCOPED_TRACE(messageLocal ? "message local" : "rien ne suit");
        Programme prog(10, {}, reglerFermetureAuto);
        HoteDde d;
        ASSERT_TRUE(d.connecter(prog.cheminDde())) << journal(prog).toStdString();
        {
            HoteTcp a;
            ASSERT_TRUE(a.connecter(prog.port)) << journal(prog).toStdString();
            ASSERT_TRUE(a.ordres(editionPdf("Tcp")));
            if (messageLocal) {
                ASSERT_EQ(d.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
            }
            a.s.disconnectFromHost();
        }
        if (messageLocal) {
            HoteTcp c;
            ASSERT_TRUE(c.connecter(prog.port)) << journal(prog).toStdString();
            EXPECT_EQ(c.envoyer("GETVAR version"), QStringLiteral("1.8")) << journal(prog).toStdString();
            EXPECT_TRUE(prog.enMarche());
        } else {
            EXPECT_TRUE(prog.finiDans()) << journal(prog).toStdString();
            EXPECT_EQ(prog.p.exitCode(), 0);
        }
        EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Tcp.pdf"));
    }
}

// Where nobody watches (no display), STOPBRIVALIN with an unsaved on-screen
// edition open: the closing question is answered with its default button,
// "Oui", so the edition is saved among the editions, then the program ends
// with status 0.
TEST(HotePoste, StopbrivalinWithNobodyWatchingSavesTheOnScreenEdition)
{
    PROGRAMME_REQUIS();
    Programme prog(10);
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,1)", "SETSPOOLNAME(Ecran)", "NEWHEADER(E1)", "SETFIELD(Numero,0,E1)",
                          "ENDPRINT"}));
    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    EXPECT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    EXPECT_EQ(prog.p.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Facture_E1.ebn"))
        << QDir(prog.dossier("editions")).entryList().join(",").toStdString();
}
