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

TEST_F(ImprimanteCups, EachSheetReachesAPrinterWithMarginsOnTheModelsPaperAndOrientation)
{
    SERVEUR_CUPS_REQUIS();
    job = std::make_unique<JobPropre>(QStringList{QStringLiteral("BrivalinMarges"), QStringLiteral("BrivalinRefus")});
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
        const QString nom = nomDuTravail(c.nom);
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
        dlg.repondre(true, QStringLiteral("BrivalinMarges"));
        w->mnu_Imprimer_Click();
        EXPECT_EQ(dlg.requests.size(), 1u);

        feuillesAttendues(travailLu(nom), c.feuilles, {QStringLiteral("Recto"), QStringLiteral("Lointain")});
        fermer(w);
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(ImprimanteCups, APrinterThatRefusesTheJobTellsTheUser)
{
    SERVEUR_CUPS_REQUIS();
    job = std::make_unique<JobPropre>(QStringList{QStringLiteral("BrivalinMarges"), QStringLiteral("BrivalinRefus")});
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

// With no system default, the printer proposed as the print starts is never
// the stopped queue that comes first by name; the paper is the one of the
// printer chosen in the dialog: the built-in PDF printer takes A3.
TEST_F(ImprimanteCups, AnA3ModelPrintedToThePdfPrinterStaysOnA3)
{
    SERVEUR_CUPS_REQUIS();
    job = std::make_unique<JobPropre>(QStringList{QStringLiteral("BrivalinArret"), QStringLiteral("BrivalinMarges")});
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
    job = std::make_unique<JobPropre>();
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
    job = std::make_unique<JobPropre>(QStringList{QStringLiteral("BrivalinArret"), QStringLiteral("BrivalinMarges")});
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
        EXPECT_EQ(lignes[0], QString::fromUtf8(c.boite).arg(nom));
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
        fermer(w);
    }
}
