// Each host's logs whole, against the real program with the file log on: a
// TCP host and a local-socket host (one conversation per print) run their
// editions while the other builds catalogues, and every edition's archived
// log and every catalogue's log holds all of its own job's lines, from its
// start line to its end line, and none of another job's.

#include "HoteSupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace hotetest;

namespace {

// An edition's orders, cut in two where another host's orders come in
// between. Its refused spool name "x/<spool>" is a line that only this
// edition's orders log.
QStringList debutEdition(const QString& spool)
{
    return {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(x/" + spool + ")",
            "SETSPOOLNAME(" + spool + ")", "NEWHEADER(" + spool + "-1)", "SETFIELD(Numero,0," + spool + "-1)"};
}

QStringList finEdition(const QString& spool)
{
    return {"SETFIELD(Nom,0,Client " + spool + ")", "NEWHEADER(" + spool + "-2)", "SETFIELD(Numero,0," + spool + "-2)",
            "ENDPRINT"};
}

// A catalogue of one node and two variables named after it.
QStringList ordresCatalogue(const QString& nom)
{
    return {"STARTCAT(" + nom + ",Titre " + nom + ",1)", "ADDNODE(,N" + nom + ",Noeud,0)",
            "ADDVAR(N" + nom + ",A" + nom + ",A,,A,5,,0)", "ADDVAR(N" + nom + ",B" + nom + ",B,,N,5,,0)", "ENDCAT"};
}

QString lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The lines of a job's end order's run (ENDPRINT, ENDCAT) in a log, either
// host's.
int declencheurs(const QString& texte)
{
    static const QRegularExpression ligne(R"(\] Traitement (FIFO|DDE) :[^\r\n]* (ENDPRINT|ENDCAT)\r\n)");
    int n = 0;
    for (auto it = ligne.globalMatch(texte); it.hasNext(); it.next())
        ++n;
    return n;
}

// The lines of a log file's own: one start line, one end line, its last.
void ouvertEtFerme(const QString& texte)
{
    EXPECT_TRUE(texte.startsWith("KORVAN SOFTWARE, le ")) << texte.left(200).toStdString();
    EXPECT_EQ(texte.count("] ***** Début du journal *****"), 1);
    EXPECT_EQ(texte.count("] ***** Fin du journal *****"), 1);
    EXPECT_TRUE(texte.trimmed().endsWith("] ***** Fin du journal *****"));
}

// The archived log of the edition published as `spool`: one file, holding
// every line its orders log and none of another edition's.
void editionEntiere(const Programme& prog, const QString& spool, bool tcp)
{
    SCOPED_TRACE(spool.toStdString());
    QStringList archives;
    for (const QString& n : QDir(prog.dossier("journaux")).entryList(QDir::Files))
        if (n.startsWith(spool + "." + QString::number(prog.port) + "."))
            archives << n;
    ASSERT_EQ(archives.size(), 1) << journal(prog).toStdString();
    const QString t = lire(prog.dossier("journaux") + "/" + archives[0]);
    ouvertEtFerme(t);
    for (const QString& ligne : {QStringLiteral("] Fin commande StartPrint"),
                                 QStringLiteral("] ANOMALIE nom refusé (spool) : x/") + spool,
                                 QStringLiteral("] fm_Commande_NewHeader : Premier chargement nouvelle page"),
                                 QStringLiteral("] ----- Fin de transmission -----"),
                                 QStringLiteral("] fa_Doc_Lancer_impression_auto spoolname  = ") + spool})
        EXPECT_EQ(t.count(ligne + "\r\n"), 1) << ligne.toStdString() << "\n" << t.toStdString();
    EXPECT_EQ(t.count("ANOMALIE nom refusé (spool) : "), 1) << t.toStdString();
    // Its ENDPRINT's trigger line closes it, and no catalogue's order is in it.
    if (tcp) {
        EXPECT_EQ(t.count("] Traitement FIFO : (1) nb elmts : 1 ENDPRINT\r\n"), 1) << t.toStdString();
        EXPECT_EQ(t.count("] Réception : ENDPRINT"), 1) << t.toStdString();
        EXPECT_EQ(t.count("] Réception : STARTPRINT(Facture,"), 1) << t.toStdString();
    } else {
        // A local host's orders, as they came and as they ran.
        for (const QString& o : finEdition(spool)) {
            EXPECT_EQ(t.count("] Réception DDE : EXECUTE [" + o + "]\r\n"), 1) << o.toStdString() << t.toStdString();
            EXPECT_EQ(t.count("] Traitement DDE : " + o + "\r\n"), 1) << o.toStdString() << t.toStdString();
        }
    }
    EXPECT_EQ(declencheurs(t), 1) << t.toStdString();
    for (const char* autre : {"ENDCAT", "ADDVAR", "ADDNODE", "STARTCAT"})
        EXPECT_FALSE(t.contains(QString::fromUtf8(autre))) << autre << "\n" << t.toStdString();
}

// A catalogue's log under its own name, closed by its own ENDCAT, without
// an edition's lines; a TCP host's one also holds the orders it received.
void catalogueEntier(const Programme& prog, const QString& fichier, const QString& nom, bool tcp)
{
    SCOPED_TRACE(fichier.toStdString());
    const QString chemin = prog.dossier("journaux") + "/" + fichier;
    ASSERT_TRUE(QFileInfo::exists(chemin)) << journal(prog).toStdString();
    const QString t = lire(chemin);
    ouvertEtFerme(t);
    for (const char* ligne : {"Fin commande StartPrint", "ANOMALIE nom refusé (spool)", "Premier chargement",
                              "Fin de transmission", "spoolname"})
        EXPECT_FALSE(t.contains(QString::fromUtf8(ligne))) << ligne << "\n" << t.toStdString();
    for (const QString& code : {"A" + nom, "B" + nom}) {
        if (tcp) {
            EXPECT_TRUE(t.contains("] Réception : ADDVAR(N" + nom + "," + code + ",")) << t.toStdString();
        }
    }
    // Its STARTCAT as it came, once its log is open.
    if (tcp) {
        EXPECT_EQ(t.count("] Réception : STARTCAT(" + nom + ","), 1) << t.toStdString();
    }
    // Its own orders, its ENDCAT's trigger line among them, and no edition's.
    EXPECT_FALSE(t.contains("ENDPRINT")) << t.toStdString();
    EXPECT_EQ(declencheurs(t), 1) << t.toStdString();
    if (tcp) {
        EXPECT_EQ(t.count("] Traitement FIFO : (1) nb elmts : 1 ENDCAT\r\n"), 1) << t.toStdString();
    } else {
        for (const QString& o : ordresCatalogue(nom)) {
            EXPECT_EQ(t.count("] Réception DDE : EXECUTE [" + o + "]\r\n"), 1) << o.toStdString() << t.toStdString();
            EXPECT_EQ(t.count("] Traitement DDE : " + o + "\r\n"), 1) << o.toStdString() << t.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo::exists(prog.dossier("catalogues") + "/" + nom + ".cbn"));
}

} // namespace

TEST(HoteJournaux, EachHostsEditionsAndCataloguesLogWhole)
{
    PROGRAMME_REQUIS();
    Programme prog;
    // 1. Each way one host's job starts or ends inside the other's.
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        HoteDde d;
        ASSERT_TRUE(d.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
        // A local host's catalogue during a TCP host's edition, the
        // catalogue named as the model.
        ASSERT_TRUE(h.ordres(debutEdition("Tcp")));
        ASSERT_TRUE(d.executer(ordresCatalogue("Facture")));
        EXPECT_EQ(d.requete("REQUEST exec_ok"), QStringLiteral("DATA "));
        ASSERT_TRUE(h.ordres(finEdition("Tcp")));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
        // A TCP host's catalogue during a local host's edition.
        ASSERT_TRUE(d.executer(debutEdition("Dde")));
        ASSERT_TRUE(h.ordres(ordresCatalogue("CatTcp")));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QString());
        ASSERT_TRUE(d.executer(finEdition("Dde")));
        EXPECT_EQ(d.requete("REQUEST exec_ok"), QStringLiteral("DATA OK"));
        // A local host's whole edition during a TCP host's catalogue.
        const QStringList cat = ordresCatalogue("Pendant");
        ASSERT_TRUE(h.ordres(cat.mid(0, 3)));
        ASSERT_TRUE(d.executer(debutEdition("Dedans") + finEdition("Dedans")));
        ASSERT_TRUE(h.ordres(cat.mid(3)));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QString());
    }
    // 2. Both hosts at once: editions one after another on each side, with a
    // catalogue after each, the local host in one conversation per job.
    constexpr int kFois = 5;
    bool tcpOk = false, ddeOk = false;
    std::thread tcp([&] {
        HoteTcp h;
        if (!h.connecter(prog.port))
            return;
        for (int i = 0; i < kFois; ++i) {
            const QString spool = QStringLiteral("T%1").arg(i);
            if (!h.ordres(debutEdition(spool) + finEdition(spool)) || h.envoyer("GETVAR exec_ok") != QLatin1String("OK")
                || !h.ordres(ordresCatalogue("CT" + QString::number(i))) || !h.envoyer("GETVAR exec_ok").isEmpty())
                return;
        }
        tcpOk = true;
    });
    std::thread dde([&] {
        for (int i = 0; i < kFois; ++i) {
            const QString spool = QStringLiteral("D%1").arg(i);
            HoteDde e;
            if (!e.ouvrir(prog.cheminDde()) || !e.executer(debutEdition(spool) + finEdition(spool))
                || e.requete("REQUEST exec_ok") != QLatin1String("DATA OK"))
                return;
            HoteDde c;
            if (!c.ouvrir(prog.cheminDde()) || !c.executer(ordresCatalogue("CD" + QString::number(i)))
                || c.requete("REQUEST exec_ok") != QLatin1String("DATA "))
                return;
        }
        ddeOk = true;
    });
    tcp.join();
    dde.join();
    EXPECT_TRUE(tcpOk) << journal(prog).toStdString();
    EXPECT_TRUE(ddeOk) << journal(prog).toStdString();
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port));
        EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    }
    ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();

    editionEntiere(prog, "Tcp", true);
    editionEntiere(prog, "Dde", false);
    editionEntiere(prog, "Dedans", false);
    // The catalogue named as the model took the next name: the edition's
    // log held that one.
    catalogueEntier(prog, "Facture(2).log", "Facture", false);
    catalogueEntier(prog, "CatTcp.log", "CatTcp", true);
    catalogueEntier(prog, "Pendant.log", "Pendant", true);
    for (int i = 0; i < kFois; ++i) {
        editionEntiere(prog, QStringLiteral("T%1").arg(i), true);
        editionEntiere(prog, QStringLiteral("D%1").arg(i), false);
        catalogueEntier(prog, QStringLiteral("CT%1.log").arg(i), QStringLiteral("CT%1").arg(i), true);
        catalogueEntier(prog, QStringLiteral("CD%1.log").arg(i), QStringLiteral("CD%1").arg(i), false);
    }
}

