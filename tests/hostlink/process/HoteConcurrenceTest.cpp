// Hosts as the sites run them, against the real program: two hosts at once
// (one per carrier), orders of one host arriving while another host's
// edition fills its frames, a print station whose host leaves without
// reading, a host that leaves orders behind, a print that cannot be written,
// a message longer than any message.

#include "HoteSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace hotetest;

namespace {

// The orders of a direct print to the PDF printer of `n` invoices for one
// client, the invoices numbered after the spool name.
QStringList editionPdf(const QString& spool, const QString& client, int n)
{
    QStringList l = {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + spool + ")"};
    for (int i = 1; i <= n; ++i)
        l << QStringLiteral("NEWHEADER(%1-%2)").arg(spool).arg(i) << QStringLiteral("SETFIELD(Numero,0,%1-%2)").arg(spool).arg(i)
          << "SETFIELD(Nom,0," + client + ")";
    l << "ENDPRINT";
    return l;
}

QString sortie(const QString& outil, const QStringList& args)
{
    QProcess p;
    p.start(outil, args);
    p.waitForFinished(testsupport::kGarde);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pagesPdf(const QString& pdf)
{
    const auto m = QRegularExpression("Pages:\\s+(\\d+)").match(sortie("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString textePdf(const QString& pdf)
{
    return sortie("pdftotext", {pdf, "-"});
}

// What a host read back after its edition.
struct Resultat {
    QString execOk;
    QString docFinal;
    bool ordresOk = true;
};

// One edition through the TCP carrier.
Resultat editionTcp(HoteTcp& h, const QStringList& ordres)
{
    Resultat r;
    for (const QString& o : ordres)
        if (h.envoyer(o) != QLatin1String("OK"))
            r.ordresOk = false;
    r.execOk = h.envoyer("GETVAR exec_ok");
    r.docFinal = h.envoyer("GETVAR DocFinal");
    return r;
}

// One edition through the local socket.
Resultat editionDde(HoteDde& h, const QStringList& ordres)
{
    Resultat r;
    for (const QString& o : ordres)
        if (h.requete("EXECUTE [" + o + "]") != QLatin1String("ACK"))
            r.ordresOk = false;
    r.execOk = h.requete("REQUEST exec_ok").mid(5);
    r.docFinal = h.requete("REQUEST txtDocFinal").mid(5);
    return r;
}

// Logged when the run of a TCP host's queue reaches its first invoice: the
// invoices are filled and printed from there to its ENDPRINT.
const QString kPremiereFacture = QStringLiteral("fm_Commande_NewHeader : Premier chargement nouvelle page");

} // namespace

// Two hosts, one per carrier, each running editions one after the other
// while the other does the same: every host reads its own outcome, and every
// PDF holds all of its own invoices and nothing of the other host's.
TEST(HoteConcurrence, TwoHostsRunEditionsSideBySide)
{
    PROGRAMME_REQUIS();
    Programme prog(10);
    constexpr int kEditions = 3;
    constexpr int kFactures = 8;
    Resultat tcp[kEditions], dde[kEditions];
    std::thread hoteTcp([&] {
        HoteTcp h;
        if (!h.connecter(prog.port))
            return;
        for (int e = 0; e < kEditions; ++e)
            tcp[e] = editionTcp(h, editionPdf(QStringLiteral("Tcp%1").arg(e), "ClientTcp", kFactures));
    });
    std::thread hoteDde([&] {
        HoteDde h;
        if (!h.connecter(prog.cheminDde()) || h.requete("INITIATE CnDDE") != QLatin1String("ACK"))
            return;
        for (int e = 0; e < kEditions; ++e)
            dde[e] = editionDde(h, editionPdf(QStringLiteral("Dde%1").arg(e), "ClientDde", kFactures));
    });
    hoteTcp.join();
    hoteDde.join();
    ASSERT_TRUE(prog.enMarche()) << journal(prog).toStdString();
    for (int e = 0; e < kEditions; ++e) {
        for (const auto& [nom, resultat, client, autre] :
             {std::tuple{QStringLiteral("Tcp%1").arg(e), tcp[e], QStringLiteral("ClientTcp"), QStringLiteral("ClientDde")},
              std::tuple{QStringLiteral("Dde%1").arg(e), dde[e], QStringLiteral("ClientDde"), QStringLiteral("ClientTcp")}}) {
            SCOPED_TRACE(nom.toStdString());
            EXPECT_TRUE(resultat.ordresOk);
            EXPECT_EQ(resultat.execOk, QStringLiteral("OK"));
            EXPECT_EQ(resultat.docFinal, nom);
            const QString pdf = prog.dossier("editions") + "/" + nom + ".pdf";
            ASSERT_TRUE(QFileInfo::exists(pdf)) << journal(prog).toStdString();
            EXPECT_EQ(pagesPdf(pdf), 2 * kFactures);
            const QString t = textePdf(pdf);
            EXPECT_TRUE(t.contains(client)) << t.toStdString();
            EXPECT_FALSE(t.contains(autre)) << t.toStdString();
            for (int i = 1; i <= kFactures; ++i)
                EXPECT_TRUE(t.contains(QStringLiteral("%1-%2").arg(nom).arg(i))) << i;
        }
    }
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port));
    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    EXPECT_TRUE(prog.finiDans());
    EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.p.exitCode(), 0);
}

// A TCP host's ENDPRINT fills its frames when a local-socket host sends its
// own order: that order runs after the edition, which is printed whole.
TEST(HoteConcurrence, AnOrderOfTheOtherCarrierDuringAFillWaitsForIt)
{
    PROGRAMME_REQUIS();
    for (const QString& ordre : {QStringLiteral("ENDPRINT"), QStringLiteral("STOPBRIVALIN")}) {
        SCOPED_TRACE(ordre.toStdString());
        Programme prog(10);
        constexpr int kFactures = 60;
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        HoteDde d;
        ASSERT_TRUE(d.connecter(prog.cheminDde()));
        ASSERT_EQ(d.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
        QStringList ordres = editionPdf("Long", "ClientTcp", kFactures);
        ordres.removeLast();
        ASSERT_TRUE(h.ordres(ordres));
        h.s.write(HoteTcp::message("ENDPRINT"));
        h.s.flush();
        // The invoices are being filled and printed: the other host's order
        // arrives now.
        ASSERT_TRUE(attendreJournal(prog, kPremiereFacture)) << journal(prog).toStdString();
        d.s.write(HoteDde::trame("EXECUTE [" + ordre + "]"));
        d.s.flush();
        EXPECT_EQ(cp1252::decode(h.reponse()).trimmed(), QStringLiteral("OK")) << journal(prog).toStdString();
        EXPECT_EQ(d.reponse(), QStringLiteral("ACK"));
        const QString pdf = prog.dossier("editions") + "/Long.pdf";
        if (ordre == QLatin1String("STOPBRIVALIN")) {
            EXPECT_TRUE(prog.finiDans()) << journal(prog).toStdString();
            EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(prog.p.exitCode(), 0);
        } else {
            EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
            EXPECT_EQ(h.envoyer("GETVAR DocFinal"), QStringLiteral("Long"));
            // The other host's ENDPRINT found no edition of its own.
            EXPECT_EQ(d.requete("REQUEST exec_ok"), QStringLiteral("DATA "));
            EXPECT_TRUE(prog.enMarche()) << journal(prog).toStdString();
        }
        ASSERT_TRUE(QFileInfo::exists(pdf)) << journal(prog).toStdString();
        EXPECT_EQ(pagesPdf(pdf), 2 * kFactures);
    }
}

// A print station whose host sends ENDPRINT and leaves at once, reading no
// reply: the edition is printed, then the program ends with status 0.
TEST(HoteConcurrence, AStationWhoseHostLeavesAfterEndprintPrintsThenEnds)
{
    PROGRAMME_REQUIS();
    Programme prog(20);
    constexpr int kFactures = 120;
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        QStringList ordres = editionPdf("Poste", "Client", kFactures);
        ordres.removeLast();
        ASSERT_TRUE(h.ordres(ordres));
        h.s.write(HoteTcp::message("ENDPRINT"));
        h.s.flush();
        ASSERT_TRUE(attendreJournal(prog, kPremiereFacture)) << journal(prog).toStdString();
        h.s.disconnectFromHost();
    }
    EXPECT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.p.exitCode(), 0);
    const QString pdf = prog.dossier("editions") + "/Poste.pdf";
    ASSERT_TRUE(QFileInfo::exists(pdf)) << journal(prog).toStdString();
    EXPECT_EQ(pagesPdf(pdf), 2 * kFactures);
}

