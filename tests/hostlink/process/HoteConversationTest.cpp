// What each host keeps, against the real program: a TCP host that
// reconnects finds what it left, two hosts build their own catalogues with
// their own copy mode, a print that failed never ends the program, a print
// server's stop always ends it, and what the stop logs reaches the log.

#include "HoteSupport.h"

#include "rules/ClaCat.h"
#include "rules/ClaVariable.h"

#include <gtest/gtest.h>

using namespace hotetest;

namespace {

// The orders of a direct print to PDF of one invoice.
QStringList editionPdf(const QString& spool)
{
    return {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + spool + ")", "NEWHEADER(" + spool + ")",
            "SETFIELD(Numero,0," + spool + ")", "ENDPRINT"};
}

bool ouvrir(HoteDde& d, const Programme& prog)
{
    return d.connecter(prog.cheminDde()) && d.requete("INITIATE CnDDE") == QLatin1String("ACK");
}

bool executer(HoteDde& d, const QStringList& ordres)
{
    for (const QString& o : ordres)
        if (d.requete("EXECUTE [" + o + "]") != QLatin1String("ACK"))
            return false;
    return true;
}

// A TCP host that connects once the program listens again (the last client
// has left: the carrier listens at its next tick).
bool reconnecter(HoteTcp& h, const Programme& prog)
{
    for (int essai = 0; essai < 40; ++essai) {
        if (h.connecter(prog.port) && h.envoyer("GETVAR version") == QLatin1String("1.8"))
            return true;
        h.s.abort();
        h.recu.clear();
        QThread::msleep(200);
    }
    return false;
}

// The variables of a saved catalogue, code and copy flag; empty when it
// cannot be read.
std::map<QString, bool> variables(const QString& chemin)
{
    std::map<QString, bool> v;
    if (!QFileInfo::exists(chemin))
        return v;
    ClaCat cat;
    cat.FilePath = chemin;
    if (cat.Load() <= 0)
        return v;
    for (int i = 1; i <= cat.Variables().Count(); ++i)
        if (ClaVariable* x = cat.Variables().Item(i))
            v[x->Key()] = x->IsExemp();
    return v;
}

} // namespace

