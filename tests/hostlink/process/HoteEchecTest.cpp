// A host that makes an ordinary mistake, or dies, against the real program:
// what it reads back must say what really happened, and it never waits for a
// reply that does not come.

#include "HoteSupport.h"
#include "rules/ClaCat.h"
#include "rules/ColVariables.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace hotetest;

namespace {

// An on-screen edition that the host ends: its window stays open, and it
// was the edition the host drove last.
void editionAEcran(HoteTcp& h, const QString& spool)
{
    ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,1)", "SETSPOOLNAME(" + spool + ")", "NEWHEADER(F1)",
                          "SETFIELD(Numero,0,F1)", "ENDPRINT"}));
    ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
    ASSERT_EQ(h.envoyer("GETVAR DocFinal"), spool);
}

// The archived logs of the edition published under that name.
QStringList journauxArchives(const Programme& prog, const QString& docFinal)
{
    QStringList l;
    for (const QString& n : QDir(prog.dossier("journaux")).entryList(QDir::Files))
        if (n.startsWith(docFinal + "." + QString::number(prog.port) + "."))
            l << n;
    return l;
}

} // namespace

TEST(HoteEchec, ARefusedStartprintLeavesNoEditionInCharge)
{
    PROGRAMME_REQUIS();
    Programme prog;
    {
        QFile f(prog.dossier("modeles") + "/Abime.dbn");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Document Brivalin]\r\n\"Version\",9\r\n\"Doc\",pas un document\r\n");
    }
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    // Each way a STARTPRINT can fail, after an edition that stays open.
    const QStringList refus = {"STARTPRINT(..\\Facture,,,1)", "STARTPRINT(Absent,,,1)", "STARTPRINT(Facture,Autre,,1)",
                               "STARTPRINT(Abime,,,1)",       "STARTPRINT(Facture,,,99999)", "STARTPRINT(Facture)"};
    for (int i = 0; i < refus.size(); ++i) {
        SCOPED_TRACE(refus[i].toStdString());
        const QString avant = QStringLiteral("Avant%1").arg(i);
        editionAEcran(h, avant);
        EXPECT_EQ(h.envoyer(refus[i]), QStringLiteral("OK"));
        // The orders that follow reach no edition: nothing ends, nothing is published.
        EXPECT_TRUE(h.ordres({"SETSPOOLNAME(Apres)", "NEWHEADER(F2)", "SETFIELD(Numero,0,F2)", "ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QString());
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), avant);
        // The check the README gives a host: the variable list of no edition
        // leaves the status word empty and every slot "End".
        EXPECT_TRUE(h.ordres({"INITVARLIST", "TRANSVARLIST"}));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QString());
        EXPECT_EQ(h.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("End"));
    }
    // Lines logged while no log file is open go to the next one.
    ASSERT_TRUE(h.ordres({"STARTCAT(Fin,t,1)"}));
    const QString j = journal(prog);
    EXPECT_TRUE(j.contains("ANOMALIE : SetSpoolName dans feuille non initialisée")) << j.toStdString();
    EXPECT_TRUE(j.contains("ANOMALIE Imprimer document dans feuille non initialisée"));
    EXPECT_TRUE(prog.enMarche());
}

TEST(HoteEchec, ASpoolNameNamesWhatIsWrittenWithTheLogOnOrOff)
{
    PROGRAMME_REQUIS();
    // Refused names leave the edition its own name; accepted ones name the files.
    // A name's blanks at its end are dropped: the name the host reads (its
    // reply without its padding) names the file.
    struct Cas {
        const char* spool;
        bool admis;
        const char* publie = nullptr;   // the spool name itself when null
    };
    const Cas cas[] = {{"Lot 2024/03", false}, {"a..b", true},          {"..", false},
                       {"Lot\\5", false},      {"Lot 5.2", true},       {"Fin ", true, "Fin"},
                       {"Fin 2   ", true, "Fin 2"}};
    for (const bool journalOuvert : {true, false}) {
        Programme prog(10, {}, [journalOuvert](QSettings& s, QProcessEnvironment&) {
            s.setValue("Configuration/Journal", journalOuvert ? "1" : "0");
        });
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        int n = 0;
        for (const Cas& c : cas) {
            SCOPED_TRACE(std::string(c.spool) + (journalOuvert ? " (journal)" : " (sans journal)"));
            const QString entete = QStringLiteral("H%1").arg(++n);
            ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", QStringLiteral("SETSPOOLNAME(%1)").arg(c.spool),
                                  "NEWHEADER(" + entete + ")", "SETFIELD(Numero,0,F1)", "ENDPRINT"}));
            EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
            const QString publie = h.envoyer("GETVAR DocFinal");
            EXPECT_EQ(publie, !c.admis ? "Facture_" + entete : QString::fromUtf8(c.publie ? c.publie : c.spool));
            EXPECT_TRUE(QFileInfo(prog.dossier("editions") + "/" + publie + ".pdf").isFile());
            QFile::remove(prog.dossier("editions") + "/" + publie + ".pdf");
            if (journalOuvert) {
                EXPECT_EQ(journauxArchives(prog, publie).size(), 1) << journal(prog).toStdString();
            }
        }
        // Nothing was written anywhere else.
        QStringList ecrits;
        QDirIterator it(prog.dossier("editions"), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ecrits << it.next();
        EXPECT_TRUE(ecrits.isEmpty()) << ecrits.join(", ").toStdString();
    }
}

