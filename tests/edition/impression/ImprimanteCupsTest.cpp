// A user's Print (Ctrl+P) of a model to the queues of a real printer's
// driver (the private cupsd of scripts/test): a printer with hardware
// margins receives each sheet on the model's paper and in its orientation,
// with what lies beyond 21 cm on a landscape sheet; a printer that refuses
// jobs gives the user a box that says so, naming the printer and CUPS's
// reason; a stopped queue's box says it once, in French.

#include "document/ClaPage.h"
#include "tests/captures/CaptureSupport.h"
#include "tests/edition/impression/ImpressionSupport.h"
#include "tests/platform/cups/CupsSupport.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

using namespace imptest;
using namespace cupstest;

namespace {

class ImprimanteCups : public FenetresImprimees
{
protected:
    // A model at zoom 100 on that paper (twips), under a name of this run.
    frmDoc* modele(const QString& nom, const QString& papier, int largeur, int hauteur)
    {
        frmDoc* w = nouveau();
        w->fa_Doc_Zoomer_document(QStringLiteral("100"));
        w->x_Doc->setPageFormat(papier);
        w->x_Doc->setWidth(largeur);
        w->x_Doc->setHeight(hauteur);
        w->x_Doc->FileName = nom;
        return w;
    }
    static QString nomDuTravail(const char* cas)
    {
        return QStringLiteral("ctrlp-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(cas));
    }
    // The picture of a box as the user meets it, in the folder
    // BRIVALIN_CAPTURES names (none without it).
    static void photo(const msgbox::Request& r, const QString& nom)
    {
        if (capture::dossier().isEmpty())
            return;
        const std::unique_ptr<QMessageBox> boite = msgbox::makeBox(r);
        boite->show();
        EXPECT_TRUE(capture::photo(*boite, nom));
    }
    testsupport::MsgBoxRecorder boxes;
};

} // namespace

// On every driver, the generic one and real office printers' drivers as
// cups-filters ships them (the Fuji Xerox's, which takes sizes of the
// user's, the HP's), each frame's text stands where the built-in PDF
// printer puts it, within a point.
TEST_F(ImprimanteCups, EachSheetReachesAPrinterWithMarginsOnTheModelsPaperAndOrientation)
{
    SERVEUR_CUPS_REQUIS();
    nouveauJob(QStringList{QStringLiteral("BrivalinPiloteFuji"), QStringLiteral("BrivalinPiloteHP"),
                                                  QStringLiteral("BrivalinMarges"), QStringLiteral("BrivalinRefus")});
    struct Cas {
        const char* nom;
        const char* papier;
        int largeur, hauteur;       // twips, portrait
        bool paysage;               // a second sheet, landscape
        QList<QSize> feuilles;      // points, as each sheet is read
    };
    const Cas cas[] = {
        {"a4", "A4", 11906, 16837, true, {{595, 842}, {842, 595}}},
        {"a5", "A5", 8391, 11906, false, {{420, 595}}},
        {"lettre", "Letter", 12240, 15840, false, {{612, 792}}},
    };
    for (const Cas& c : cas) {
        QList<Page> attendues;
        for (const char* imprimante : {"PDF", "BrivalinMarges", "BrivalinPiloteFuji", "BrivalinPiloteHP"}) {
            const QString nom = nomDuTravail(c.nom) + QLatin1Char('-') + QLatin1String(imprimante);
            SCOPED_TRACE(qPrintable(nom));
            frmDoc* w = modele(nom, QLatin1String(c.papier), c.largeur, c.hauteur);
            ajouterCadre(w, 1, 1134, 1134, 3000, 800, QStringLiteral("Recto"));
            if (c.paysage) {
                w->fm_Ajouter_feuille(false);
                w->x_Doc->Pages().Item(2)->setOrientation(1);
                // 22.9 cm from the left edge: only a landscape A4 holds it.
                ajouterCadre(w, 2, 12983, 1134, 2500, 800, QStringLiteral("Lointain"));
            }
            DialogueImprimante dlg;
            dlg.repondre(true, QLatin1String(imprimante));
            w->mnu_Imprimer_Click();
            EXPECT_EQ(dlg.requests.size(), 1u);
            fermer(w);
            if (QLatin1String(imprimante) == QLatin1String("PDF")) {
                attendues = pages(job->pdf(nom));
                feuillesAttendues(attendues, c.feuilles, {QStringLiteral("Recto"), QStringLiteral("Lointain")});
                continue;
            }
            const QList<Page> recues = travailLu(nom);
            feuillesAttendues(recues, c.feuilles, {QStringLiteral("Recto"), QStringLiteral("Lointain")});
            ASSERT_EQ(recues.size(), attendues.size());
            for (int i = 0; i < recues.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "page " << i + 1 << " : " << recues[i]);
                // A sheet the driver turned is read along the other side.
                if (recues[i].tournee != attendues[i].tournee)
                    continue;
                const QString mot = i == 0 ? QStringLiteral("Recto") : QStringLiteral("Lointain");
                const Mot* recu = recues[i].mot(mot);
                const Mot* attendu = attendues[i].mot(mot);
                ASSERT_TRUE(recu && attendu) << qPrintable(mot);
                EXPECT_NEAR(recu->boite.left(), attendu->boite.left(), 1);
                EXPECT_NEAR(recu->boite.top(), attendu->boite.top(), 1);
                EXPECT_NEAR(recu->boite.bottom(), attendu->boite.bottom(), 1);
            }
        }
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(ImprimanteCups, APrinterThatRefusesTheJobTellsTheUser)
{
    SERVEUR_CUPS_REQUIS();
    nouveauJob(QStringList{QStringLiteral("BrivalinMarges"), QStringLiteral("BrivalinRefus")});
    const QString nom = nomDuTravail("refus");
    frmDoc* w = modele(nom, QStringLiteral("A4"), 11906, 16837);
    ajouterCadre(w, 1, 1134, 1134, 3000, 800, QStringLiteral("Recto"));
    DialogueImprimante dlg;
    dlg.repondre(true, QStringLiteral("BrivalinRefus"));
    w->mnu_Imprimer_Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // the printer and CUPS's reason, as the log has them
    EXPECT_EQ(boxes.boxes.front().prompt,
              QStringLiteral("Erreur rencontrée lors de l'impression : \r\npendant l'opération 'Impression Document' :\r\n"
                             "L'imprimante BrivalinRefus a refusé le travail d'impression : la file d'attente n'accepte "
                             "pas de travaux (travaux refusés (essai))"));
    EXPECT_EQ(boxes.boxes.front().style & 0x70, int(msgbox::Exclamation));
    photo(boxes.boxes.front(), QStringLiteral("imprimante-refus"));
    EXPECT_TRUE(travaux(nom).isEmpty());
    EXPECT_EQ(job->apercu()->x_Page1, -1);
}

// A printer that ends the job at once, unprinted (its backend cancels it,
// or fails with the queue set to abort the job): the user's box names the
// printer, the job and CUPS's reason.
TEST_F(ImprimanteCups, AJobThePrintSystemEndsAtOnceTellsTheUser)
{
    SERVEUR_CUPS_REQUIS();
    struct Cas {
        const char* suffixe;
        int code;
        QStringList options;
        const char* fin;
    };
    const Cas cas[] = {
        {"Annule", 5, {}, "annulé"},
        {"Abandonne", 1, {QStringLiteral("-o"), QStringLiteral("printer-error-policy=abort-job")}, "abandonné"},
    };
    const auto lpadmin = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-h"), QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"))} + args);
        return p.waitForFinished(testsupport::kGarde) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.suffixe);
        const QString file = QStringLiteral("ZzCtrlP%1%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(c.suffixe));
        ASSERT_TRUE(lpadmin(QStringList{QStringLiteral("-p"), file, QStringLiteral("-E"), QStringLiteral("-v"),
                                        QStringLiteral("brivalin-echec:%1").arg(c.code)}
                            + c.options));
        boxes.boxes.clear();
        nouveauJob(QStringList{QStringLiteral("BrivalinMarges"), file});
        const QString nom = nomDuTravail(c.suffixe);
        frmDoc* w = modele(nom, QStringLiteral("A4"), 11906, 16837);
        ajouterCadre(w, 1, 1134, 1134, 3000, 800, QStringLiteral("Recto"));
        DialogueImprimante dlg;
        dlg.repondre(true, file);
        w->mnu_Imprimer_Click();
        lpadmin({QStringLiteral("-x"), file});
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const QRegularExpression attendu(
            QStringLiteral("^Erreur rencontrée lors de l'impression : \r\npendant l'opération 'Impression Document' :\r\n"
                           "L'imprimante %1 a refusé le travail d'impression : CUPS a %2 le travail \\d+ \\(.+\\)$")
                .arg(file, QString::fromUtf8(c.fin)));
        EXPECT_TRUE(attendu.match(boxes.boxes.front().prompt).hasMatch()) << qPrintable(boxes.boxes.front().prompt);
        EXPECT_EQ(boxes.boxes.front().style & 0x70, int(msgbox::Exclamation));
        photo(boxes.boxes.front(), QStringLiteral("imprimante-travail-") + QString::fromLatin1(c.suffixe).toLower());
        EXPECT_EQ(job->apercu()->x_Page1, -1);
        fermer(w);
    }
}

