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
    EXPECT_TRUE(j.contains("L'imprimante BrivalinRefus a refusé le travail d'impression : la file d'attente n'accepte "
                           "pas de travaux")) << j.toStdString();
    EXPECT_TRUE(travaux(refus).isEmpty());
}

// A printer that lacks the model's paper (A3, a custom size on the generic
// PDF printer, whose own paper is Letter) prints on the paper its driver
// chooses, whatever paper an earlier job had: the log names both, and the
// host reads "INCOMPLET".
TEST(HoteImprimante, APaperThePrinterLacksMakesTheEditionIncomplete)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    const QString serveur = QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"));
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur); });
    modele(prog.dossier("modeles") + "/Petit.dbn", QStringLiteral("A5"), 8391, 11906, false);
    modele(prog.dossier("modeles") + "/Grand.dbn", QStringLiteral("A3"), 16838, 23811, false);
    modele(prog.dossier("modeles") + "/Perso.dbn", QStringLiteral("Perso"), 9000, 13000, false);   // 450 x 650 points
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    struct Cas {
        const char* modele;
        const char* imprimante;
        const char* statut;
        const char* format;   // the model's paper the printer lacks; none when it has it
    };
    const Cas cas[] = {
        {"Petit", "PDF", "OK", nullptr},
        {"Grand", "BrivalinMarges", "INCOMPLET", "A3"},
        {"Petit", "PDF", "OK", nullptr},
        {"Perso", "BrivalinMarges", "INCOMPLET", "personnalisé 15,9 x 22,9 cm"},
    };
    int n = 0;
    for (const Cas& c : cas) {
        const QString spool = QStringLiteral("hote-%1-papier-%2").arg(QCoreApplication::applicationPid()).arg(++n);
        SCOPED_TRACE(qPrintable(spool));
        ASSERT_TRUE(h.ordres({QStringLiteral("SETDEVICE(%1)").arg(QLatin1String(c.imprimante)),
                              QStringLiteral("STARTPRINT(%1,,x,3)").arg(QLatin1String(c.modele)),
                              "SETSPOOLNAME(" + spool + ")", "NEWHEADER(F1)", "ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QLatin1String(c.statut)) << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), spool);
        if (!c.format)
            continue;
        const QString j = journal(prog);
        EXPECT_TRUE(j.contains(QStringLiteral("Impression sur BrivalinMarges : l'imprimante ne connaît pas le format %1 "
                                              "de la page 1 (%2) ; son pilote l'imprime sur Letter")
                                   .arg(QString::fromUtf8(c.format), spool)))
            << j.toStdString();
        EXPECT_TRUE(j.contains("ANOMALIE édition incomplète : l'imprimante n'a pas le papier du modèle (" + spool + ")"))
            << j.toStdString();
        feuillesAttendues(travailLu(spool), {QSize(612, 792)}, {QStringLiteral("Recto")});
    }
}

// A job that was made is no error: a queue without a driver takes the
// pages as they are sent, with no error line; a stopped queue holds the job,
// which the log says with CUPS's reasons, and the host reads "OK" (the job
// was handed to the print system).
TEST(HoteImprimante, APrintMadeOnAQueueWithoutADriverOrAStoppedQueueIsNoError)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    const QString serveur = QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"));
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur); });
    modele(prog.dossier("modeles") + "/Page.dbn", QStringLiteral("A4"), 11906, 16837, false);
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();

    const QString brut = QStringLiteral("hote-%1-sanspilote").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(h.ordres({"SETDEVICE(BrivalinSansPilote)", "STARTPRINT(Page,,x,3)", "SETSPOOLNAME(" + brut + ")",
                          "NEWHEADER(F1)", "ENDPRINT"}));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR DocFinal"), brut);
    feuillesAttendues(travailLu(brut), {QSize(595, 842)}, {QStringLiteral("Recto")});

    const QString arret = QStringLiteral("hote-%1-arret").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(h.ordres({"SETDEVICE(BrivalinArret)", "STARTPRINT(Page,,x,3)", "SETSPOOLNAME(" + arret + ")",
                          "NEWHEADER(F1)", "ENDPRINT"}));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR DocFinal"), arret);
    const QString j = journal(prog);
    EXPECT_TRUE(j.contains("Impression sur BrivalinArret : la file d'attente est arrêtée (mise en pause : file arrêtée (essai)) ; "
                           "CUPS garde le travail " + arret + " et l'imprimera quand elle sera redémarrée"))
        << j.toStdString();
    EXPECT_FALSE(j.contains(QStringLiteral("Erreur rencontrée"), Qt::CaseInsensitive)) << j.toStdString();
    EXPECT_FALSE(j.contains(QStringLiteral("ERREUR"))) << j.toStdString();
    EXPECT_TRUE(travaux(arret).isEmpty());
}
