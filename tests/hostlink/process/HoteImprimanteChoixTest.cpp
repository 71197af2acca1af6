// Which printer a host's direct print goes to, against the real program and
// the private cupsd of scripts/test: a SETDEVICE pattern takes the first
// matching queue that takes jobs, and a queue removed after SETDEVICE is
// told gone at the print.

#include "HoteSupport.h"
#include "tests/platform/cups/CupsSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace hotetest;
using namespace cupstest;

// BrivalinArret (stopped) comes first by name, BrivalinMarges takes jobs.
// A pattern that both match prints on BrivalinMarges; one that only the
// stopped queue matches still takes it, which holds the job and says so.
TEST(HoteImprimanteChoix, APatternPrintsOnTheFirstMatchingQueueThatTakesJobs)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    const QString serveur = QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"));
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur); });
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    struct Cas {
        const char* motif;
        const char* imprimante;   // the printer that prints
    };
    const Cas cas[] = {
        {"Brivalin*", "BrivalinMarges"},
        {"*nArr*", "BrivalinArret"},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.motif);
        const QString spool = QStringLiteral("hote-%1-motif%2").arg(QCoreApplication::applicationPid()).arg(++n);
        ASSERT_TRUE(h.ordres({QStringLiteral("SETDEVICE(%1)").arg(QLatin1String(c.motif)), "STARTPRINT(Facture,,x,3)",
                              "SETSPOOLNAME(" + spool + ")", "NEWHEADER(F1)", "SETFIELD(Numero,0,F1)", "ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        const QString j = journal(prog);
        EXPECT_TRUE(j.contains(QStringLiteral("] Imprimante  = %1\r\n").arg(QLatin1String(c.imprimante)))) << j.toStdString();
        const bool arret = QLatin1String(c.imprimante) == QLatin1String("BrivalinArret");
        EXPECT_EQ(j.contains("Impression sur BrivalinArret : la file d'attente est arrêtée"), arret) << j.toStdString();
        if (!arret) {
            EXPECT_FALSE(attendreTravail(spool).isEmpty()) << j.toStdString();
        }
    }
}

// A queue removed after the host's SETDEVICE, before its STARTPRINT or
// before its ENDPRINT: the print is not made (on no other printer), its
// log line says the printer no longer exists, and the host reads ERREUR.
TEST(HoteImprimanteChoix, AQueueRemovedBeforeThePrintIsToldGone)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    const QString serveur = QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"));
    auto lpadmin = [&](const QStringList& args) {
        QProcess p;
        p.start("lpadmin", QStringList{"-h", serveur} + args);
        return p.waitForFinished(testsupport::kGarde) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur); });
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    for (const bool avantStartprint : {false, true}) {
        SCOPED_TRACE(avantStartprint ? "avant STARTPRINT" : "avant ENDPRINT");
        const QString file = QStringLiteral("ZzEphemere%1%2").arg(QCoreApplication::applicationPid()).arg(int(avantStartprint));
        // The server knows only its own backend; this queue never gets a job.
        ASSERT_TRUE(lpadmin({"-p", file, "-E", "-v", "brivalin-dossier:" + dossierTravaux()}));
        // Never left to the other tests' printer lists.
        const std::unique_ptr<void, std::function<void(void*)>> menage(reinterpret_cast<void*>(1), [&](void*) {
            lpadmin({"-x", file});
        });
        const QString spool = QStringLiteral("hote-%1-partie%2").arg(QCoreApplication::applicationPid()).arg(int(avantStartprint));
        ASSERT_TRUE(h.ordres({"SETDEVICE(" + file + ")", "INITVARLIST"}));
        if (avantStartprint) {
            // Its SETDEVICE has run once the next message is answered.
            h.envoyer("GETVAR exec_ok");
            ASSERT_TRUE(lpadmin({"-x", file}));
        }
        ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + spool + ")", "NEWHEADER(F1)",
                              "SETFIELD(Numero,0,F1)", "INITVARLIST"}));
        ASSERT_TRUE(attendreJournal(prog, " SETFIELD(Numero,0,F1)\r\n")) << journal(prog).toStdString();
        if (!avantStartprint) {
            ASSERT_TRUE(lpadmin({"-x", file}));
        }
        ASSERT_TRUE(h.ordres({"ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), QString());
        const QString j = journal(prog);
        EXPECT_TRUE(j.contains("Impression sur " + file + " impossible : l'imprimante n'existe plus")) << j.toStdString();
        EXPECT_TRUE(j.contains("ERREUR impression directe non faite : " + spool)) << j.toStdString();
        EXPECT_TRUE(travaux(spool).isEmpty());
    }
}