// With no system default, the printer proposed as the print starts is never
// the stopped queue that comes first by name; the paper is the one of the
// printer chosen in the dialog: the built-in PDF printer takes A3.
TEST_F(ImprimanteCups, AnA3ModelPrintedToThePdfPrinterStaysOnA3)
{
    SERVEUR_CUPS_REQUIS();
    nouveauJob(QStringList{QStringLiteral("BrivalinArret"), QStringLiteral("BrivalinMarges")});
    const QString nom = nomDuTravail("a3-pdf");
    frmDoc* w = modele(nom, QStringLiteral("A3"), 16838, 23811);
    ajouterCadre(w, 1, 1134, 1134, 3000, 800, QStringLiteral("Recto"));
    DialogueImprimante dlg;
    dlg.repondre(true, QStringLiteral("PDF"));
    w->mnu_Imprimer_Click();
    ASSERT_EQ(dlg.requests.size(), 1u);
    EXPECT_EQ(dlg.requests.front().device, QStringLiteral("BrivalinMarges"));
    const QList<Page> lues = pages(job->pdf(nom));
    ASSERT_EQ(lues.size(), 1);
    EXPECT_EQ(lues[0].largeur, 842);
    EXPECT_EQ(lues[0].hauteur, 1191);
    EXPECT_TRUE(lues[0].mot(QStringLiteral("Recto")));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    fermer(w);
}

