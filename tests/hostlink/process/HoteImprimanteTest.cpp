// A host's direct print to the queues of a real printer's driver (the
// private cupsd of scripts/test), against the real program: a printer whose
// driver declares hardware margins receives every sheet on the model's paper
// and in its orientation; a printer that refuses jobs makes the edition read
// "ERREUR", with its log line, and publishes no spool name.

#include "HoteSupport.h"
#include "tests/edition/EditionSupport.h"
#include "tests/platform/cups/CupsSupport.h"

#include <QImage>
#include <QTemporaryDir>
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

// On every driver, the generic one and real office printers' drivers as
// cups-filters ships them (the Fuji Xerox's, which takes sizes of the
// user's, the HP's), each frame's text stands where the built-in PDF
// printer puts it, within a point.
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
        const QString reference = QStringLiteral("hote-%1-%2-pdf").arg(QCoreApplication::applicationPid()).arg(QLatin1String(c.modele));
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", QStringLiteral("STARTPRINT(%1,,x,3)").arg(QLatin1String(c.modele)),
                              "SETSPOOLNAME(" + reference + ")", "NEWHEADER(F1)", "ENDPRINT"}));
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        const QList<Page> attendues = pages(prog.dossier("editions") + "/" + reference + ".pdf");
        for (const char* imprimante : {"BrivalinMarges", "BrivalinPiloteFuji", "BrivalinPiloteHP"}) {
            const QString spool = QStringLiteral("hote-%1-%2-%3")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(QLatin1String(c.modele), QLatin1String(imprimante));
            SCOPED_TRACE(qPrintable(spool));
            ASSERT_TRUE(h.ordres({QStringLiteral("SETDEVICE(%1)").arg(QLatin1String(imprimante)),
                                  QStringLiteral("STARTPRINT(%1,,x,3)").arg(QLatin1String(c.modele)),
                                  "SETSPOOLNAME(" + spool + ")", "NEWHEADER(F1)", "ENDPRINT"}));
            EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
            EXPECT_EQ(h.envoyer("GETVAR DocFinal"), spool);

            const QList<Page> recues = travailLu(spool);
            feuillesAttendues(recues, c.feuilles, {QStringLiteral("Recto"), QStringLiteral("Lointain")});
            ASSERT_EQ(attendues.size(), recues.size());
            for (int i = 0; i < recues.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "page " << i + 1 << " : " << recues[i]);
                // A sheet the driver turned is read along the other side.
                if (recues[i].tournee != attendues[i].tournee)
                    continue;
                const char* mot = i == 0 ? "Recto" : "Lointain";
                const Mot* recu = recues[i].mot(QLatin1String(mot));
                const Mot* attendu = attendues[i].mot(QLatin1String(mot));
                ASSERT_TRUE(recu && attendu) << mot;
                EXPECT_NEAR(recu->boite.left(), attendu->boite.left(), 1);
                EXPECT_NEAR(recu->boite.top(), attendu->boite.top(), 1);
                EXPECT_NEAR(recu->boite.bottom(), attendu->boite.bottom(), 1);
            }
        }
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
// PDF printer, whose own paper is Letter; on the Fuji Xerox's driver, which
// takes sizes of the user's up to 612 x 1008 pt, A3, a two-page A3 and a
// custom 1200 x 1400 pt; A5 and A3 on a driverless queue for an IPP
// Everywhere printer, which takes only its own papers) prints on the paper
// its queue gives such a job, whatever paper an earlier job had: the
// printer receives the page on the paper the log names with the model's,
// and the host reads "INCOMPLET". A custom size within the driver's range
// is no such case.
TEST(HoteImprimante, APaperThePrinterLacksMakesTheEditionIncomplete)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    const QString serveur = QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"));
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur); });
    modele(prog.dossier("modeles") + "/Petit.dbn", QStringLiteral("A5"), 8391, 11906, false);
    modele(prog.dossier("modeles") + "/Grand.dbn", QStringLiteral("A3"), 16838, 23811, false);
    modele(prog.dossier("modeles") + "/Perso.dbn", QStringLiteral("Perso"), 9000, 13000, false);   // 450 x 650 points
    modele(prog.dossier("modeles") + "/Vaste.dbn", QStringLiteral("Perso"), 24000, 28000, false);  // 1200 x 1400 points
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    struct Cas {
        const char* modele;
        const char* imprimante;
        int pages;
        const char* statut;
        const char* format;   // the model's paper the printer lacks; none when it has it
        const char* pilote;   // the driver's paper
        QSize feuille;        // the sheet received, points; none: the printer's to choose
    };
    const QSize lettre(612, 792), a4(595, 842);
    const Cas cas[] = {
        {"Petit", "PDF", 1, "OK", nullptr, nullptr, {}},
        {"Grand", "BrivalinMarges", 1, "INCOMPLET", "A3", "Letter", lettre},
        {"Petit", "PDF", 1, "OK", nullptr, nullptr, {}},
        {"Perso", "BrivalinMarges", 1, "INCOMPLET", "personnalisé 15,9 x 22,9 cm", "Letter", lettre},
        {"Grand", "BrivalinPiloteFuji", 1, "INCOMPLET", "A3", "A4", a4},
        {"Grand", "BrivalinPiloteFuji", 2, "INCOMPLET", "A3", "A4", a4},
        {"Vaste", "BrivalinPiloteFuji", 1, "INCOMPLET", "personnalisé 42,3 x 49,4 cm", "A4", a4},
        {"Perso", "BrivalinPiloteFuji", 1, "OK", nullptr, nullptr, QSize(450, 650)},
        {"Petit", "BrivalinPiloteIPP", 1, "INCOMPLET", "A5", "Letter", lettre},
        {"Grand", "BrivalinPiloteIPP", 2, "INCOMPLET", "A3", "Letter", lettre},
    };
    int n = 0;
    for (const Cas& c : cas) {
        const QString spool = QStringLiteral("hote-%1-papier-%2").arg(QCoreApplication::applicationPid()).arg(++n);
        SCOPED_TRACE(qPrintable(spool));
        QStringList ordres{QStringLiteral("SETDEVICE(%1)").arg(QLatin1String(c.imprimante)),
                           QStringLiteral("STARTPRINT(%1,,x,3)").arg(QLatin1String(c.modele)),
                           "SETSPOOLNAME(" + spool + ")", "NEWHEADER(F1)"};
        for (int p = 2; p <= c.pages; ++p)
            ordres << "NEWHEADER(F" + QString::number(p) + ")";
        ordres << "ENDPRINT";
        ASSERT_TRUE(h.ordres(ordres));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QLatin1String(c.statut)) << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), spool);
        if (QLatin1String(c.imprimante) == QLatin1String("PDF"))
            continue;
        const QList<Page> recues = travailLu(spool);
        ASSERT_EQ(recues.size(), c.pages);
        for (const Page& p : recues) {
            if (c.feuille.isValid()) {
                EXPECT_NEAR(p.largeur, c.feuille.width(), 1) << p;
            }
            if (c.feuille.isValid()) {
                EXPECT_NEAR(p.hauteur, c.feuille.height(), 1) << p;
            }
            EXPECT_TRUE(p.mot(QStringLiteral("Recto"))) << p;
        }
        const QString j = journal(prog);
        const QString ligne = QStringLiteral("ANOMALIE édition incomplète : l'imprimante n'a pas le papier du modèle (%1)").arg(spool);
        if (!c.format) {
            EXPECT_FALSE(j.contains(ligne)) << j.toStdString();
            continue;
        }
        EXPECT_TRUE(j.contains(QStringLiteral("Impression sur %1 : l'imprimante ne connaît pas le format %2 "
                                              "de la page 1 (%3) ; la page est imprimée sur %4")
                                   .arg(QLatin1String(c.imprimante), QString::fromUtf8(c.format), spool,
                                        QLatin1String(c.pilote))))
            << j.toStdString();
        EXPECT_TRUE(j.contains(ligne)) << j.toStdString();
    }
}