// A host that queued orders and chose an unknown printer, then left: none of
// it reaches the next host, whose direct print goes to the current printer
// (the PDF printer here) without the printer dialog.
TEST(HoteConcurrence, ADepartedHostLeavesNothingBehind)
{
    PROGRAMME_REQUIS();
    for (const bool parDde : {false, true}) {
        SCOPED_TRACE(parDde ? "DDE" : "TCP");
        Programme prog(10);
        if (parDde) {
            HoteDde d;
            ASSERT_TRUE(d.connecter(prog.cheminDde())) << journal(prog).toStdString();
            ASSERT_EQ(d.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
            // An edition left in the middle, on an unknown printer.
            for (const char* o : {"SETDEVICE(PasUneImprimante)", "STARTPRINT(Facture,,x,3)", "NEWHEADER(P1)",
                                  "SETFIELD(Nom,0,Hote1)"})
                ASSERT_EQ(d.requete(QStringLiteral("EXECUTE [%1]").arg(o)), QStringLiteral("ACK"));
        } else {
            HoteTcp h;
            ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
            // A log file open for the lines that follow.
            ASSERT_TRUE(h.ordres({"STARTCAT(Hote1,t,1)"}));
            ASSERT_TRUE(h.ordres({"SETDEVICE(PasUneImprimante)", "SETFIELD(Nom,0,Hote1)"}));
        }
        // The next host's edition logs into a file of its own model's name.
        ASSERT_TRUE(QFile::copy(prog.dossier("modeles") + "/Facture.dbn", prog.dossier("modeles") + "/Suivante.dbn"));
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port));
        ASSERT_TRUE(h.ordres({"STARTPRINT(Suivante,,x,3)", "SETSPOOLNAME(Suivant)", "NEWHEADER(S1)",
                              "SETFIELD(Numero,0,S1)", "ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), QStringLiteral("Suivant"));
        const QString pdf = prog.dossier("editions") + "/Suivant.pdf";
        ASSERT_TRUE(QFileInfo::exists(pdf)) << journal(prog).toStdString();
        const QString t = textePdf(pdf);
        EXPECT_TRUE(t.contains("S1"));
        EXPECT_FALSE(t.contains("Hote1")) << t.toStdString();
        const QString j = journal(prog);
        EXPECT_FALSE(j.contains("Dialogue sans écran")) << j.toStdString();
        EXPECT_TRUE(j.contains(parDde ? "Reprise du travail d'impression" : "commande(s) en file abandonnée(s)"))
            << j.toStdString();
        if (parDde) {   // over TCP its SETDEVICE never ran
            EXPECT_TRUE(j.contains("Choix d'imprimante de l'hôte parti abandonné : PasUneImprimante")) << j.toStdString();
        }
    }
}

// A direct print whose PDF cannot be written (its name is taken by a
// folder): the host reads "ERREUR" and the spool name it had before.
TEST(HoteConcurrence, APdfThatCannotBeWrittenIsAnError)
{
    PROGRAMME_REQUIS();
    Programme prog(10);
    ASSERT_TRUE(QDir().mkpath(prog.dossier("editions") + "/Bloque.pdf"));
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    const Resultat avant = editionTcp(h, editionPdf("Bon", "Client", 1));
    ASSERT_EQ(avant.execOk, QStringLiteral("OK"));
    const Resultat r = editionTcp(h, editionPdf("Bloque", "Client", 1));
    EXPECT_EQ(r.execOk, QStringLiteral("ERREUR")) << journal(prog).toStdString();
    EXPECT_EQ(r.docFinal, QStringLiteral("Bon"));
    EXPECT_TRUE(QFileInfo(prog.dossier("editions") + "/Bloque.pdf").isDir());
    // The next edition prints as usual.
    const Resultat apres = editionTcp(h, editionPdf("Apres", "Client", 1));
    EXPECT_EQ(apres.execOk, QStringLiteral("OK"));
    EXPECT_EQ(apres.docFinal, QStringLiteral("Apres"));
    EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Apres.pdf"));
}

// One reply per message, whatever its length; the next reply answers the
// next message. A slot index past two digits names no slot.
TEST(HoteConcurrence, EveryMessageGetsOneReplyInStep)
{
    PROGRAMME_REQUIS();
    Programme prog(10);
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    for (const int taille : {70 * 1024, 200 * 1024}) {
        SCOPED_TRACE(taille);
        EXPECT_EQ(cp1252::decode(h.brut(QByteArray(taille, 'X'))).trimmed(), QStringLiteral("CRC_ERROR"));
        EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
        EXPECT_EQ(h.envoyer("SETVAR txt_enreg(3)=trois"), QStringLiteral("OK"));
        EXPECT_EQ(h.envoyer("GETVAR txt_enreg(3)"), QStringLiteral("trois"));
    }
    // Nothing more comes, not even once a second without anything more has
    // ended what came: no late reply.
    EXPECT_FALSE(h.s.waitForReadyRead(10000));
    EXPECT_TRUE(h.recu.isEmpty());
    for (const char* m : {"SETVAR txt_enreg(2147483647)=x", "SETVAR txt_enreg(210)=x", "GETVAR txt_enreg(210)"}) {
        SCOPED_TRACE(m);
        const QByteArray r = h.brut(HoteTcp::message(QString::fromUtf8(m)));
        ASSERT_EQ(r.size(), 255);
        EXPECT_EQ(r.trimmed(), QByteArray());
        EXPECT_EQ(h.envoyer("GETVAR txt_enreg(21)"), QString());
    }
}

// With Fermeture_Auto on, a host that follows the README (ENDPRINT, poll
// exec_ok, read DocFinal) gets its spool name, then the program ends.
TEST(HoteConcurrence, AutomaticCloseLetsTheHostReadItsSpoolName)
{
    PROGRAMME_REQUIS();
    Programme prog(10, {}, [](QSettings& s, QProcessEnvironment&) { s.setValue("Configuration/Fermeture_Auto", "1"); });
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_TRUE(h.ordres(editionPdf("Auto", "Client", 1)));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR DocFinal"), QStringLiteral("Auto"));
    EXPECT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.p.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Auto.pdf"));
}