// A direct print whose log finds its archive name and all its numbered names
// taken (an edition of that spool name a thousand times in one second, or
// another station sharing the log folder) is still a print made: ENDPRINT
// reads "OK", DocFinal names the PDF written, and the log is archived under
// a name of its own, replacing nothing.
TEST(HoteJournaux, APrintWhoseArchiveNamesAreAllTakenReadsOk)
{
    PROGRAMME_REQUIS();
    Programme prog;
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Pris)", "NEWHEADER(F1)",
                          "SETFIELD(Numero,0,F1)"}));
    // Every name the archive may want from now on, for half a minute.
    const QDir d(prog.dossier("journaux"));
    const QDateTime maintenant = QDateTime::currentDateTime();
    QSet<QString> pris;
    for (int s = -1; s <= 30; ++s) {
        const QString n = "Pris." + QString::number(prog.port) + "."
                          + maintenant.addSecs(s).toString("yyyy-MM-dd HH-mm-ss") + ".log";
        for (int i = 0; i <= 1000; ++i) {
            const QString nom = i == 0 ? n : n + "(" + QString::number(i) + ")";
            QFile f(d.filePath(nom));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("occupé");
            pris.insert(nom);
        }
    }
    ASSERT_TRUE(h.ordres({"ENDPRINT"}));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << lire(d.filePath("Brivalin.log")).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR DocFinal"), QStringLiteral("Pris"));
    EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Pris.pdf"));
    QStringList archives;
    for (const QString& n : d.entryList({"Pris.*"}, QDir::Files)) {
        if (!pris.contains(n))
            archives << n;
        else
            ASSERT_EQ(lire(d.filePath(n)), QStringLiteral("occupé")) << n.toStdString();
    }
    ASSERT_EQ(archives.size(), 1) << archives.join(", ").toStdString();
    EXPECT_TRUE(QRegularExpression(R"(\.log\([A-Za-z0-9]{6}\)$)").match(archives[0]).hasMatch())
        << archives[0].toStdString();
    const QString t = lire(d.filePath(archives[0]));
    EXPECT_EQ(t.count("] ----- Fin de transmission -----\r\n"), 1) << t.toStdString();
    EXPECT_FALSE(QFileInfo::exists(d.filePath("Facture.log")));
    // The next print of the model opens its log anew: no archive goes.
    ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Suivant)", "NEWHEADER(F2)",
                          "ENDPRINT"}));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
    EXPECT_TRUE(QFileInfo::exists(d.filePath(archives[0])));
}