// A refused print leaves nothing to the next one: a custom size printed
// afterwards keeps its width.
TEST_F(ImprimanteCups, AfterARefusedPrintACustomSizeKeepsItsWidth)
{
    SERVEUR_CUPS_REQUIS();
    nouveauJob();
    const QString refus = nomDuTravail("refus-avant");
    frmDoc* w = modele(refus, QStringLiteral("A5"), 8391, 11906);
    ajouterCadre(w, 1, 1134, 1134, 3000, 800, QStringLiteral("Recto"));
    DialogueImprimante dlg;
    dlg.repondre(true, QStringLiteral("BrivalinRefus"));
    w->mnu_Imprimer_Click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    fermer(w);

    const QString nom = nomDuTravail("perso-apres");
    w = modele(nom, QStringLiteral("Perso"), 9000, 13000);   // 450 x 650 points
    ajouterCadre(w, 1, 1134, 1134, 3000, 800, QStringLiteral("Recto"));
    dlg.repondre(true, QStringLiteral("PDF"));
    w->mnu_Imprimer_Click();
    const QList<Page> lues = pages(job->pdf(nom));
    ASSERT_EQ(lues.size(), 1);
    EXPECT_EQ(lues[0].largeur, 450);
    EXPECT_EQ(lues[0].hauteur, 650);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    fermer(w);
}

