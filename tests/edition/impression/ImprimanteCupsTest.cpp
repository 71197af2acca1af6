// A user's Print (Ctrl+P) of a model to the queues of a real printer's
// driver (the private cupsd of scripts/test): a printer with hardware
// margins receives each sheet on the model's paper and in its orientation,
// with what lies beyond 21 cm on a landscape sheet; a printer that refuses
// jobs gives the user a box that says so.

#include "document/ClaPage.h"
#include "tests/edition/impression/ImpressionSupport.h"
#include "tests/platform/cups/CupsSupport.h"

#include <QCoreApplication>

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
    EXPECT_EQ(boxes.boxes.front().prompt,
              QStringLiteral("Erreur rencontrée lors de l'impression : \r\npendant l'opération 'Impression Document' :\r\n"
                             "L'imprimante a refusé le travail d'impression"));
    EXPECT_EQ(boxes.boxes.front().style & 0x70, int(msgbox::Exclamation));
    EXPECT_TRUE(travaux(nom).isEmpty());
    EXPECT_EQ(job->apercu()->x_Page1, -1);
}