// A local host builds one catalogue again and again while a TCP host prints
// and reads DocFinal between its editions, its SETDEVICE sent before each
// STARTPRINT. Those lines of no job, logged while only the catalogue's log
// is open, are kept: none is lost when the catalogue's log starts anew at
// its next build, and none is in that log.
TEST(HoteJournaux, LinesOfNoJobAreKeptWhenACatalogueIsBuiltAgain)
{
    PROGRAMME_REQUIS();
    Programme prog;
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    HoteDde d;
    ASSERT_TRUE(d.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
    constexpr int kFois = 3;
    for (int i = 0; i < kFois; ++i) {
        const QString spool = QStringLiteral("Pendant%1").arg(i);
        const QStringList cat = ordresCatalogue("Refait");
        ASSERT_TRUE(d.executer(cat.mid(0, 3)));
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + spool + ")",
                              "NEWHEADER(F1)", "ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), spool);
        ASSERT_TRUE(d.executer(cat.mid(3)));
    }
    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    const QString j = journal(prog);
    EXPECT_EQ(j.count("] Réception : GETVAR DocFinal"), kFois) << j.toStdString();
    EXPECT_EQ(j.count("] Réception : SETDEVICE(PDF)"), kFois) << j.toStdString();
    const QString programme = lire(prog.dossier("journaux") + "/Brivalin.log");
    EXPECT_EQ(programme.count("] Réception : GETVAR DocFinal"), kFois) << programme.toStdString();
    const QString catalogue = lire(prog.dossier("journaux") + "/Refait.log");
    EXPECT_FALSE(catalogue.contains("GETVAR") || catalogue.contains("SETDEVICE")) << catalogue.toStdString();
    catalogueEntier(prog, "Refait.log", "Refait", false);
}

namespace {

// The archived log of the edition published as `spool` ("" when none, or
// more than one).
QString archiveDe(const Programme& prog, const QString& spool)
{
    const QDir d(prog.dossier("journaux"));
    const QStringList n = d.entryList({spool + "." + QString::number(prog.port) + ".*"}, QDir::Files);
    return n.size() == 1 ? lire(d.filePath(n[0])) : QString();
}

// The carriers' own lines, which belong to no host's job.
const QStringList kLignesPorteur = {"] Lecture TCP : ",      "Connexion TCP établie", "] Connexion TCP refusée",
                                    "] Client parti : ",     "] Liaison DDE Ouverte",   "] Liaison DDE fermée",
                                    "] Liaison DDE refusée", "] Erreur DDE ("};

int lignesPorteur(const QString& texte)
{
    int n = 0;
    for (const QString& l : kLignesPorteur)
        n += int(texte.count(l));
    return n;
}

} // namespace

// A host's SETDEVICE sent before its STARTPRINT, while another host's
// edition is open: its lines (received, queued, run) are in the log its
// STARTPRINT opens, and in no other host's; the other host's own SETDEVICE
// lines are in its own edition's log. Each carrier in both places.
TEST(HoteJournaux, AHostsLinesBeforeItsStartprintAreInItsEditionsLog)
{
    PROGRAMME_REQUIS();
    Programme prog;
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    HoteDde d;
    ASSERT_TRUE(d.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
    const QStringList suite = {"SETSPOOLNAME(%1)", "NEWHEADER(%1)", "SETFIELD(Numero,0,%1)"};
    auto edition = [&suite](const QString& spool) {
        QStringList o{"STARTPRINT(Facture,,x,3)"};
        for (const QString& s : suite)
            o << s.arg(spool);
        return o;
    };
    // The local host chooses, the TCP host prints, the local host prints.
    ASSERT_TRUE(d.executer({"SETDEVICE(PDF)"}));
    ASSERT_TRUE(h.ordres(QStringList{"SETDEVICE(PDF)"} + edition("TcpA") + QStringList{"ENDPRINT"}));
    ASSERT_TRUE(d.executer(edition("DdeA") + QStringList{"ENDPRINT"}));
    // The TCP host's SETDEVICE comes while the local host's edition is open.
    ASSERT_TRUE(d.executer(QStringList{"SETDEVICE(PDF)"} + edition("DdeB")));
    ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)"}));
    ASSERT_TRUE(d.executer({"ENDPRINT"}));
    ASSERT_TRUE(h.ordres(edition("TcpB") + QStringList{"ENDPRINT"}));
    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    ASSERT_TRUE(prog.finiDans(testsupport::kGarde)) << journal(prog).toStdString();
    for (const char* spool : {"TcpA", "TcpB"}) {
        SCOPED_TRACE(spool);
        const QString t = archiveDe(prog, QString::fromUtf8(spool));
        ASSERT_FALSE(t.isEmpty()) << journal(prog).toStdString();
        EXPECT_EQ(t.count("] Réception : SETDEVICE(PDF)"), 1) << t.toStdString();
        EXPECT_EQ(t.count("] Ajout FIFO : nb elmts: 0 SETDEVICE(PDF)\r\n"), 1) << t.toStdString();
        EXPECT_EQ(t.count("] Traitement FIFO : (2) nb elmts : 2 SETDEVICE(PDF)\r\n"), 1) << t.toStdString();
        EXPECT_FALSE(t.contains("EXECUTE [SETDEVICE")) << t.toStdString();
        EXPECT_LT(t.indexOf("] ***** Début du journal *****"), t.indexOf("] Réception : SETDEVICE(PDF)"));
    }
    for (const char* spool : {"DdeA", "DdeB"}) {
        SCOPED_TRACE(spool);
        const QString t = archiveDe(prog, QString::fromUtf8(spool));
        ASSERT_FALSE(t.isEmpty()) << journal(prog).toStdString();
        EXPECT_EQ(t.count("] Réception DDE : EXECUTE [SETDEVICE(PDF)]\r\n"), 1) << t.toStdString();
        EXPECT_EQ(t.count("] Traitement DDE : SETDEVICE(PDF)\r\n"), 1) << t.toStdString();
        EXPECT_FALSE(t.contains("] Réception : SETDEVICE")) << t.toStdString();
        EXPECT_FALSE(t.contains("Ajout FIFO : nb elmts: 0 SETDEVICE")) << t.toStdString();
    }
    const QString programme = lire(prog.dossier("journaux") + "/Brivalin.log");
    EXPECT_FALSE(programme.contains("SETDEVICE")) << programme.toStdString();
}

// A local host prints while a TCP host connects, reads and leaves again and
// again, a second TCP host's connection refused now and then, and local
// conversations open and close: none of the carriers' own lines is in an
// edition's log; they are all in Brivalin.log.
TEST(HoteJournaux, TheCarriersOwnLinesAreInNoEditionsLog)
{
    PROGRAMME_REQUIS();
    Programme prog;
    constexpr int kEditions = 30;
    std::atomic<bool> fini{false}, localOk{false};
    std::thread local([&] {
        HoteDde d;
        if (d.ouvrir(prog.cheminDde())) {
            int i = 0;
            for (; i < kEditions; ++i) {
                const QString spool = QStringLiteral("Loc%1").arg(i);
                if (!d.executer({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + spool + ")",
                                 "NEWHEADER(" + spool + "-1)", "NEWPAGE", "NEWHEADER(" + spool + "-2)", "ENDPRINT"}))
                    break;
            }
            localOk = i == kEditions;
        }
        fini = true;
    });
    int connexions = 0;
    {
        // Hosts that come and go while the local host prints.
        QElapsedTimer t;
        t.start();
        while (!fini.load() && t.elapsed() < 300000) {
            HoteTcp a;
            HoteTcp b;
            if (a.connecter(prog.port, 5000)) {
                ++connexions;
                b.s.connectToHost(QHostAddress::LocalHost, prog.port);
                a.envoyer("GETVAR version", testsupport::kGarde);
                a.envoyer("SETVAR txt_enreg(1)=x", testsupport::kGarde);
            }
            HoteDde e;
            if (e.connecter(prog.cheminDde(), 5000))
                e.requete("INITIATE CnDDE", testsupport::kGarde);
            a.s.disconnectFromHost();
            b.s.abort();
            e.s.disconnectFromServer();
        }
    }
    local.join();
    EXPECT_TRUE(localOk.load()) << journal(prog).toStdString();
    EXPECT_GT(connexions, 0);
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port, 30000));
        EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    }
    ASSERT_TRUE(prog.finiDans(60000)) << journal(prog).toStdString();
    int porteur = 0;
    for (int i = 0; i < kEditions; ++i) {
        const QString t = archiveDe(prog, QStringLiteral("Loc%1").arg(i));
        EXPECT_FALSE(t.isEmpty()) << i;
        porteur += lignesPorteur(t);
        EXPECT_EQ(lignesPorteur(t), 0) << t.toStdString();
    }
    EXPECT_EQ(porteur, 0);
    const QString programme = lire(prog.dossier("journaux") + "/Brivalin.log");
    EXPECT_GE(programme.count("Connexion TCP établie"), connexions) << programme.right(4000).toStdString();
    EXPECT_GE(programme.count("] Liaison DDE Ouverte"), 1);
}