// What a print made on a printer did otherwise than the model asks, or
// where its job waits, is told to the user in a warning box, and logged.
TEST_F(ImprimanteCups, APaperThePrinterLacksAndAStoppedQueueAreToldToTheUser)
{
    SERVEUR_CUPS_REQUIS();
    nouveauJob(QStringList{QStringLiteral("BrivalinArret"), QStringLiteral("BrivalinPiloteFuji"),
                                                  QStringLiteral("BrivalinMarges"), QStringLiteral("BrivalinPiloteIPP")});
    struct Cas {
        const char* nom;
        const char* imprimante;
        const char* papier;
        int largeur, hauteur;
        const char* boite;     // the box's first line (%1: the document)
        const char* journal;   // the start of the log line, which the box repeats when given
        const char* ligne;     // the start of the log line
    };
    const Cas cas[] = {
        // said once, CUPS's reasons in French
        {"arret", "BrivalinArret", "A4", 11906, 16837,
         "L'imprimante BrivalinArret est arrêtée (mise en pause : file arrêtée (essai)) : le travail d'impression %1 "
         "attend dans sa file et sera imprimé quand elle sera redémarrée.",
         nullptr,
         "Impression sur BrivalinArret : la file d'attente est arrêtée (mise en pause : file arrêtée (essai)) ; CUPS garde le travail "},
        {"a3", "BrivalinMarges", "A3", 16838, 23811,
         "L'imprimante BrivalinMarges n'a pas le papier du modèle : le document n'est pas imprimé tel qu'il est dessiné.",
         "Impression sur BrivalinMarges : l'imprimante ne connaît pas le format A3 de la page 1 ",
         "Impression sur BrivalinMarges : l'imprimante ne connaît pas le format A3 de la page 1 "},
        // a driver that takes sizes of the user's, up to 612 x 1008 pt
        {"a3-fuji", "BrivalinPiloteFuji", "A3", 16838, 23811,
         "L'imprimante BrivalinPiloteFuji n'a pas le papier du modèle : le document n'est pas imprimé tel qu'il est dessiné.",
         "Impression sur BrivalinPiloteFuji : l'imprimante ne connaît pas le format A3 de la page 1 ",
         "Impression sur BrivalinPiloteFuji : l'imprimante ne connaît pas le format A3 de la page 1 "},
        {"vaste-fuji", "BrivalinPiloteFuji", "Perso", 24000, 28000,
         "L'imprimante BrivalinPiloteFuji n'a pas le papier du modèle : le document n'est pas imprimé tel qu'il est dessiné.",
         "Impression sur BrivalinPiloteFuji : l'imprimante ne connaît pas le format personnalisé 42,3 x 49,4 cm de la page 1 ",
         "Impression sur BrivalinPiloteFuji : l'imprimante ne connaît pas le format personnalisé 42,3 x 49,4 cm de la page 1 "},
        // a driverless queue, whose IPP Everywhere printer takes only its own
        // papers: the page reaches it on the paper the box names
        {"a5-ipp", "BrivalinPiloteIPP", "A5", 8391, 11906,
         "L'imprimante BrivalinPiloteIPP n'a pas le papier du modèle : le document n'est pas imprimé tel qu'il est dessiné.",
         "Impression sur BrivalinPiloteIPP : l'imprimante ne connaît pas le format A5 de la page 1 ",
         "Impression sur BrivalinPiloteIPP : l'imprimante ne connaît pas le format A5 de la page 1 "},
    };
    for (const Cas& c : cas) {
        const QString nom = nomDuTravail(c.nom);
        SCOPED_TRACE(qPrintable(nom));
        boxes.boxes.clear();
        QStringList journal;
        msgbox::setLogSink([&](const QString& l) { journal << l; });
        frmDoc* w = modele(nom, QLatin1String(c.papier), c.largeur, c.hauteur);
        ajouterCadre(w, 1, 1134, 1134, 3000, 800, QStringLiteral("Recto"));
        DialogueImprimante dlg;
        dlg.repondre(true, QLatin1String(c.imprimante));
        w->mnu_Imprimer_Click();
        msgbox::setLogSink({});
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const QStringList lignes = boxes.boxes.front().prompt.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lignes.size(), c.journal ? 2 : 1);
        const QString boite = QString::fromUtf8(c.boite);
        EXPECT_EQ(lignes[0], boite.contains(QLatin1String("%1")) ? boite.arg(nom) : boite);
        photo(boxes.boxes.front(), QStringLiteral("imprimante-") + QLatin1String(c.nom));
        if (c.journal) {
            EXPECT_TRUE(lignes[1].startsWith(QString::fromUtf8(c.journal))) << qPrintable(lignes[1]);
            EXPECT_TRUE(journal.contains(lignes[1])) << qPrintable(journal.join(QLatin1Char('\n')));
        }
        EXPECT_EQ(boxes.boxes.front().style & 0x70, int(msgbox::Exclamation));
        EXPECT_TRUE(std::any_of(journal.begin(), journal.end(),
                                [&](const QString& l) { return l.startsWith(QString::fromUtf8(c.ligne)); }))
            << qPrintable(journal.join(QLatin1Char('\n')));
        EXPECT_EQ(job->apercu()->x_Page1, -1);
        if (QLatin1String(c.imprimante) == QLatin1String("BrivalinPiloteIPP")) {
            EXPECT_TRUE(lignes.size() == 2 && lignes[1].endsWith(QStringLiteral("la page est imprimée sur Letter")))
                << qPrintable(lignes.join(QLatin1Char('\n')));
            feuillesAttendues(travailLu(nom), {QSize(612, 792)}, {QStringLiteral("Recto")});
        }
        fermer(w);
    }
}

