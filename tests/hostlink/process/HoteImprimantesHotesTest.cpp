// Two hosts at once against the real program and the private cupsd of
// scripts/test, one over the local socket, one over TCP, choosing their
// printers between each other's orders: each edition prints on its own
// host's printer (queues of the test's own, each keeping its jobs in a folder
// of its own). A printer named that is not there when the edition prints,
// on a station where nobody answers the printer dialog, and the default
// printer while the print server is stopped: the edition prints nowhere and
// reads "ERREUR", with a line that names the printer or the server.

#include "HoteSupport.h"
#include "tests/platform/cups/CupsSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace hotetest;
using namespace cupstest;

namespace {

bool lpadmin(const QStringList& args)
{
    QProcess p;
    p.start("lpadmin", QStringList{"-h", QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"))} + args);
    return p.waitForFinished(testsupport::kGarde) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A queue of the test's own, without a driver, keeping each job as
// <folder>/<job id>-<title>.pdf; removed with the object.
class File
{
public:
    explicit File(const QString& suffixe)
        : nom(QStringLiteral("ZzHote%1%2").arg(QCoreApplication::applicationPid()).arg(suffixe)),
          dossier(dossierServeur() + "/" + nom)
    {
        QDir().mkpath(dossier);
        QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther
                                           | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
        ok = lpadmin({"-p", nom, "-E", "-v", "brivalin-dossier:" + dossier});
    }
    ~File() { retirer(); }
    bool retirer()
    {
        if (!ok)
            return true;
        ok = false;
        return lpadmin({"-x", nom});
    }
    // The jobs it kept whose title holds `titre`.
    QStringList travaux(const QString& titre) const
    {
        QStringList out;
        for (const QString& n : QDir(dossier).entryList({"*.pdf"}, QDir::Files, QDir::Name))
            if (n.contains(titre))
                out << n;
        return out;
    }
    // Waits for its job of that title (a generous guard, not a speed).
    bool attendre(const QString& titre) const
    {
        const QDeadlineTimer fin(testsupport::kGarde);
        while (!fin.hasExpired()) {
            if (!travaux(titre).isEmpty())
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    QString nom;
    QString dossier;
    bool ok = false;
};

// A queue of the test's own whose printer fails every job at once (the
// backend brivalin-echec of scripts/cups-private, exiting with `code`),
// with those options; removed with the object.
class FileEnPanne
{
public:
    FileEnPanne(const QString& suffixe, int code, const QStringList& options)
        : nom(QStringLiteral("ZzHote%1%2").arg(QCoreApplication::applicationPid()).arg(suffixe))
    {
        ok = lpadmin(QStringList{"-p", nom, "-E", "-v", "brivalin-echec:" + QString::number(code)} + options);
    }
    ~FileEnPanne()
    {
        if (ok)
            lpadmin({"-x", nom});
    }
    QString nom;
    bool ok = false;
};

QStringList edition(const QString& spool)
{
    return {"STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + spool + ")", "NEWHEADER(" + spool + ")",
            "SETFIELD(Numero,0," + spool + ")", "ENDPRINT"};
}

// The printer the archived log of the edition published as `spool` names
// for its print ("" when none).
QString imprimanteDe(const Programme& prog, const QString& spool)
{
    const QDir d(prog.dossier("journaux"));
    for (const QString& n : d.entryList(QDir::Files)) {
        if (!n.startsWith(spool + "."))
            continue;
        QFile f(d.filePath(n));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString log = QString::fromUtf8(f.readAll());
        const QString cle = QStringLiteral("] Imprimante  = ");
        const int at = int(log.indexOf(cle));
        if (at >= 0)
            return log.mid(at + cle.size()).section(QLatin1Char('\r'), 0, 0).section(QLatin1Char('\n'), 0, 0);
    }
    return {};
}

} // namespace

// Local then TCP, TCP then local, and a host that chose none beside one
// that did: each edition prints on its own host's printer, the host that
// chose none on the system's default (neither of the others'), and each
// host reads its own outcome and spool name.
TEST(HoteImprimantesHotes, TwoHostsPrintersAreKeptApart)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    const QString serveur = QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"));
    File a(QStringLiteral("A")), b(QStringLiteral("B"));
    ASSERT_TRUE(a.ok && b.ok);
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur); });
    HoteTcp tcp;
    ASSERT_TRUE(tcp.connecter(prog.port)) << journal(prog).toStdString();
    HoteDde dde;
    ASSERT_TRUE(dde.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    auto statutDde = [&] { return dde.requete("REQUEST exec_ok").mid(5); };
    auto docFinalDde = [&] { return dde.requete("REQUEST txtDocFinal").mid(5); };

    // Local then TCP: the local host chose A, then the TCP host chose B and
    // printed before the local host's STARTPRINT.
    {
        SCOPED_TRACE("local puis TCP");
        const QString sl = "hh-" + pid + "-l1", st = "hh-" + pid + "-t1";
        ASSERT_TRUE(dde.executer({"SETDEVICE(" + a.nom + ")"}));
        ASSERT_TRUE(tcp.ordres(QStringList{"SETDEVICE(" + b.nom + ")"} + edition(st)));
        EXPECT_EQ(tcp.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        ASSERT_TRUE(dde.executer(edition(sl)));
        EXPECT_EQ(statutDde(), QStringLiteral("OK")) << journal(prog).toStdString();
        EXPECT_EQ(docFinalDde(), sl);
        EXPECT_EQ(tcp.envoyer("GETVAR DocFinal"), st);
        EXPECT_TRUE(a.attendre(sl)) << journal(prog).toStdString();
        EXPECT_TRUE(b.attendre(st)) << journal(prog).toStdString();
        EXPECT_TRUE(a.travaux(st).isEmpty());
        EXPECT_TRUE(b.travaux(sl).isEmpty());
    }
    // TCP then local: the TCP host's SETDEVICE has run (a later message
    // ran it), then the local host chose B and printed.
    {
        SCOPED_TRACE("TCP puis local");
        const QString sl = "hh-" + pid + "-l2", st = "hh-" + pid + "-t2";
        ASSERT_TRUE(tcp.ordres({"SETDEVICE(" + a.nom + ")", "INITVARLIST"}));
        ASSERT_TRUE(dde.executer(QStringList{"SETDEVICE(" + b.nom + ")"} + edition(sl)));
        EXPECT_EQ(statutDde(), QStringLiteral("OK")) << journal(prog).toStdString();
        ASSERT_TRUE(tcp.ordres(edition(st)));
        EXPECT_EQ(tcp.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        EXPECT_EQ(tcp.envoyer("GETVAR DocFinal"), st);
        EXPECT_EQ(docFinalDde(), sl);
        EXPECT_TRUE(a.attendre(st)) << journal(prog).toStdString();
        EXPECT_TRUE(b.attendre(sl)) << journal(prog).toStdString();
        EXPECT_TRUE(a.travaux(sl).isEmpty());
        EXPECT_TRUE(b.travaux(st).isEmpty());
    }
    // One host chose none: the local host chose A; the TCP host, which
    // named no printer, prints on the system's default before it.
    {
        SCOPED_TRACE("un hôte sans choix");
        const QString sl = "hh-" + pid + "-l3", st = "hh-" + pid + "-t3";
        ASSERT_TRUE(dde.executer({"SETDEVICE(" + a.nom + ")"}));
        ASSERT_TRUE(tcp.ordres(edition(st)));
        EXPECT_EQ(tcp.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        ASSERT_TRUE(dde.executer(edition(sl)));
        EXPECT_EQ(statutDde(), QStringLiteral("OK")) << journal(prog).toStdString();
        EXPECT_TRUE(a.attendre(sl)) << journal(prog).toStdString();
        const QString defaut = imprimanteDe(prog, st);
        EXPECT_FALSE(defaut.isEmpty()) << journal(prog).toStdString();
        EXPECT_NE(defaut, a.nom);
        EXPECT_NE(defaut, b.nom);
        EXPECT_TRUE(a.travaux(st).isEmpty());
        EXPECT_TRUE(b.travaux(st).isEmpty());
        EXPECT_EQ(imprimanteDe(prog, sl), a.nom);
    }
}

// On a station without display, where nobody answers the printer dialog: a
// queue removed after the host's SETDEVICE (over TCP the SETDEVICE waits in
// the queue until the STARTPRINT runs it; over the local socket it has run
// already), and a misspelt name, on both carriers. The print server has no
// job of that edition, no PDF file is written, the host reads "ERREUR" and
// the spool name of its last edition written, and the log names the printer.
TEST(HoteImprimantesHotes, ANamedPrinterThatIsNotThereWhereNobodyAnswersIsAnError)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    const QString serveur = QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"));
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur); });
    HoteTcp tcp;
    ASSERT_TRUE(tcp.connecter(prog.port)) << journal(prog).toStdString();
    HoteDde dde;
    ASSERT_TRUE(dde.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // An edition written first, whose name each host keeps reading.
    const QString fait = "hh-" + pid + "-fait";
    ASSERT_TRUE(tcp.ordres(QStringList{"SETDEVICE(PDF)"} + edition(fait)));
    ASSERT_EQ(tcp.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    ASSERT_TRUE(dde.executer(QStringList{"SETDEVICE(PDF)"} + edition(fait + "l")));
    ASSERT_EQ(dde.requete("REQUEST exec_ok"), QStringLiteral("DATA OK")) << journal(prog).toStdString();
    struct Cas {
        bool parTcp;
        bool retiree;   // a queue removed after SETDEVICE; else a misspelt name
    };
    const Cas cas[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.parTcp ? "TCP" : "local") + (c.retiree ? ", file retirée" : ", nom mal écrit"));
        const QString spool = QStringLiteral("hh-%1-absente%2").arg(pid).arg(++n);
        File file(QStringLiteral("Partie%1").arg(n));
        ASSERT_TRUE(file.ok);
        const QString nom = c.retiree ? file.nom : file.nom + "x";
        if (c.parTcp) {
            ASSERT_TRUE(tcp.ordres({"SETDEVICE(" + nom + ")"}));
            if (c.retiree) {
                ASSERT_TRUE(file.retirer());
            }
            ASSERT_TRUE(tcp.ordres(edition(spool)));
            EXPECT_EQ(tcp.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
            EXPECT_EQ(tcp.envoyer("GETVAR DocFinal"), fait);
        } else {
            ASSERT_TRUE(dde.executer({"SETDEVICE(" + nom + ")"}));
            if (c.retiree) {
                ASSERT_TRUE(file.retirer());
            }
            ASSERT_TRUE(dde.executer(edition(spool)));
            EXPECT_EQ(dde.requete("REQUEST exec_ok"), QStringLiteral("DATA ERREUR")) << journal(prog).toStdString();
            EXPECT_EQ(dde.requete("REQUEST txtDocFinal"), "DATA " + fait + "l");
        }
        const QString j = journal(prog);
        EXPECT_TRUE(j.contains("Impression sur " + nom + " impossible : ")) << j.toStdString();
        EXPECT_TRUE(j.contains("ERREUR impression directe non faite : " + spool)) << j.toStdString();
        EXPECT_FALSE(j.contains("Dialogue d'impression")) << j.toStdString();
        // No job of it on any queue, no file in its stead.
        EXPECT_TRUE(attributsTravail(spool).isEmpty());
        EXPECT_TRUE(travaux(spool).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/" + spool + ".pdf"));
    }
}

// No printer named and the print server stopped (a server configured, the
// private one of the test's own): no PDF file in the default printer's
// stead; the host reads "ERREUR", on both carriers, and the log names the
// server. The PDF printer, named, still prints.
TEST(HoteImprimantesHotes, TheDefaultPrinterWithTheServerStoppedIsAnError)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    ServeurPropre serveur;
    ASSERT_FALSE(serveur.socket.isEmpty());
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur.socket); });
    HoteTcp tcp;
    ASSERT_TRUE(tcp.connecter(prog.port)) << journal(prog).toStdString();
    HoteDde dde;
    ASSERT_TRUE(dde.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString fait = "hh-" + pid + "-avant-arret";
    ASSERT_TRUE(tcp.ordres(QStringList{"SETDEVICE(PDF)"} + edition(fait)));
    ASSERT_EQ(tcp.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    serveur.arreter();
    const QString st = "hh-" + pid + "-defaut-t", sl = "hh-" + pid + "-defaut-l";
    ASSERT_TRUE(tcp.ordres(edition(st)));
    EXPECT_EQ(tcp.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
    EXPECT_EQ(tcp.envoyer("GETVAR DocFinal"), fait);
    ASSERT_TRUE(dde.executer(edition(sl)));
    EXPECT_EQ(dde.requete("REQUEST exec_ok"), QStringLiteral("DATA ERREUR")) << journal(prog).toStdString();
    const QString j = journal(prog);
    for (const QString& spool : {st, sl}) {
        EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/" + spool + ".pdf")) << spool.toStdString();
        EXPECT_TRUE(j.contains("Impression sur l'imprimante par défaut impossible : le serveur d'impression "
                               + serveur.socket + " ne répond pas (")) << j.toStdString();
        EXPECT_TRUE(j.contains("ERREUR impression directe non faite : " + spool)) << j.toStdString();
    }
    const QString apres = "hh-" + pid + "-pdf-apres";
    ASSERT_TRUE(tcp.ordres(QStringList{"SETDEVICE(PDF)"} + edition(apres)));
    EXPECT_EQ(tcp.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/" + apres + ".pdf"));
}

// A job that the print system ends at once, unprinted: a printer whose
// backend cancels it (exit 5), one whose backend fails with the queue set
// to abort the job. The host reads "ERREUR", with a line that names the job
// and CUPS's reason; the next edition to the PDF printer is made.
TEST(HoteImprimantesHotes, AJobThePrintSystemEndsAtOnceIsAnError)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    struct Cas {
        const char* suffixe;
        int code;
        QStringList options;
        const char* fin;   // what CUPS did, as the line says it
    };
    const Cas cas[] = {
        {"Annule", 5, {}, "annulé"},
        {"Abandonne", 1, {"-o", "printer-error-policy=abort-job"}, "abandonné"},
    };
    const QString serveur = QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"));
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur); });
    HoteTcp tcp;
    ASSERT_TRUE(tcp.connecter(prog.port)) << journal(prog).toStdString();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.suffixe);
        FileEnPanne file(c.suffixe, c.code, c.options);
        ASSERT_TRUE(file.ok);
        const QString spool = "hh-" + pid + "-panne-" + c.suffixe;
        ASSERT_TRUE(tcp.ordres(QStringList{"SETDEVICE(" + file.nom + ")"} + edition(spool)));
        EXPECT_EQ(tcp.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
        const QString j = journal(prog);
        const QRegularExpression ligne("Impression sur " + file.nom + " impossible : CUPS a " + c.fin
                                       + " le travail \\d+ \\([^)]+.*\\) ; " + spool);
        EXPECT_TRUE(ligne.match(j).hasMatch()) << j.toStdString();
        EXPECT_TRUE(j.contains("ERREUR impression directe non faite : " + spool)) << j.toStdString();
        // The printer the host asked for; no printer line for a print made nowhere.
        EXPECT_TRUE(j.contains("Imprimante demandée par l'hôte : " + file.nom + "\r\n")) << j.toStdString();
        EXPECT_TRUE(j.contains("Imprimante  = aucune (impression non faite sur " + file.nom + ")\r\n")) << j.toStdString();
        EXPECT_FALSE(j.contains("Imprimante  = " + file.nom)) << j.toStdString();
        const QString apres = spool + "-pdf";
        ASSERT_TRUE(tcp.ordres(QStringList{"SETDEVICE(PDF)"} + edition(apres)));
        EXPECT_EQ(tcp.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    }
}