// A TCP host that prints, starts a list and writes a slot, then leaves and
// connects again, reads what it left and goes on with its list; a local
// host meanwhile reads its own values. An edition left open by a client is
// ended: the next client's edition orders then leave a status other than OK.
TEST(HoteConversation, ATcpHostThatReconnectsFindsItsPanel)
{
    PROGRAMME_REQUIS();
    Programme prog(10);
    {
        HoteTcp a;
        ASSERT_TRUE(a.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_TRUE(a.ordres(editionPdf("Lot1")));
        ASSERT_TRUE(a.ordres({"INITDOCLIST(,*)"}));
        ASSERT_EQ(a.envoyer("SETVAR txt_enreg(3)=abc"), QStringLiteral("OK"));
        a.s.disconnectFromHost();
    }
    HoteDde d;
    ASSERT_TRUE(ouvrir(d, prog));
    HoteTcp b;
    ASSERT_TRUE(reconnecter(b, prog)) << journal(prog).toStdString();
    EXPECT_EQ(b.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    EXPECT_EQ(b.envoyer("GETVAR DocFinal"), QStringLiteral("Lot1"));
    EXPECT_EQ(b.envoyer("GETVAR txt_enreg(3)"), QStringLiteral("abc"));
    ASSERT_TRUE(b.ordres({"TRANSDOCLIST"}));
    EXPECT_EQ(b.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("Facture"));
    EXPECT_EQ(b.envoyer("GETVAR txt_enreg(1)"), QStringLiteral("End"));
    // The local host has a record of its own.
    EXPECT_EQ(d.requete("REQUEST txtDocFinal"), QStringLiteral("DATA "));
    EXPECT_EQ(d.requete("REQUEST enreg3"), QStringLiteral("DATA "));

    // An edition left in the middle.
    ASSERT_TRUE(b.ordres({"STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Abandon)", "NEWHEADER(A1)"}));
    b.s.disconnectFromHost();
    HoteTcp c;
    ASSERT_TRUE(reconnecter(c, prog)) << journal(prog).toStdString();
    ASSERT_TRUE(c.ordres({"SETFIELD(Numero,0,A1)", "ENDPRINT"}));
    EXPECT_NE(c.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
    EXPECT_EQ(c.envoyer("GETVAR DocFinal"), QStringLiteral("Lot1"));
    EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/Abandon.pdf"));
}

// Two hosts build a catalogue each, their orders interleaved, each with
// copy variables declared between its own SELECTCOPY and ENDSELECTCOPY while
// the other host's orders come in between: each file holds its own host's
// entries, with its own copy flags. A TCP and a local host, then two local hosts.
TEST(HoteConversation, EachHostBuildsItsOwnCatalogueWithItsOwnCopyMode)
{
    PROGRAMME_REQUIS();
    for (const bool deuxLocaux : {false, true}) {
        SCOPED_TRACE(deuxLocaux ? "deux hôtes locaux" : "TCP et local");
        Programme prog(10);
        HoteTcp t;
        HoteDde x, y;
        if (!deuxLocaux)
            ASSERT_TRUE(t.connecter(prog.port)) << journal(prog).toStdString();
        else
            ASSERT_TRUE(ouvrir(y, prog));
        ASSERT_TRUE(ouvrir(x, prog));
        // The first host's orders, over TCP or its local socket.
        const auto premier = [&](const QString& o) {
            return deuxLocaux ? y.requete("EXECUTE [" + o + "]") == QLatin1String("ACK")
                              : t.envoyer(o) == QLatin1String("OK");
        };
        const auto second = [&](const QString& o) { return executer(x, {o}); };
        ASSERT_TRUE(premier("STARTCAT(CatA,Catalogue A,1)"));
        ASSERT_TRUE(premier("SELECTCOPY(1)"));
        ASSERT_TRUE(second("STARTCAT(CatB,Catalogue B,1)"));    // ends no copy mode but its own
        ASSERT_TRUE(premier("ADDVAR(,XA,Copie A,,A,10,,0)"));
        ASSERT_TRUE(premier("ENDSELECTCOPY"));
        ASSERT_TRUE(second("ADDNODE(,NB,Noeud B,0)"));
        ASSERT_TRUE(premier("SELECTCOPY(1)"));                 // does not reach B's ADDVAR
        ASSERT_TRUE(second("ADDVAR(NB,VB,Variable B,,A,10,,0)"));
        ASSERT_TRUE(premier("ADDNODE(,NA,Noeud A,0)"));         // ends A's copy mode
        ASSERT_TRUE(premier("ADDVAR(NA,VA,Variable A,,A,10,,0)"));
        ASSERT_TRUE(second("ENDCAT"));
        ASSERT_TRUE(premier("ENDCAT"));
        if (!deuxLocaux)
            EXPECT_EQ(t.envoyer("GETVAR version"), QStringLiteral("1.8"));
        else
            EXPECT_EQ(y.requete("REQUEST version"), QStringLiteral("DATA 1.8"));
        const auto a = variables(prog.dossier("catalogues") + "/CatA.cbn");
        const auto b = variables(prog.dossier("catalogues") + "/CatB.cbn");
        ASSERT_FALSE(a.empty()) << journal(prog).toStdString();
        ASSERT_FALSE(b.empty()) << journal(prog).toStdString();
        EXPECT_TRUE(a.count("XA") && a.at("XA"));
        EXPECT_TRUE(a.count("VA") && !a.at("VA"));
        EXPECT_TRUE(a.count("NA") && !a.count("NB") && !a.count("VB"));
        EXPECT_TRUE(b.count("VB") && !b.at("VB"));
        EXPECT_TRUE(b.count("NB") && !b.count("NA") && !b.count("VA") && !b.count("XA"));
        EXPECT_FALSE(journal(prog).contains("catalogue non initialisé")) << journal(prog).toStdString();
    }
}

// With Fermeture_Auto on, a local host's direct print was written; then the
// TCP host's direct print fails (its PDF cannot be written). Reading
// DocFinal does not end the program: only a written print arms that stop.
TEST(HoteConversation, AFailedPrintNeverEndsTheProgram)
{
    PROGRAMME_REQUIS();
    Programme prog(10, {}, [](QSettings& s, QProcessEnvironment&) { s.setValue("Configuration/Fermeture_Auto", "1"); });
    ASSERT_TRUE(QDir().mkpath(prog.dossier("editions") + "/Bloque.pdf"));
    HoteDde d;
    ASSERT_TRUE(ouvrir(d, prog)) << journal(prog).toStdString();
    ASSERT_TRUE(executer(d, editionPdf("Local")));
    ASSERT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Local.pdf")) << journal(prog).toStdString();
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_TRUE(h.ordres(editionPdf("Bloque")));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR DocFinal"), QString());
    // The program is still there to answer.
    EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8")) << journal(prog).toStdString();
    EXPECT_TRUE(prog.enMarche());
    EXPECT_FALSE(journal(prog).contains("DocFinal. Arret suite impression directe"));
}

// A print-server station whose host leaves with an unsaved on-screen
// edition open that cannot be saved (its file's name is taken by a
// folder): the closing question gets its default answer, the save fails,
// and the stop ends the program all the same; the edition is kept as a
// recovery copy, named in the log line that says the save failed.
TEST(HoteConversation, APrintServerStationsStopEndsEvenWhenTheSaveFails)
{
    PROGRAMME_REQUIS();
    Programme prog(20);
    ASSERT_TRUE(QDir().mkpath(prog.dossier("editions") + "/Facture_E1.ebn/plein"));
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,1)", "SETSPOOLNAME(Ecran)", "NEWHEADER(E1)",
                              "SETFIELD(Numero,0,E1)", "ENDPRINT"}));
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
        h.s.disconnectFromHost();
    }
    EXPECT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    EXPECT_EQ(prog.p.exitCode(), 0);
    const QString j = journal(prog);
    const QString copies = prog.dossier("data") + "/Korvan Software/Brivalin/recuperation";
    const QStringList gardees = QDir(copies).entryList({"Facture_E1 *.ebn"}, QDir::Files);
    ASSERT_EQ(gardees.size(), 1) << j.toStdString();
    EXPECT_TRUE(j.contains("ERREUR enregistrement impossible à l'arrêt : Facture_E1 (" + prog.dossier("editions")
                           + "/Facture_E1.ebn) gardées dans " + copies + "/" + gardees[0]))
        << j.toStdString();
    EXPECT_TRUE(testsupport::frameTexts(copies + "/" + gardees[0]).contains("E1"));
}

// After a print server's last edition no log file is open: what is logged
// then (another host's orders, the stop) reaches the program's own log file
// before it ends.
TEST(HoteConversation, TheStopsLinesReachTheLog)
{
    PROGRAMME_REQUIS();
    Programme prog(20);
    HoteDde d;
    ASSERT_TRUE(ouvrir(d, prog)) << journal(prog).toStdString();
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_TRUE(h.ordres(editionPdf("Dernier")));
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
        ASSERT_TRUE(executer(d, {"ORDREINCONNU"}));
        h.s.disconnectFromHost();
    }
    ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    QFile f(prog.dossier("journaux") + "/Brivalin.log");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString j = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(j.contains("Commande non traitée : ORDREINCONNU")) << j.toStdString();
    EXPECT_TRUE(j.contains("Arret Automatique de l'application en mode serveur impression")) << j.toStdString();
}