TEST(HoteEchec, AnAbandonedEditionNeverBlocksThePrintJob)
{
    PROGRAMME_REQUIS();
    // The first host leaves its edition with the job armed (nothing printed
    // yet) or open (a series printed), then dies or starts anew.
    struct Cas {
        bool serieImprimee;
        bool meurt;
    };
    for (const Cas c : {Cas{true, true}, Cas{false, false}, Cas{false, true}, Cas{true, false}}) {
        SCOPED_TRACE(testing::Message() << "série imprimée " << c.serieImprimee << ", hôte parti " << c.meurt);
        Programme prog;
        auto premier = std::make_unique<HoteTcp>();
        ASSERT_TRUE(premier->connecter(prog.port)) << journal(prog).toStdString();
        QStringList debut = {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,2)", "NEWHEADER(F1)", "SETFIELD(Numero,0,F1)"};
        if (c.serieImprimee)
            debut << "NEWHEADER(F2)";
        debut << "INITVARLIST";   // runs the queue
        ASSERT_TRUE(premier->ordres(debut));
        HoteTcp autre;
        HoteTcp* h = premier.get();
        if (c.meurt) {
            premier.reset();
            ASSERT_TRUE(autre.connecter(prog.port));
            h = &autre;
        }
        ASSERT_TRUE(h->ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Reprise)", "NEWHEADER(G1)",
                               "SETFIELD(Numero,0,G1)", "ENDPRINT"}));
        EXPECT_EQ(h->envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        EXPECT_EQ(h->envoyer("GETVAR DocFinal"), QStringLiteral("Reprise"));
        EXPECT_TRUE(QFileInfo(prog.dossier("editions") + "/Reprise.pdf").isFile()) << journal(prog).toStdString();
        EXPECT_FALSE(journal(prog).contains("ERREUR à l'ouverture du document"));
        EXPECT_TRUE(journal(prog).contains("Reprise du travail d'impression"));
    }
}

TEST(HoteEchec, EveryMessageDisarmsTheAutomaticStop)
{
    PROGRAMME_REQUIS();
    Programme prog(10, {}, [](QSettings& s, QProcessEnvironment&) { s.setValue("Configuration/Fermeture_Auto", "1"); });
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "NEWHEADER(F1)", "SETFIELD(Numero,0,F1)"}));
        // ENDPRINT arms the stop; the message that follows it at once disarms it.
        h.s.write(HoteTcp::message("ENDPRINT") + "\r\n" + HoteTcp::message("GETVAR exec_ok") + "\r\n");
        h.s.flush();
        EXPECT_EQ(cp1252::decode(h.reponse()).trimmed(), QStringLiteral("OK"));
        EXPECT_EQ(cp1252::decode(h.reponse()).trimmed(), QStringLiteral("OK"));
        h.s.disconnectFromHost();
    }
    EXPECT_FALSE(prog.finiDans(3000)) << journal(prog).toStdString();
    // The stop still works when nothing follows ENDPRINT.
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port));
    ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "NEWHEADER(F1)", "ENDPRINT"}));
    h.s.disconnectFromHost();
    EXPECT_TRUE(prog.finiDans()) << journal(prog).toStdString();
}

