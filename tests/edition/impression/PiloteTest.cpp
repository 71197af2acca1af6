// The print job's life and the print driver: which sheets, in which order,
// how many times and with which copy label reach the window that armed the job.

#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "editor/frmDoc.h"
#include "services/ModJournal.h"
#include "tests/edition/impression/ImpressionSupport.h"

using namespace imptest;

namespace {

// A document window that records the driver's calls instead of printing:
// "S<sheet>(<copy key>)" per rendered sheet.
class FenetreEnregistreuse : public frmDoc
{
public:
    // The driver's calls in the order they came, one "S<sheet>(<key>)" entry per rendered sheet.
    QStringList appels;
    // The key of the copy last filled; the next rendered sheet reads it, so a label is right only
    // if the driver fills a copy before rendering its sheets.
    QString copie;
    void fa_Doc_Editer_page(int16_t p_PageIdx) override
    {
        // A sheet without copies, or continuing one, prints without a label.
        ClaPage* tete = x_Doc->Pages().GetFirstPageFollowing(x_Doc->Pages().Item(p_PageIdx));
        appels << QStringLiteral("S%1(%2)").arg(p_PageIdx).arg(tete->Exemps().Count() ? copie : QString());
    }
    void fa_Doc_Remplir_cadres_exemplaire(int16_t p_PageIdx, int16_t p_ExempIdx) override
    {
        // Records the copy's key only; the frames are not filled.
        copie = x_Doc->Pages().Item(p_PageIdx)->Exemps().Item(p_ExempIdx)->Key();
    }
};

// Sheets described by a text per sheet: "A2 B1" copies with their counts,
// "-" a continuation sheet, "n3" no copies and a count of 3, "h:X" the header.
void construire(ClaDoc& doc, const QStringList& feuilles)
{
    // Each text adds one sheet, with a count of 1 unless an "n" part changes it.
    for (const QString& f : feuilles) {
        ClaPage* page = doc.Pages().Add(0);
        page->setNbCopy(1);
        for (const QString& part : f.split(u' ', Qt::SkipEmptyParts)) {
            if (part == QLatin1String("-")) {
                page->setIsFollowing(true);
            } else if (part.startsWith(u'n')) {
                page->setNbCopy(int16_t(part.mid(1).toInt()));
            } else if (part.startsWith(QLatin1String("h:"))) {
                page->setHeader(part.mid(2));
            } else {
                // "A2" gives key A, order 1 (from 'A' - 'A' + 1) and a count of 2; "B1" gives key
                // B, order 2, count 1.
                ClaExemp* e = page->Exemps().Add(part.left(1));
                // ASSERT_NE returns only from construire, so the caller goes on with the sheets
                // built so far.
                ASSERT_NE(e, nullptr);
                e->setOrder(int16_t(part.at(0).unicode() - 'A' + 1));
                e->setNbCopy(int16_t(part.mid(1).toInt()));
            }
        }
    }
    // Called once, after every sheet and copy exists.
    doc.SetColDiffExemps();
}

struct CasPilote {
    const char* nom;
    QStringList feuilles;
    int16_t tri;
    QStringList attendu;
};

} // namespace

