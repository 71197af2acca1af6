// A host's direct print to the queues of a real printer's driver (the
// private cupsd of scripts/test), against the real program: a printer whose
// driver declares hardware margins receives every sheet on the model's paper
// and in its orientation; a printer that refuses jobs makes the edition read
// "ERREUR", with its log line, and publishes no spool name.

#include "HoteSupport.h"
#include "tests/edition/EditionSupport.h"
#include "tests/platform/cups/CupsSupport.h"

#include <gtest/gtest.h>

using namespace hotetest;
using namespace cupstest;

namespace {

// A model on that paper (twips, portrait) with a frame of text on its first
// sheet and, when asked, a landscape second sheet whose frame stands 22.9 cm
// from the left edge.
void modele(const QString& chemin, const QString& papier, int largeur, int hauteur, bool paysage)
{
    edtest::Modele m;
    m.doc().setPageFormat(papier);
    m.doc().setWidth(largeur);
    m.doc().setHeight(hauteur);
    m.cadre(1, 1134, 1134, 3000, 800, QStringLiteral("Recto"));
    if (paysage) {
        m.w->fm_Ajouter_feuille(false);
        m.doc().Pages().Item(2)->setOrientation(1);
        m.cadre(2, 12983, 1134, 2500, 800, QStringLiteral("Lointain"));
    }
    m.sauver(chemin);
}

} // namespace

TEST(HoteImprimante, ADirectPrintReachesAPrinterWithMarginsOnTheModelsPaperAndOrientation)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    const QString serveur = QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"));
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur); });
    struct Cas {
        const char* modele;
        const char* papier;
        int largeur, hauteur;
        bool paysage;
        QList<QSize> feuilles;   // points, as each sheet is read
    };
    const Cas cas[] = {
        {"Paysage", "A4", 11906, 16837, true, {{595, 842}, {842, 595}}},
        {"Petit", "A5", 8391, 11906, false, {{420, 595}}},
        {"Lettre", "Letter", 12240, 15840, false, {{612, 792}}},
    };
    for (const Cas& c : cas)
        modele(prog.dossier("modeles") + "/" + c.modele + ".dbn", QLatin1String(c.papier), c.largeur, c.hauteur, c.paysage);
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    for (const Cas& c : cas) {
        const QString spool = QStringLiteral("hote-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(c.modele));
        SCOPED_TRACE(qPrintable(spool));
        ASSERT_TRUE(h.ordres({"SETDEVICE(BrivalinMarges)", QStringLiteral("STARTPRINT(%1,,x,3)").arg(QLatin1String(c.modele)),
                              "SETSPOOLNAME(" + spool + ")", "NEWHEADER(F1)", "ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), spool);

        feuillesAttendues(travailLu(spool), c.feuilles, {QStringLiteral("Recto"), QStringLiteral("Lointain")});
    }
}

TEST(HoteImprimante, ADirectPrintThatThePrinterRefusesIsAnError)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    const QString serveur = QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"));
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur); });
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    // An edition that was printed, then one that the printer refuses.
    const QString fait = QStringLiteral("hote-%1-fait").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + fait + ")",
                          "NEWHEADER(F1)", "SETFIELD(Numero,0,F1)", "ENDPRINT"}));
    ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    const QString refus = QStringLiteral("hote-%1-refus").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(h.ordres({"SETDEVICE(BrivalinRefus)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + refus + ")",
                          "NEWHEADER(F2)", "SETFIELD(Numero,0,F2)", "ENDPRINT"}));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR DocFinal"), fait);
    const QString j = journal(prog);
    EXPECT_TRUE(j.contains("ERREUR impression directe non faite : " + refus)) << j.toStdString();
    EXPECT_TRUE(j.contains("L'imprimante a refusé le travail d'impression")) << j.toStdString();
    EXPECT_TRUE(travaux(refus).isEmpty());
}