// No printer named and a print server configured or installed that does
// not answer, whatever its name: "localhost" on a port where nothing
// listens (CUPS_SERVER, or ServerName in the machine's client.conf), and
// the machine's own server stopped (its settings there, its socket gone,
// CUPS then asking "localhost" as on a machine without any). No PDF file
// in the default printer's stead: "ERREUR", the server named with its port.
TEST(HoteImprimantesHotes, TheDefaultPrinterOfAServerConfiguredButSilentIsAnError)
{
    PROGRAMME_REQUIS();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QTemporaryDir reglages;
    ASSERT_TRUE(reglages.isValid());
    const quint16 libre = portLibre();
    const QString nomme = QStringLiteral("localhost:%1").arg(libre);
    {
        QFile conf(reglages.filePath("client.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("ServerName " + nomme.toUtf8() + "\n");
    }
    struct Cas {
        const char* nom;
        QString serveurCups;      // CUPS_SERVER ("" none)
        QString racineCups;       // CUPS_SERVERROOT
        QString dit;              // the server as the log names it
    };
    std::vector<Cas> cas = {
        {"CUPS_SERVER", nomme, reglages.path(), nomme},
        {"client.conf", QString(), reglages.path(), nomme},
    };
    // The machine's own server stopped: CUPS asks "localhost" only where the
    // system's socket is absent and nothing answers on CUPS's port.
    std::unique_ptr<ServeurPropre> propre;
    QTcpSocket ipp;
    ipp.connectToHost(QStringLiteral("localhost"), 631);
    const bool systemeRepond = QFileInfo::exists("/run/cups/cups.sock") || ipp.waitForConnected(5000);
    ipp.abort();
    if (!qEnvironmentVariableIsEmpty("BRIVALIN_CUPS_SERVER") && !systemeRepond) {
        propre = std::make_unique<ServeurPropre>();
        ASSERT_FALSE(propre->socket.isEmpty());
        propre->arreter();
        ASSERT_FALSE(QFileInfo::exists(propre->socket));
        cas.push_back({"serveur local arrêté", QString(), propre->dossier() + "/root", QStringLiteral("localhost:631")});
    }
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) {
            env.remove("CUPS_SERVER");
            if (!c.serveurCups.isEmpty())
                env.insert("CUPS_SERVER", c.serveurCups);
            env.insert("CUPS_SERVERROOT", c.racineCups);
        });
        HoteTcp tcp;
        ASSERT_TRUE(tcp.connecter(prog.port)) << journal(prog).toStdString();
        const QString spool = "hh-" + pid + "-silence-" + QString::number(&c - cas.data());
        ASSERT_TRUE(tcp.ordres(edition(spool)));
        EXPECT_EQ(tcp.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
        EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/" + spool + ".pdf"));
        const QString j = journal(prog);
        EXPECT_TRUE(j.contains("Impression sur l'imprimante par défaut impossible : le serveur d'impression " + c.dit
                               + " ne répond pas (aucun service d'impression n'écoute à cette adresse)"))
            << j.toStdString();
        EXPECT_TRUE(j.contains("ERREUR impression directe non faite : " + spool)) << j.toStdString();
        EXPECT_TRUE(j.contains("Imprimante  = aucune (impression non faite sur l'imprimante par défaut)\r\n"))
            << j.toStdString();
        EXPECT_FALSE(j.contains("Imprimante  = PDF")) << j.toStdString();
    }
}