// Sort 0 prints each sheet with all its copies in turn; sort 1 prints copy A across the sheets,
// then copy B. A continuation follows its head each time, a copy counted 0 is skipped, and sheets
// under different headers are not merged when sorting.
TEST(PiloteTest, SheetsCopiesAndOrder)
{
    JobPropre job;
    const std::vector<CasPilote> cas = {
        {"ordre des feuilles", {"A2 B1", "A2 B1", "n1"}, 0,
         {"S1(A)", "S1(A)", "S1(B)", "S2(A)", "S2(A)", "S2(B)", "S3()"}},
        {"trié par exemplaires", {"A2 B1", "A2 B1", "n1"}, 1,
         {"S1(A)", "S1(A)", "S2(A)", "S2(A)", "S1(B)", "S2(B)", "S3()"}},
        {"suite imprimée avec sa tête", {"A2 B1", "-", "n2"}, 0,
         {"S1(A)", "S2(A)", "S1(A)", "S2(A)", "S1(B)", "S2(B)", "S3()", "S3()"}},
        {"suite, trié", {"A1 B1", "-", "A1"}, 1, {"S1(A)", "S2(A)", "S3(A)", "S1(B)", "S2(B)"}},
        {"exemplaire de compte nul", {"A0 B1"}, 0, {"S1(B)"}},
        {"clé présente sur une feuille seulement", {"A1", "B1"}, 1, {"S1(A)", "S2(B)"}},
        {"deux entêtes ne se mêlent pas", {"h:1 A1 B1", "h:2 A1 B1"}, 1,
         {"S1(A)", "S1(B)", "S2(A)", "S2(B)"}},
        {"sans feuille", {}, 1, {}},
    };
    for (const CasPilote& c : cas) {
        FenetreEnregistreuse w;
        w.x_Doc = std::make_unique<ClaDoc>();
        construire(*w.x_Doc, c.feuilles);
        w.x_Doc->setEdition(3);
        w.x_Doc->setSort(c.tri);
        // Each case arms, prints and ends its own job; ending with false, false leaves the job
        // idle so the next case can arm.
        ASSERT_TRUE(fa_Imp_Initialiser_impression(&w, w.x_Doc.get()));
        fa_Imp_Imprimer_document();
        EXPECT_EQ(w.appels, c.attendu) << c.nom;
        fa_Imp_Terminer_impression_doc(false, false);
    }
}

// Copies and counts are ignored: each sheet prints once with no label, even sheet 1 with "A2 B1"
// and sheet 2 with "n3".
TEST(PiloteTest, MenuPrintOfAModelIgnoresCopiesAndFollowsLogicalOrder)
{
    JobPropre job;
    FenetreEnregistreuse w;
    w.x_Doc = std::make_unique<ClaDoc>();
    construire(*w.x_Doc, {"A2 B1", "n3", "A1"});
    // Sheet 3 becomes the first logical sheet.
    w.x_Doc->Pages().Item(3)->setPageNum(1);
    w.x_Doc->Pages().Item(1)->setPageNum(2);
    w.x_Doc->Pages().Item(2)->setPageNum(3);
    w.fm_Imprimer_document(true, false);
    EXPECT_EQ(w.appels, (QStringList{"S3()", "S1()", "S2()"}));
    EXPECT_EQ(job.apercu()->x_Page1, -1);
}

TEST(PiloteTest, JobArmsOnceAndEndsIdle)
{
    JobPropre job;
    frmApercu* a = job.apercu();
    FenetreEnregistreuse w, autre;
    w.x_Doc = std::make_unique<ClaDoc>();
    // "?" marks the device, so the checks after ending can tell whether the printer choice was
    // reset.
    a->x_Device = QStringLiteral("?");
    ASSERT_TRUE(fa_Imp_Initialiser_impression(&w, w.x_Doc.get()));
    // An armed document job reads x_Page1 0, where an open list reads 1 and an idle job -1.
    EXPECT_EQ(a->x_Page1, 0);
    EXPECT_EQ(a->x_FormAppel, &w);
    // A second arming and a list are refused while armed; nothing changes.
    EXPECT_FALSE(fa_Imp_Initialiser_impression(&autre, nullptr));
    EXPECT_FALSE(fa_Imp_Creer_fichier_liste(QStringLiteral("Liste")));
    EXPECT_EQ(a->x_FormAppel, &w);
    // A menu print while armed does nothing.
    autre.x_Doc = std::make_unique<ClaDoc>();
    construire(*autre.x_Doc, {"n1"});
    autre.fm_Imprimer_document(true, false);
    EXPECT_TRUE(autre.appels.isEmpty());
    // Ending a job that printed nothing shows nothing, keeps the printer choice.
    fa_Imp_Terminer_impression_doc(true, false);
    EXPECT_EQ(a->x_Page1, -1);
    EXPECT_EQ(a->x_FormAppel, nullptr);
    EXPECT_EQ(a->x_DocImp, nullptr);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->x_Device, QStringLiteral("?"));
    // Arming again right after the end shows the job is idle; it is ended so the job does not stay
    // armed.
    EXPECT_TRUE(fa_Imp_Initialiser_impression(&w, w.x_Doc.get()));
    fa_Imp_Terminer_impression_doc(true, false);
}