// A page printed on a larger sheet (an A5 model on a driverless queue whose
// papers hold no A5: Letter) is cut at its own paper's edge, as the preview
// shows it: a frame across the A5's right edge and one below it leave no
// mark beyond the A5 on the sheet received.
TEST(HoteImprimante, APageOnALargerSheetIsCutAtItsOwnPapersEdge)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    const QString serveur = QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"));
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur); });
    {
        edtest::Modele m;
        m.doc().setPageFormat(QStringLiteral("A5"));
        m.doc().setWidth(8391);
        m.doc().setHeight(11906);
        m.cadre(1, 1134, 1134, 3000, 800, QStringLiteral("Recto"));
        m.cadre(1, 7000, 3000, 4500, 800, QStringLiteral("TRAVERS TRAVERS TRAVERS TRAVERS"));
        m.cadre(1, 1134, 12300, 4500, 800, QStringLiteral("DESSOUS DESSOUS"));
        m.sauver(prog.dossier("modeles") + "/Bord.dbn");
    }
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    const QString spool = QStringLiteral("hote-%1-bord").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(h.ordres({"SETDEVICE(BrivalinPiloteIPP)", "STARTPRINT(Bord,,x,3)", "SETSPOOLNAME(" + spool + ")",
                          "NEWHEADER(F1)", "ENDPRINT"}));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("INCOMPLET")) << journal(prog).toStdString();
    const QString pdf = attendreTravail(spool);
    ASSERT_FALSE(pdf.isEmpty());
    const QList<Page> recues = pages(pdf);
    ASSERT_EQ(recues.size(), 1);
    EXPECT_NEAR(recues[0].largeur, 612, 1) << recues[0];
    EXPECT_NEAR(recues[0].hauteur, 792, 1) << recues[0];
    // The sheet as it prints, a pixel a point.
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    outil(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                                       QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
                                       images.filePath(QStringLiteral("feuille"))});
    QFile::remove(pdf);
    const QImage feuille(images.filePath(QStringLiteral("feuille.png")));
    ASSERT_FALSE(feuille.isNull());
    ASSERT_NEAR(feuille.width(), 612, 1);
    // A5: 419.5 x 595.3 points from the sheet's top-left corner; a point of
    // smoothing allowed at its edges.
    int dedans = 0, dehors = 0;
    for (int y = 0; y < feuille.height(); ++y)
        for (int x = 0; x < feuille.width(); ++x) {
            if (qGray(feuille.pixel(x, y)) > 160)
                continue;
            if (x <= 420 && y <= 596)
                ++dedans;
            else if (x >= 422 || y >= 598)
                ++dehors;
        }
    EXPECT_GT(dedans, 0);
    EXPECT_EQ(dehors, 0);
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