TEST(HoteEchec, CatalogueNamesAndTheirLogFilesFollowOneRule)
{
    PROGRAMME_REQUIS();
    struct Cas {
        const char* nom;
        const char* catalogue;   // "" when the name is refused
        const char* journal;
    };
    const Cas cas[] = {{"a..b", "a..b.cbn", "a..b.log"},
                       {"Ventes\\Clients", "Ventes/Clients.cbn", "Ventes_Clients.log"},
                       {"Ventes/Fournisseurs", "Ventes/Fournisseurs.cbn", "Ventes_Fournisseurs.log"},
                       {"..\\Dehors", "", ""}};
    for (const bool journalOuvert : {true, false}) {
        Programme prog(10, {}, [journalOuvert](QSettings& s, QProcessEnvironment&) {
            s.setValue("Configuration/Journal", journalOuvert ? "1" : "0");
        });
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        for (const Cas& c : cas) {
            SCOPED_TRACE(std::string(c.nom) + (journalOuvert ? " (journal)" : " (sans journal)"));
            ASSERT_TRUE(h.ordres({QStringLiteral("STARTCAT(%1,Titre,1)").arg(c.nom), "ADDVAR(,CODE,Code,,A,5,,0)", "ENDCAT"}));
            const QString cbn = QString::fromUtf8(c.catalogue);
            if (cbn.isEmpty())
                continue;
            ClaCat cat;
            cat.FilePath = prog.dossier("catalogues") + "/" + cbn;
            ASSERT_GT(cat.Load(), 0) << journal(prog).toStdString();
            EXPECT_NE(cat.Variables().Item("CODE"), nullptr);
            EXPECT_EQ(QFileInfo::exists(prog.dossier("journaux") + "/" + c.journal), journalOuvert);
        }
        // Lines logged while no log file is open go to the next one.
        ASSERT_TRUE(h.ordres({"STARTCAT(Fin,t,1)"}));
        EXPECT_FALSE(QFileInfo::exists(prog.dir.path() + "/Dehors.cbn"));
        const QString j = journal(prog);
        EXPECT_FALSE(j.contains("fa_Pil_Aiguillage")) << j.toStdString();
        if (journalOuvert) {
            EXPECT_TRUE(j.contains("ANOMALIE nom refusé (catalogue) : ..\\Dehors"));
        }
    }
}

TEST(HoteEchec, ARefusedStartcatClosesThePreviousCatalogue)
{
    PROGRAMME_REQUIS();
    Programme prog;
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    int n = 0;
    for (const char* refus : {"STARTCAT(..\\Deux,Titre,1)", "STARTCAT(Deux)"}) {
        SCOPED_TRACE(refus);
        const QString un = QStringLiteral("Un%1").arg(++n);
        ASSERT_TRUE(h.ordres({"STARTCAT(" + un + ",Titre,1)", "ADDVAR(,A,A,,A,5,,0)", QString::fromUtf8(refus),
                              "ADDNODE(,N,Noeud,0)", "ADDVAR(,B,B,,A,5,,0)", "ENDCAT"}));
        EXPECT_FALSE(QFileInfo::exists(prog.dossier("catalogues") + "/" + un + ".cbn")) << journal(prog).toStdString();
    }
    ASSERT_TRUE(h.ordres({"STARTCAT(Fin,t,1)"}));
    const QString j = journal(prog);
    EXPECT_EQ(j.count("ANOMALIE Ajouter Noeud dans catalogue non initialisé"), 2) << j.toStdString();
    EXPECT_EQ(j.count("ANOMALIE Ajouter Variable dans catalogue non initialisé"), 2);
    EXPECT_EQ(j.count("ANOMALIE Sauver Catalogue non initialisé"), 2);
}

TEST(HoteEchec, EveryMessageGetsOneReplyEvenARunTimeError)
{
    PROGRAMME_REQUIS();
    Programme prog;
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_TRUE(h.ordres({"STARTCAT(Journal,t,1)"}));   // a log file open for the lines below
    for (const char* m : {"SETVAR txt_enreg(99)=x", "SETVAR txt_enreg(ab)=x", "GETVAR txt_enreg(99)"}) {
        SCOPED_TRACE(m);
        const QByteArray r = h.brut(HoteTcp::message(QString::fromUtf8(m)));
        ASSERT_EQ(r.size(), 255) << "no reply";
        EXPECT_EQ(r.trimmed(), QByteArray());
        // The next message gets its own reply.
        EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
    }
    const QString j = journal(prog);
    EXPECT_EQ(j.count("Message [Fonction : Traitement_buffer]"), 2) << j.toStdString();
    EXPECT_EQ(j.count("Message [Fonction : GetValue (txt_enreg(99))]"), 1);
}
