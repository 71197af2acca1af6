// A test host driving the real program, started as a process without a
// display, over both carriers: the TCP carrier on the loopback address and
// the local socket standing in for DDE.

#include "HoteSupport.h"
#include "rules/ClaCat.h"
#include "rules/ColVariables.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace hotetest;

TEST(HoteProcessus, CatalogueListsAndStopOverTcp)
{
    // Each test first checks that the program was built beside the tests and skips otherwise, the
    // same check as the PROGRAMME_REQUIS macro of the support header.
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    // A print station by default, with private folders, its own free loopback port, no display and
    // the file log on; the destructor stops the process if a test leaves it running.
    Programme prog;
    HoteTcp h;
    // connecter retries for the whole guard time while the program starts; on failure every log it
    // wrote is printed to show why.
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
    // Each catalogue order is answered "OK" on its own; ENDCAT writes the catalogue under the name
    // STARTCAT gave it, here Hote.cbn.
    for (const char* o : {"STARTCAT(Hote,Catalogue de l'hôte,2)", "ADDNODE(,CLIENT,Client,0)",
                          "ADDVAR(CLIENT,NOM,Nom,,A,30,,1)", "ADDVAR(,TOTAL,Total,,N,12,# ##0.00,0)", "ENDCAT"})
        EXPECT_EQ(h.envoyer(QString::fromUtf8(o)), QStringLiteral("OK")) << o;
    ClaCat cat;
    cat.FilePath = prog.dossier("catalogues") + "/Hote.cbn";
    // The file is read back with the program's own catalogue class, so the test checks what was
    // written to disk, not only the replies.
    ASSERT_GT(cat.Load(), 0);
    EXPECT_EQ(cat.Title(), QStringLiteral("Catalogue de l'hôte"));
    EXPECT_NE(cat.Variables().Item("TOTAL"), nullptr);

    // INITDOCLIST and TRANSDOCLIST fill the host's numbered slots: slot 0 holds the one model the
    // fixture copied, Facture, and slot 1 holds "End", which closes the list.
    EXPECT_EQ(h.envoyer("INITDOCLIST()"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("TRANSDOCLIST"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("Facture"));
    EXPECT_EQ(h.envoyer("GETVAR txt_enreg(1)"), QStringLiteral("End"));

    // The variables of a model opened for an edition.
    EXPECT_EQ(h.envoyer("STARTPRINT(Facture,,x,2)"), QStringLiteral("OK"));
    // With a model open, TRANSVARLIST lists its variables in the same slots, each with a "[VAR]"
    // prefix.
    EXPECT_EQ(h.envoyer("INITVARLIST"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("TRANSVARLIST"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("[VAR]Numero"));
    // Garbage and a bad checksum leave the program ready.
    EXPECT_EQ(cp1252::decode(h.brut(QByteArray("\x00\x01\xfe garbage", 12))).trimmed(), QStringLiteral("CRC_ERROR"));
    // A normal message answered right after the CRC_ERROR shows that the bad bytes did not stay in
    // the program's input and spoil the next checksum.
    EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));

    // STOPBRIVALIN is answered before the program ends; finiDans then waits up to the guard time
    // for the process to exit.
    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    EXPECT_TRUE(prog.finiDans());
    EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.p.exitCode(), 0);
}

TEST(HoteProcessus, ConversationOverTheLocalSocket)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    Programme prog;
    HoteDde h;
    // The local socket lives under the private folder, in run/brivalin/CnDDE, so parallel programs
    // never meet.
    ASSERT_TRUE(h.connecter(prog.cheminDde())) << journal(prog).toStdString();
    // Each message goes out as a 4-byte big-endian length followed by UTF-8 text; EXECUTE wraps an
    // order in brackets and gets "ACK", and REQUEST gets "DATA " plus the value.
    EXPECT_EQ(h.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("EXECUTE [STARTCAT(Dde,Par DDE,1)]"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("EXECUTE [ADDVAR(,CODE,Code,,A,5,,0)]"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("EXECUTE [ENDCAT]"), QStringLiteral("ACK"));
    EXPECT_TRUE(QFileInfo::exists(prog.dossier("catalogues") + "/Dde.cbn"));
    EXPECT_EQ(h.requete("EXECUTE [STARTPRINT(Facture,,x,2)]"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("EXECUTE [INITVARLIST]"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("EXECUTE [TRANSVARLIST]"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("REQUEST exec_ok"), QStringLiteral("DATA OK"));
    // enreg0 is the local-socket name of the slot that TCP reads as txt_enreg(0).
    EXPECT_EQ(h.requete("REQUEST enreg0"), QStringLiteral("DATA [VAR]Numero"));
    // TERMINATE ends the conversation but keeps the socket, so the same socket can INITIATE again
    // below.
    EXPECT_EQ(h.requete("TERMINATE"), QStringLiteral("ACK"));
    // Both carriers reach the same panel, each host its own slots: a TCP
    // host reads none of what the DDE host listed.
    HoteTcp t;
    ASSERT_TRUE(t.connecter(prog.port));
    EXPECT_EQ(t.envoyer("GETVAR version"), QStringLiteral("1.8"));
    // The empty reply shows that slots belong to each host: the DDE host's list does not reach the
    // TCP host.
    EXPECT_EQ(t.envoyer("GETVAR txt_enreg(0)"), QString());
    EXPECT_EQ(h.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("EXECUTE [STOPBRIVALIN]"), QStringLiteral("ACK"));
    EXPECT_TRUE(prog.finiDans());
}

TEST(HoteProcessus, HostLeavingInTheMiddleOfAnEditionThenAnotherConnects)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    Programme prog(10);
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        // A second host cannot connect while the first is there.
        QTcpSocket second;
        // The program takes one TCP client at a time. A second connection is either refused or
        // accepted and then closed within 20 s; if it is refused, nothing more is checked.
        second.connectToHost(QHostAddress::LocalHost, prog.port);
        if (second.waitForConnected(1000)) {
            EXPECT_TRUE(second.waitForDisconnected(20000));
        }
        EXPECT_EQ(h.envoyer("STARTPRINT(Facture,,x,2)"), QStringLiteral("OK"));
        EXPECT_EQ(h.envoyer("SETFIELD(Nom,0,Dupont)"), QStringLiteral("OK"));
        // Raw bytes with no checksum and no end: the program must drop this partial message when
        // its host leaves, and must not block the next host.
        h.s.write("NEWHEADER(F1");   // half a message, then gone
        h.s.flush();
        h.s.disconnectFromHost();
    }
    HoteTcp autre;
    ASSERT_TRUE(autre.connecter(prog.port));
    EXPECT_EQ(prog.p.state(), QProcess::Running);
    EXPECT_EQ(autre.envoyer("GETVAR version"), QStringLiteral("1.8"));
    EXPECT_EQ(autre.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    EXPECT_TRUE(prog.finiDans());
}

// Station 20, a print server, ends as soon as its host leaves, even though no edition was ever
// opened; SETFIELD with no edition is still answered "OK".
TEST(HoteProcessus, PrintServerStationEndsWhenItsHostLeaves)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    Programme prog(20);
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("SETFIELD(a,0,b)"), QStringLiteral("OK"));
        h.s.disconnectFromHost();
    }
    EXPECT_TRUE(prog.finiDans());
    EXPECT_EQ(prog.p.exitCode(), 0);
}

TEST(HoteProcessus, OnScreenEditionOverTcp)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    Programme prog(10);
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    for (const char* o : {"STARTPRINT(Facture,,x,1)", "SETSPOOLNAME(Ecran)", "NEWHEADER(F1)",
                          "SETFIELD(Numero,0,F1)", "SETFIELD(Nom,0,Dupont)", "NEWHEADER(F2)",
                          "SETFIELD(Numero,0,F2)", "SETFIELD(Nom,0,Martin)"})
        EXPECT_EQ(h.envoyer(QString::fromUtf8(o)), QStringLiteral("OK")) << o;
    // Nothing has run yet: no trigger since STARTPRINT.
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QString());
    EXPECT_EQ(h.envoyer("ENDPRINT"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
    // DocFinal returns the spool name set by SETSPOOLNAME.
    EXPECT_EQ(h.envoyer("GETVAR DocFinal"), QStringLiteral("Ecran"));
    // envoyer trims the reply, so an empty slot, sent back as one blank, reads as "".
    EXPECT_EQ(h.envoyer("GETVAR txt_enreg(49)"), QString());   // one blank, trimmed
    // The variables of the model of the edition still open.
    EXPECT_EQ(h.envoyer("INITVARLIST"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("TRANSVARLIST"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("[VAR]Numero"));
    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    EXPECT_TRUE(prog.finiDans());
}

TEST(HoteProcessus, WholeEditionOverEachCarrier)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    // A fresh program for each carrier, so the second run starts with no edition or slot left over
    // from the first.
    for (int carrier = 0; carrier < 2; ++carrier) {
        SCOPED_TRACE(carrier == 0 ? "TCP" : "DDE");
        Programme prog(10);
        // The spool name differs by carrier (Lot0, Lot1), so each run has its own PDF name.
        const QStringList ordres = {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Lot" + QString::number(carrier) + ")",
                                    "NEWHEADER(F1)", "SETFIELD(Numero,0,F1)", "SETFIELD(Nom,0,Dupont)",
                                    "NEWHEADER(F2)", "SETFIELD(Numero,0,F2)", "SETFIELD(Nom,0,Martin)", "ENDPRINT"};
        QString execOk, docFinal;
        if (carrier == 0) {
            HoteTcp h;
            ASSERT_TRUE(h.connecter(prog.port));
            for (const QString& o : ordres)
                EXPECT_EQ(h.envoyer(o), QStringLiteral("OK"));
            execOk = h.envoyer("GETVAR exec_ok");
            docFinal = h.envoyer("GETVAR DocFinal");
        } else {
            HoteDde h;
            ASSERT_TRUE(h.connecter(prog.cheminDde()));
            EXPECT_EQ(h.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
            for (const QString& o : ordres)
                EXPECT_EQ(h.requete("EXECUTE [" + o + "]"), QStringLiteral("ACK"));
            // mid(5) strips the "DATA " prefix, so both carriers compare bare values.
            execOk = h.requete("REQUEST exec_ok").mid(5);
            docFinal = h.requete("REQUEST txtDocFinal").mid(5);
        }
        EXPECT_EQ(execOk, QStringLiteral("OK"));
        EXPECT_EQ(docFinal, QStringLiteral("Lot") + QString::number(carrier));
        // The direct print to the built-in PDF printer: two invoices of two sheets.
        const QString pdf = prog.dossier("editions") + "/" + docFinal + ".pdf";
        ASSERT_TRUE(QFileInfo::exists(pdf)) << journal(prog).toStdString();
        QProcess info;
        // Two invoices of two sheets each make 4 pages; the \b keeps a count such as 40 from
        // matching.
        info.start("pdfinfo", {pdf});
        ASSERT_TRUE(info.waitForFinished(testsupport::kGarde));
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+4\\b")));
        QProcess texte;
        // With "-" as output, pdftotext writes the text to its standard output, which the test
        // then searches.
        texte.start("pdftotext", {pdf, "-"});
        ASSERT_TRUE(texte.waitForFinished(testsupport::kGarde));
        const QString t = QString::fromUtf8(texte.readAllStandardOutput());
        for (const char* v : {"F1", "F2", "Dupont", "Martin"})
            EXPECT_TRUE(t.contains(QString::fromLatin1(v))) << v;
    }
}

// A numeric total sent with "." by the host prints with its cents in the
// decimal mark of the user's regional settings.
TEST(HoteProcessus, NumericTotalKeepsItsCentsUnderTheUsersLocale)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    // For each locale, the text the total must print as: the grouping comes from the format, and
    // the decimal mark comes from the locale ("," under fr_FR, "." under C).
    const struct { const char* langue; const char* total; } cas[] = {
        {"fr_FR.UTF-8", "1 234,50"},
        {"C.UTF-8", "1 234.50"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.langue);
        const QString langue = QString::fromLatin1(c.langue);
        // regler runs before the start, so LANG and LC_ALL set the program's locale.
        Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) {
            env.insert("LANG", langue);
            env.insert("LC_ALL", langue);
        });
        // The invoice's total made a numeric field with a grouped two-decimal format.
        QFile modele(prog.dossier("modeles") + "/Facture.dbn");
        // The model is edited after the process starts but before STARTPRINT names it.
        ASSERT_TRUE(modele.open(QIODevice::ReadWrite));
        QByteArray octets = modele.readAll();
        const QByteArray avant = R"("Champ","TxIdx 1","Total","Total","A",0,"",)";
        // The exact record of the text field must be present, so a changed fixture fails here
        // instead of printing an unformatted total.
        ASSERT_TRUE(octets.contains(avant));
        octets.replace(avant, R"("Champ","TxIdx 1","Total","Total","N",0,"# ##0.00",)");
        // The file is truncated so the rewritten bytes replace the old content and are not
        // appended after it.
        modele.resize(0);
        modele.write(octets);
        modele.close();
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        // The host always sends the total with "." whatever the locale; the program must read it
        // as 1234.5.
        for (const char* o : {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Totaux)", "NEWHEADER(F1)",
                              "SETFIELD(Numero,0,F1)", "SETFIELD(Total,0,1234.50)", "ENDPRINT"})
            EXPECT_EQ(h.envoyer(QString::fromLatin1(o)), QStringLiteral("OK")) << o;
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
        const QString pdf = prog.dossier("editions") + "/Totaux.pdf";
        ASSERT_TRUE(QFileInfo::exists(pdf)) << journal(prog).toStdString();
        QProcess texte;
        // -layout keeps a line's text in place, so the grouped total reads as one run.
        texte.start("pdftotext", {"-layout", pdf, "-"});
        ASSERT_TRUE(texte.waitForFinished(testsupport::kGarde));
        const QString t = QString::fromUtf8(texte.readAllStandardOutput());
        EXPECT_TRUE(t.contains(QString::fromLatin1(c.total))) << t.toStdString();
        EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
        EXPECT_TRUE(prog.finiDans());
    }
}