// A printer chosen in the dialog whose print server no longer answers when
// the job is handed over: the print is not made, nor written as a PDF file
// in its stead, and the user's box names the printer, the server and what
// happened, in French.
TEST_F(ImprimanteCups, APrinterWhoseServerDoesNotAnswerTellsTheUser)
{
    SERVEUR_CUPS_REQUIS();
    ServeurPropre propre;
    ASSERT_FALSE(propre.socket.isEmpty());
    const QByteArray socket = propre.socket.toLocal8Bit();
    qputenv("CUPS_SERVER", socket);
    cupsSetServer(socket.constData());
    nouveauJob();
    VSPrinter::setPrinterSource({});   // the server's own printers
    propre.arreter();
    const QString nom = nomDuTravail("serveur-absent");
    frmDoc* w = modele(nom, QStringLiteral("A4"), 11906, 16837);
    ajouterCadre(w, 1, 1134, 1134, 3000, 800, QStringLiteral("Recto"));
    DialogueImprimante dlg;
    dlg.repondre(true, QStringLiteral("BrivalinMarges"));
    QStringList journal;
    msgbox::setLogSink([&](const QString& l) { journal << l; });
    w->mnu_Imprimer_Click();
    msgbox::setLogSink({});
    serveur();   // the shared server again
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const QString attendu = QStringLiteral("Erreur rencontrée lors de l'impression : \r\npendant l'opération 'Impression Document' :\r\n"
                                           "L'imprimante BrivalinMarges n'est pas disponible : le serveur d'impression ")
                            + propre.socket + QStringLiteral(" ne répond pas (aucun service d'impression n'écoute à cette adresse)");
    EXPECT_EQ(boxes.boxes.front().prompt, attendu);
    EXPECT_EQ(boxes.boxes.front().style & 0x70, int(msgbox::Exclamation));
    photo(boxes.boxes.front(), QStringLiteral("imprimante-serveur-absent"));
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [&](const QString& l) {
        return l.startsWith(QStringLiteral("Impression sur BrivalinMarges impossible : le serveur d'impression ") + propre.socket);
    })) << qPrintable(journal.join(QLatin1Char('\n')));
    EXPECT_FALSE(QFile::exists(job->pdf(nom)));
    EXPECT_EQ(job->apercu()->x_Page1, -1);
    fermer(w);
}
