// The log of a user's print names the printer the pages went to: the one
// chosen in the printer dialog, not the one proposed.

#include "services/ModJournal.h"
#include "tests/edition/impression/ImpressionSupport.h"

#include <QCoreApplication>

using namespace imptest;

namespace {

QStringList g_lignes;
void capter(const QString& ligne)
{
    g_lignes << ligne.mid(ligne.indexOf(QStringLiteral("] ")) + 2);
}

class JournalImpression : public FenetresImprimees
{
protected:
    void SetUp() override
    {
        FenetresImprimees::SetUp();
        job.reset();
        job = std::make_unique<JobPropre>(QStringList{QStringLiteral("Atelier"), QStringLiteral("Bureau")});
        g_lignes.clear();
        fa_App_Enregistrer_trace(&capter);
        g_Trace_console = 1;
        g_Journal = 1;
    }
    void TearDown() override
    {
        g_Journal = 0;
        g_Trace_console = 0;
        fa_App_Enregistrer_trace(nullptr);
        FenetresImprimees::TearDown();
    }
};

} // namespace

// Ctrl+P, the dialog proposing one printer and the user choosing another
// (the PDF printer, so that the print is made here), or cancelling: the
// log's printer lines name what was printed on, or, cancelled, that it
// printed nowhere, and the cancel is logged.
TEST_F(JournalImpression, AUsersPrintNamesThePrinterChosenInTheDialog)
{
    struct Cas {
        const char* nom;
        bool accepte;
        const char* choisie;
        const char* nommee;
        const char* pilote;   // its driver, as the log names it
    };
    const Cas cas[] = {
        {"pdf", true, "PDF", "PDF", "PDF"},
        {"annule", false, "PDF", "aucune (impression annulée)", nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        g_lignes.clear();
        frmDoc* w = nouveau();
        w->x_Doc->FileName = QStringLiteral("journal-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(c.nom));
        ajouterCadre(w, 1, 1134, 1134, 3000, 800, QStringLiteral("Texte"));
        DialogueImprimante dlg;
        dlg.repondre(c.accepte, QLatin1String(c.choisie));
        w->mnu_Imprimer_Click();
        ASSERT_EQ(dlg.requests.size(), 1u);
        EXPECT_EQ(dlg.requests.front().device, QStringLiteral("Atelier"));
        const QStringList imprimantes = g_lignes.filter(QStringLiteral("Imprimante  = "));
        EXPECT_EQ(imprimantes, QStringList{QStringLiteral("Imprimante  = ") + QString::fromUtf8(c.nommee)}) << qPrintable(g_lignes.join('\n'));
        const QStringList pilotes = g_lignes.filter(QStringLiteral("Driver      = "));
        EXPECT_EQ(pilotes, c.pilote ? QStringList{QStringLiteral("Driver      = ") + QLatin1String(c.pilote)} : QStringList())
            << qPrintable(g_lignes.join('\n'));
        EXPECT_EQ(g_lignes.contains(QStringLiteral("Impression annulée par l'utilisateur dans le dialogue d'impression : ")
                                    + w->x_Doc->FileName),
                  !c.accepte)
            << qPrintable(g_lignes.join('\n'));
        if (c.accepte) {
            EXPECT_TRUE(QFile::exists(job->pdf(w->x_Doc->FileName)));
        }
        fermer(w);
    }
}