// Lines logged while no log file is open wait for the next one that opens:
// a print job that ends meanwhile (another host's, a model's Print) keeps
// them, whether it printed or not.
TEST(PiloteTest, LinesWaitingForALogFileOutliveTheEndOfAJob)
{
    JobPropre job;
    const int16_t journal = g_Journal;
    // With -1, lines wait in g_Journal_buffer; the original value is saved so it can be restored
    // at the end.
    g_Journal = -1;
    g_Journal_buffer.clear();
    fa_App_Tracer(QStringLiteral("en attente d'un journal"));
    for (const bool apercu : {true, false}) {
        FenetreEnregistreuse w;
        w.x_Doc = std::make_unique<ClaDoc>();
        construire(*w.x_Doc, {"n1"});
        w.x_Doc->setEdition(3);
        ASSERT_TRUE(fa_Imp_Initialiser_impression(&w, w.x_Doc.get()));
        fa_Imp_Imprimer_document();
        // Both endings, with and without preview, must leave the waiting line in the buffer.
        fa_Imp_Terminer_impression_doc(apercu, false);
        EXPECT_TRUE(g_Journal_buffer.contains(QStringLiteral("] en attente d'un journal\r\n"))) << apercu;
    }
    job.apercu()->hide();
    // Restores the log setting and empties the buffer so later tests see neither.
    g_Journal = journal;
    g_Journal_buffer.clear();
}

TEST(PiloteTest, ChoosingThePrinterByPattern)
{
    JobPropre job({"Bureau", "HP LaserJet", "Etiquettes"});
    frmApercu* a = job.apercu();
    struct Cas { const char* motif; bool ask; bool trouve; const char* device; };
    // The cases run in order on one preview, so each expected device is what that call leaves.
    // Matching ignores case and surrounding spaces, "**" acts as "*", and a star inside the
    // pattern is not a wildcard: "H*t" finds nothing although "HP LaserJet" begins with H and ends
    // with t. With no match, asking leaves "?" and not asking leaves the device empty.
    const Cas cas[] = {
        {"*", false, true, "Bureau"},
        {"**", false, true, "Bureau"},
        {"hp*", true, true, "HP LaserJet"},
        {"*jet", false, true, "HP LaserJet"},
        {"*QUET*", false, true, "Etiquettes"},
        {" pdf ", false, true, "PDF"},
        {"H*t", true, false, "?"},
        {"Inconnue", false, false, ""},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(fa_Imp_Choisir_imprimante(QString::fromUtf8(c.motif), c.ask), c.trouve) << c.motif;
        EXPECT_EQ(a->x_Device, QString::fromUtf8(c.device)) << c.motif;
    }
}

TEST(PiloteTest, PaperNamesAndCustomSizes)
{
    JobPropre job;
    VSPrinter* vp = job.apercu()->vp;
    struct Cas { const char* nom; int16_t code; };
    // Names are matched with their exact case: "a4" gets the same custom code, 256, as "Perso".
    const Cas cas[] = {{"A3", 8}, {"A4", 9}, {"A5", 11}, {"B5", 13}, {"Letter", 1}, {"Legal", 5}, {"a4", 256}, {"Perso", 256}};
    for (const Cas& c : cas)
        EXPECT_EQ(fm_Code_format_papier(QString::fromLatin1(c.nom)), c.code) << c.nom;
    fm_Initialiser_format_papier(QStringLiteral("A5"), 0, 0);
    EXPECT_EQ(vp->PaperSize(), 11);
    // A lower-case name is not in the table: the document's own size is set.
    fm_Initialiser_format_papier(QStringLiteral("a4"), 9000, 12000);
    EXPECT_EQ(vp->PaperSize(), 256);
    EXPECT_EQ(vp->PaperWidth(), 9000);
    EXPECT_EQ(vp->PaperHeight(), 12000);
    // Setting the paper traces nothing into x_TraceImp.
    EXPECT_TRUE(job.apercu()->x_TraceImp.isEmpty());
}