// A print to a printer named while its print server does not answer is no
// print to an unknown printer: nothing is written in its stead as a PDF
// file, the host reads "ERREUR", and the log names the printer, the server
// and CUPS's reason; whether the server stopped before SETDEVICE or between
// it and ENDPRINT. The next print, to the PDF printer, is made.
TEST(HoteImprimante, ANamedPrinterWhoseServerDoesNotAnswerIsAnError)
{
    PROGRAMME_REQUIS();
    SERVEUR_CUPS_REQUIS();
    for (const bool avantChoix : {true, false}) {
        SCOPED_TRACE(avantChoix ? "arrêté avant SETDEVICE" : "arrêté après SETDEVICE");
        ServeurPropre serveur;
        ASSERT_FALSE(serveur.socket.isEmpty());
        Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) { env.insert("CUPS_SERVER", serveur.socket); });
        modele(prog.dossier("modeles") + "/Page.dbn", QStringLiteral("A4"), 11906, 16837, false);
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        const QString fait = QStringLiteral("hote-%1-avant-absent").arg(QCoreApplication::applicationPid());
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Page,,x,3)", "SETSPOOLNAME(" + fait + ")",
                              "NEWHEADER(F1)", "ENDPRINT"}));
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        if (avantChoix)
            serveur.arreter();
        ASSERT_TRUE(h.ordres({"SETDEVICE(BrivalinMarges)"}));
        if (!avantChoix)
            serveur.arreter();
        const QString absent = QStringLiteral("hote-%1-absent").arg(QCoreApplication::applicationPid());
        ASSERT_TRUE(h.ordres({"STARTPRINT(Page,,x,3)", "SETSPOOLNAME(" + absent + ")", "NEWHEADER(F1)", "ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), fait);
        EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/" + absent + ".pdf"));
        const QString j = journal(prog);
        EXPECT_TRUE(j.contains("Impression sur BrivalinMarges impossible : le serveur d'impression " + serveur.socket
                               + " ne répond pas (aucun service d'impression n'écoute à cette adresse)")) << j.toStdString();
        EXPECT_TRUE(j.contains("ERREUR impression directe non faite : " + absent)) << j.toStdString();
        EXPECT_FALSE(j.contains("imprimante inconnue")) << j.toStdString();
        // The PDF printer still prints.
        const QString apres = QStringLiteral("hote-%1-apres-absent").arg(QCoreApplication::applicationPid());
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Page,,x,3)", "SETSPOOLNAME(" + apres + ")",
                              "NEWHEADER(F1)", "ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/" + apres + ".pdf"));
    }
}