// A print-server station (DefPoste 20) on a display: nobody answers the
// printer dialog there either, so a misspelt name prints nowhere, without
// the dialog, and reads "ERREUR".
TEST(HoteImprimantesHotes, OnAPrintServerStationWithADisplayAnUnknownPrinterIsAnError)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    EcranVirtuel ecran;
    if (!ecran.present)
        GTEST_SKIP() << "Xvfb absent";
    ASSERT_FALSE(ecran.affichage.isEmpty()) << ecran.erreur.toStdString();
    const QString serveur = QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"));
    Programme prog(20, {}, [&](QSettings&, QProcessEnvironment& env) {
        env.insert("CUPS_SERVER", serveur);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", ecran.affichage);
    });
    HoteTcp tcp;
    ASSERT_TRUE(tcp.connecter(prog.port)) << journal(prog).toStdString();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString nom = "ZzPasUneImprimante" + pid, spool = "hh-" + pid + "-serveur-ecran";
    ASSERT_TRUE(tcp.ordres(QStringList{"SETDEVICE(" + nom + ")"} + edition(spool)));
    EXPECT_EQ(tcp.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
    const QString j = journal(prog);
    EXPECT_TRUE(j.contains("Impression sur " + nom + " impossible : aucune imprimante de ce nom")) << j.toStdString();
    EXPECT_FALSE(j.contains("Dialogue d'impression")) << j.toStdString();
    EXPECT_TRUE(attributsTravail(spool).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/" + spool + ".pdf"));
}