TEST(PiloteTest, EditionFilePath)
{
    JobPropre job;
    // Only Ventes exists, so "Ventes\Clients" puts the file in Ventes, while "Clients" alone puts
    // it at the edition root.
    QDir(g_Racine_Editions).mkpath(QStringLiteral("Ventes"));
    EXPECT_EQ(fa_Imp_Chemin_edition(QStringLiteral("Facture 12"), QStringLiteral("Ventes\\Clients")),
              g_Racine_Editions + QStringLiteral("/Ventes/Facture 12.ebn"));
    EXPECT_EQ(fa_Imp_Chemin_edition(QStringLiteral("Facture 12"), QStringLiteral("Clients")),
              g_Racine_Editions + QStringLiteral("/Facture 12.ebn"));
}

TEST(PiloteTest, DirectEndPrintsUnderTheSpoolNameAndArmsTheStop)
{
    JobPropre job;
    testsupport::MsgBoxRecorder boxes;
    frmApercu* a = job.apercu();
    struct Cas { const char* spool; const char* fichier; };
    // A blank, empty or "../" spool name falls back to the document's FileName, so no file is
    // written above the output folder; the last check confirms that for "../Ailleurs".
    const Cas cas[] = {{"Lot 12", "Lot 12"}, {"   ", "Essai"}, {"../Ailleurs", "Essai"}, {"", "Essai"}};
    for (const Cas& c : cas) {
        FenetreEnregistreuse w;
        w.x_Doc = std::make_unique<ClaDoc>();
        w.x_Doc->FileName = QStringLiteral("Essai");
        w.x_Doc->setPageFormat(QStringLiteral("A4"));
        w.x_Doc->setSpoolName(QString::fromUtf8(c.spool));
        a->x_Device = QStringLiteral("PDF");
        // Set before arming and cleared right after the end, so it cannot leak into the other
        // cases.
        g_FermetureAuto = 1;
        ASSERT_TRUE(fa_Imp_Initialiser_impression(&w, w.x_Doc.get()));
        fa_Imp_Saut_de_page(1);
        EXPECT_EQ(a->x_Page1, 1);
        EXPECT_EQ(a->vp->Orientation(), 1);
        fa_Imp_Terminer_impression_doc(false, false);
        g_FermetureAuto = 0;
        EXPECT_TRUE(QFile::exists(job.pdf(QString::fromUtf8(c.fichier)))) << c.spool;
        QFile::remove(job.pdf(QString::fromUtf8(c.fichier)));
        EXPECT_TRUE(g_arret_suite_imp_directe);
        g_arret_suite_imp_directe = false;
        // The end clears the device and arms g_arret_suite_imp_directe; that flag is reset by hand
        // before the next case.
        EXPECT_EQ(a->x_Device, QString());
        EXPECT_EQ(a->x_Page1, -1);
        EXPECT_FALSE(a->isVisible());
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
    QDir racine(g_Racine_Editions);
    racine.cdUp();
    EXPECT_FALSE(QFile::exists(racine.filePath(QStringLiteral("Ailleurs.pdf"))));
}

TEST(PiloteTest, AJobWhoseWindowIsGoneDoesNotBlockTheNext)
{
    JobPropre job;
    auto* partie = new FenetreEnregistreuse;
    partie->x_Doc = std::make_unique<ClaDoc>();
    ASSERT_TRUE(fa_Imp_Initialiser_impression(partie, partie->x_Doc.get()));
    // A page is started, and then the window is deleted while its job is still armed.
    fa_Imp_Saut_de_page(0);
    delete partie;
    FenetreEnregistreuse w;
    w.x_Doc = std::make_unique<ClaDoc>();
    // The next arming succeeds even though the earlier job was never ended.
    EXPECT_TRUE(fa_Imp_Initialiser_impression(&w, w.x_Doc.get()));
    fa_Imp_Terminer_impression_doc(true, false);
    // A list, which has no window, is never taken for such a job.
    ASSERT_TRUE(fa_Imp_Creer_fichier_liste(QStringLiteral("Liste")));
    EXPECT_FALSE(fa_Imp_Initialiser_impression(&w, w.x_Doc.get()));
    // The list opened above is closed on the printer directly, so the next test starts with no
    // open document.
    job.apercu()->vp->EndDoc();
}
