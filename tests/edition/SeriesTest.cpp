// Editions driven through the window's routines as the host commands call
// them: on screen (copies of the model's sheets per series, saved and read
// back), printed (filled, handed to the print job, cleared), rows of a
// dynamic body, and the loaders' refusals.

#include "EditionSupport.h"

#include "services/ModJournal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>

using namespace edtest;

namespace {

// Frame indexes of the invoice model.
enum { kEntete = 1, kStatut = 2, kTotal = 3, kLigne = 4 };

// Fixture for editions built from an invoice model. facture writes the model file, copies finds
// the sheet copies of one model frame, and entete loads or changes a header and gives it its
// values. Each test opens windows through the inherited ouvrir and checks what the job recorder
// received.
class Series : public EditionTest
{
protected:
    // One sheet: a header frame (Client, Numero), a status frame whose
    // field has a chain of two conditions, a total Qte * PrixU + Port and a
    // row matrix of the group "Lignes" (Article, Prix) of `rows` rows.
    QString facture(int rowBuild, int rows, int rowHeight = 300)
    {
        // Each call writes to the same path. The mode loop in
        // PrintedModesFillHandOverAndClearEverySeries therefore rewrites one file on every pass.
        const QString path = chemin(QStringLiteral("Facture"));
        Modele m;
        // A rowBuild of 1 gives the dynamic body that DynamicBodyGrowsRowsOnScreen… grows row by
        // row. The other tests pass 0 and keep the fixed row copies.
        m.doc().setRowBuild(int16_t(rowBuild));
        // The body starts where the row frame stands, at top 3000.
        m.doc().setTopBody(3000);
        // With the default rowHeight of 300 the bottom is 4200, so the body is 1200 twips high.
        m.doc().setBottomBody(3000 + 4 * rowHeight);
        // The cadre arguments are sheet, left, top, width, height, then an opening text. The frame
        // is placed at left 600, top 600 and is 6000 wide.
        const int e = m.cadre(1, 600, 600, 6000, 600, QStringLiteral("Client : "));
        m.champ(e, QStringLiteral("Client"));
        m.texte(e, QStringLiteral(" N° "));
        m.champ(e, QStringLiteral("Numero"));
        const int s = m.cadre(1, 600, 1300, 6000, 400);
        ClaChamp* statut = m.champ(s, QStringLiteral("Statut"));
        // Index 1 acts when Statut equals "PAYE" as text: it hides the value and puts "Réglée"
        // before it. Index 0 acts otherwise and adds " (à régler)" after. So ATTENTE shows as
        // "ATTENTE (à régler)".
        ClaCond* c1 = statut->Conds.Add();
        c1->setExp1(QStringLiteral("Statut"));
        c1->setOpe(OperateurCond::Egal);
        c1->setExp2(QStringLiteral("PAYE"));
        c1->setDataType(QStringLiteral("A"));
        c1->setActHide(1, true);
        c1->setActBefore(1, true);
        c1->setTextBefore(1, QStringLiteral("Réglée"));
        c1->setActAfter(0, true);
        c1->setTextAfter(0, QStringLiteral(" (à régler)"));
        // The second condition compares Montant with 1000 as a number. It adds " - relance" when
        // it is greater: 2500 does, 50 does not.
        ClaCond* c2 = statut->Conds.Add();
        c2->setExp1(QStringLiteral("Montant"));
        c2->setOpe(OperateurCond::Superieur);
        c2->setExp2(QStringLiteral("1000"));
        c2->setDataType(QStringLiteral("N"));
        c2->setActAfter(1, true);
        c2->setTextAfter(1, QStringLiteral(" - relance"));
        // c2 is linked only on c1's index-0 branch. A PAYE status never reaches the relance test
        // through this chain.
        c1->setNextKey(0, c2->Key());
        // Evaluation of the field's chain starts at c1.
        statut->Conds.setFirstKey(c1->Key());
        const int t = m.cadre(1, 600, 2000, 6000, 400, QStringLiteral("Total : "));
        // Worked example with entete's values: 3 * 19.99 + 0.01 = 59.98. The "0.00" format then
        // shows "Total : 59.98" in the regional decimal form.
        ClaChamp* total = m.calcul(t, QStringLiteral("C"), QStringLiteral("%1*%2+%3"),
                                   {QStringLiteral("Qte"), QStringLiteral("PrixU"), QStringLiteral("Port")},
                                   QStringLiteral("Total"));
        total->setFormatStr(QStringLiteral("0.00"));
        // The row frame starts at the body top, and each row is one rowHeight high.
        const int l = m.cadre(1, 600, 3000, 6000, rowHeight);
        m.champ(l, QStringLiteral("Article"));   // row flag once the group is set
        m.lignes(l, QStringLiteral("Lignes"), rows);
        // Item(1) is Article, the first field of this frame. The collections here are 1-based.
        m.frame(l)->Champs.Item(1)->setIsRow(true);
        m.texte(l, QStringLiteral(" : "));
        // Numeric with "0.00", so "0.4" is shown as "0.40" and "7" as "7.00".
        ClaChamp* prix = m.champ(l, QStringLiteral("Prix"), QStringLiteral("N"));
        prix->setFormatStr(QStringLiteral("0.00"));
        m.sauver(path);
        return path;
    }

    // Frames of the on-screen edition built from model frame `model`, series by series.
    static QList<int> copies(frmDoc* w, int model)
    {
        QList<int> out;
        // The copies are matched by the key of the model frame. A frame's index in the edition
        // differs from its index in the model once sheets are copied.
        const QString key = w->x_DocModel->Cadres().Item(model)->Key();
        // Only RowNum at most 1 is kept, so a row group gives one entry per sheet, its first row.
        // With two rows per sheet and three sheets this yields three entries.
        for (int i = 1; i <= w->x_Doc->Cadres().Count(); ++i)
            if (w->x_Doc->Cadres().Item(i)->ModelKey() == key && w->x_Doc->Cadres().Item(i)->RowNum() <= 1)
                out << i;
        return out;
    }

    // The first header of an edition is loaded with fa_Doc_Charger_1ere_entete_auto. Every later
    // one goes through fa_Doc_Changer_entete_auto. Qte, PrixU and Port are fixed, so every series
    // totals 59.98.
    static void entete(frmDoc* w, bool premier, const QString& h, const QString& client, const QString& statut,
                       const QString& montant)
    {
        if (premier)
            w->fa_Doc_Charger_1ere_entete_auto(h, 0);
        else
            w->fa_Doc_Changer_entete_auto(h, 0, true);
        w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Client"), 0, client);
        // Numero gets the trimmed header, so " A1 " shows as "N° A1".
        w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Numero"), 0, h.trimmed());
        w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Statut"), 0, statut);
        w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Montant"), 0, montant);
        w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Qte"), 0, QStringLiteral("3"));
        w->fa_Doc_Valoriser_champ_edition(QStringLiteral("PrixU"), 0, QStringLiteral("19.99"));
        w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Port"), 0, QStringLiteral("0.01"));
    }
};

TEST_F(Series, OnScreenEditionOfThreeHeadersIsSavedAndReadBackEqual)
{
    // Mode 1 is the on-screen edition. The model has one row per sheet.
    const QString modele = facture(0, 1);
    frmDoc* w = ouvrir(modele, 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption(), QStringLiteral("Prévisualisation Facture"));
    EXPECT_EQ(w->x_Doc->Pages().Count(), 0) << "the first header creates the sheets";
    EXPECT_EQ(w->x_Doc->FilePath, QStringLiteral("+"));
    // On screen, the matrix of each of the four model frames is kept; entry 0 is not checked. In
    // print modes only the row matrices are kept.
    ASSERT_EQ(w->x_Matrices.size(), 5u);
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(w->x_Matrices[size_t(i)].isEmpty()) << i;

    // The padded " A1 " checks the trimming of both the shown number and the page header.
    entete(w, true, QStringLiteral(" A1 "), QStringLiteral("Dupont"), QStringLiteral("PAYE"), QStringLiteral("10"));
    w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Article"), 1, QStringLiteral("Vis"));
    w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Prix"), 1, QStringLiteral("0.4"));
    // The ampersand must pass through the field value unchanged.
    entete(w, false, QStringLiteral("A2"), QStringLiteral("Martin & fils"), QStringLiteral("ATTENTE"), QStringLiteral("50"));
    entete(w, false, QStringLiteral("A3"), QStringLiteral("Durand"), QStringLiteral("ATTENTE"), QStringLiteral("2500"));
    w->fa_Doc_Lancer_impression_auto();

    ClaDoc& ed = *w->x_Doc;
    // The model has one sheet, so each of the three headers adds exactly one sheet.
    ASSERT_EQ(ed.Pages().Count(), 3);
    const QList<int> entetes = copies(w, kEntete);
    const QList<int> statuts = copies(w, kStatut);
    ASSERT_EQ(entetes.size(), 3);
    ASSERT_EQ(statuts.size(), 3);
    const QStringList attendus = {QStringLiteral("Client : Dupont N° A1"), QStringLiteral("Client : Martin & fils N° A2"),
                                  QStringLiteral("Client : Durand N° A3")};
    // Dupont is PAYE, so the value is hidden and "Réglée" is put before it. The value shows as a
    // single space, as empty fields do elsewhere in this file. Martin, at 50, gets only the after
    // text. Durand, at 2500, also gets the relance.
    const QStringList statutsAttendus = {QStringLiteral("Réglée "), QStringLiteral("ATTENTE (à régler)"),
                                         QStringLiteral("ATTENTE (à régler) - relance")};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(ed.Cadres().Item(entetes[k])->PageIdx(), k + 1);
        EXPECT_EQ(texte(w, entetes[k]), attendus[k]);
        EXPECT_EQ(texte(w, statuts[k]), statutsAttendus[k]);
        // LogicalPage counts header series, not sheets. Here each header has one sheet, so it
        // equals the sheet index.
        EXPECT_EQ(ed.Pages().Item(k + 1)->LogicalPage(), k + 1);
        EXPECT_EQ(texte(w, copies(w, kTotal)[k]), testsupport::regional("Total : 59.98"));
    }
    // Only the row of sheet 1 was given values.
    EXPECT_EQ(texte(w, copies(w, kLigne)[0]), testsupport::regional("Vis : 0.40"));
    EXPECT_EQ(texte(w, copies(w, kLigne)[1]), QString()) << "a row without values stays empty";
    EXPECT_EQ(ed.Pages().Item(1)->Header(), QStringLiteral("A1")) << "header text trimmed";
    // The name is the model name, "_", the first header, "-" and the last header, as Facture_B1-B2
    // shows. The untrimmed " A1 " appears here with its spaces as underscores.
    EXPECT_EQ(ed.FileName, QStringLiteral("Facture__A1_-A3"));
    EXPECT_EQ(ed.FilePath, g_Racine_Editions + QStringLiteral("/Facture__A1_-A3.ebn"));
    EXPECT_EQ(w->x_Amorce_FilePath, ed.FilePath);
    EXPECT_EQ(ed.SpoolName(), ed.FileName);
    EXPECT_FALSE(ed.Locked());
    EXPECT_EQ(w->caption(), QStringLiteral("Prévisualisation Facture__A1_-A3"));
    // An on-screen edition hands no series to the print job.
    EXPECT_TRUE(job.series.isEmpty()) << "nothing is printed on screen";

    // A picture of the finished edition when asked (run under a display).
    if (const QString out = qEnvironmentVariable("BRIVALIN_CAPTURE_EDITION"); !out.isEmpty()) {
        // The size and the 75 zoom are set before the grab. processEvents lets the layout and
        // painting finish first.
        w->resize(1100, 850);
        w->show();
        w->fa_Doc_Zoomer_document(QStringLiteral("75"));
        QCoreApplication::processEvents();
        w->grab().save(out);
    }

    // Saved as an edition file, read back in a window of its own.
    w->fm_Sauvegarder(ed.FilePath);
    ASSERT_TRUE(QFile::exists(ed.FilePath));
    frmDoc* r = ouvrir(ed.FilePath, 0);
    ASSERT_NE(r, nullptr);
    ClaDoc& lu = *r->x_Doc;
    EXPECT_EQ(lu.Edition(), 4);
    ASSERT_EQ(lu.Pages().Count(), ed.Pages().Count());
    ASSERT_EQ(lu.Cadres().Count(), ed.Cadres().Count());
    for (int i = 1; i <= lu.Cadres().Count(); ++i) {
        ClaCadre* a = ed.Cadres().Item(i);
        ClaCadre* b = lu.Cadres().Item(i);
        EXPECT_EQ(b->Key(), a->Key());
        EXPECT_EQ(b->PageIdx(), a->PageIdx());
        EXPECT_EQ(texte(r, i), texte(w, i)) << i;
        ASSERT_EQ(b->Champs.Count(), a->Champs.Count());
        for (int j = 1; j <= a->Champs.Count(); ++j)
            EXPECT_EQ(b->Champs.Item(j)->Variable(), a->Champs.Item(j)->Variable()) << i << "/" << j;
    }
}

TEST_F(Series, NewPageOnScreenCarriesTheHeaderValuesButNotTheRows)
{
    // Two rows per sheet.
    const QString modele = facture(0, 2);
    frmDoc* w = ouvrir(modele, 1);
    ASSERT_NE(w, nullptr);
    entete(w, true, QStringLiteral("B1"), QStringLiteral("Dupont"), QStringLiteral("PAYE"), QStringLiteral("1"));
    w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Article"), 1, QStringLiteral("Vis"));
    w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Prix"), 1, QStringLiteral("2.5"));
    // This adds a second sheet under the same header B1. B2 then makes a third sheet, which is why
    // the logical pages are 1, 1, 2.
    w->fa_Doc_Changer_page_auto();
    w->fa_Doc_Changer_entete_auto(QStringLiteral("B2"), 0, true);
    w->fa_Doc_Lancer_impression_auto();

    ClaDoc& ed = *w->x_Doc;
    ASSERT_EQ(ed.Pages().Count(), 3);
    EXPECT_EQ(ed.Pages().Item(1)->LogicalPage(), 1);
    EXPECT_EQ(ed.Pages().Item(2)->LogicalPage(), 1);
    EXPECT_EQ(ed.Pages().Item(3)->LogicalPage(), 2);
    EXPECT_EQ(ed.Pages().Item(2)->Header(), QStringLiteral("B1"));
    const QList<int> entetes = copies(w, kEntete);
    EXPECT_EQ(texte(w, entetes[1]), QStringLiteral("Client : Dupont N° B1")) << "carried over to the next page";
    // A new header's empty fields each show as one space: "Client : " + " " + " N° " + " ".
    EXPECT_EQ(texte(w, entetes[2]), QStringLiteral("Client :   N°  ")) << "a new header starts empty";
    const QList<int> lignes = copies(w, kLigne);
    // There is one first-row copy per sheet, three sheets in all.
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_EQ(texte(w, lignes[0]), testsupport::regional("Vis : 2.50"));
    EXPECT_TRUE(ed.Cadres().Item(lignes[0])->IsFilled());
    // Row values stay on the sheet they were given on; only header values are carried over.
    EXPECT_FALSE(ed.Cadres().Item(lignes[1])->IsFilled()) << "row values stay on their page";
    EXPECT_EQ(texte(w, lignes[1]), QString()) << "an unfilled row frame is neither loaded nor evaluated";
    EXPECT_EQ(ed.FileName, QStringLiteral("Facture_B1-B2"));
}

TEST_F(Series, PrintedModesFillHandOverAndClearEverySeries)
{
    // Mode 2 ends in a preview and mode 3 in a direct print. Both fill the same series.
    for (const int16_t mode : {int16_t(2), int16_t(3)}) {
        SCOPED_TRACE(mode);
        // The job recorder outlives the windows. It is emptied so each mode is checked on its own
        // series.
        job.series.clear();
        job.fins.clear();
        const QString modele = facture(0, 2);
        frmDoc* w = ouvrir(modele, mode);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->caption(), QStringLiteral("Impression Facture"));
        // x_Page1 is 0 while the job is armed and -1 when it is idle.
        EXPECT_EQ(job.apercu()->x_Page1, 0) << "the loading arms the job";
        EXPECT_EQ(job.apercu()->x_FormAppel.data(), w);
        EXPECT_TRUE(w->x_Doc->Locked());
        EXPECT_FALSE(w->x_Matrices[kLigne].isEmpty()) << "row matrix kept";
        // In print modes the header matrix is not kept, only the row matrix.
        EXPECT_TRUE(w->x_Matrices[kEntete].isEmpty()) << "only row matrices are kept in print modes";
        // The last frame is the copy of row 2: four model frames plus one copy for the second row.
        const int rowCopy = w->x_Doc->Cadres().Count();
        EXPECT_EQ(texte(w, rowCopy), texte(w, kLigne)) << "a row copy shows its matrix's text";

        entete(w, true, QStringLiteral("C1"), QStringLiteral("Dupont"), QStringLiteral("PAYE"), QStringLiteral("1"));
        // Only row 2 gets an Article. Row 1 stays empty.
        w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Article"), 2, QStringLiteral("Écrou"));
        w->fa_Doc_Changer_page_auto();
        // After the page: header values stay, rows are cleared.
        EXPECT_EQ(w->x_Doc->Cadres().Item(kEntete)->Champs.Item(1)->Value(), QStringLiteral("Dupont"));
        // The page change clears the row copies but leaves the header values.
        EXPECT_EQ(w->x_Doc->Cadres().Item(rowCopy)->Champs.Item(1)->Value(), QString());
        EXPECT_FALSE(w->x_Doc->Cadres().Item(rowCopy)->IsFilled());
        entete(w, false, QStringLiteral("C2"), QStringLiteral("Martin"), QStringLiteral("ATTENTE"), QStringLiteral("5000"));
        w->fa_Doc_Lancer_impression_auto();

        // Three series: C1 on its first sheet, C1 again after the page change, then C2.
        ASSERT_EQ(job.series.size(), 3);
        // Each series holds one text per frame, indexed by frame number minus one.
        EXPECT_EQ(job.series[0][kEntete - 1], QStringLiteral("Client : Dupont N° C1"));
        EXPECT_EQ(job.series[0][kStatut - 1], QStringLiteral("Réglée "));
        // Prix was never given, so it shows as one space after " : ".
        EXPECT_EQ(job.series[0][rowCopy - 1], QStringLiteral("Écrou :  "));
        EXPECT_EQ(job.series[1][kEntete - 1], QStringLiteral("Client : Dupont N° C1")) << "same header, next page";
        EXPECT_EQ(job.series[2][kEntete - 1], QStringLiteral("Client : Martin N° C2"));
        EXPECT_EQ(job.series[2][kStatut - 1], QStringLiteral("ATTENTE (à régler) - relance"));
        // One end is recorded per edition: 1 for the preview in mode 2 and 0 for the direct print
        // in mode 3.
        EXPECT_EQ(job.fins, QList<int>{mode == 2 ? 1 : 0}) << "preview in mode 2, direct print otherwise";
        EXPECT_EQ(job.apercu()->x_Page1, -1);
        // The spool name follows the same first-header/last-header rule as the on-screen file
        // name.
        EXPECT_EQ(w->x_Doc->SpoolName(), QStringLiteral("Facture_C1-C2"));
        // Dropping the windows closes this edition and returns the job to idle. Otherwise the next
        // mode's print edition would be refused.
        fenetres.clear();
    }
}

TEST_F(Series, ASecondPrintedEditionIsRefusedWhileTheJobIsArmed)
{
    const QString modele = facture(0, 1);
    frmDoc* a = ouvrir(modele, 2);
    ASSERT_NE(a, nullptr);
    testsupport::MsgBoxRecorder boxes;
    // The first printed edition still holds the job, so a second one in mode 3 is turned away.
    EXPECT_EQ(ouvrir(modele, 3), nullptr);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << "refused without a message";
    EXPECT_EQ(job.apercu()->x_FormAppel.data(), a);
    // On screen needs no print job.
    EXPECT_NE(ouvrir(modele, 1), nullptr);
    // A window closed while its job is armed takes the job back to idle.
    fenetres.erase(fenetres.begin());
    EXPECT_EQ(job.apercu()->x_Page1, -1);
    EXPECT_EQ(job.apercu()->x_FormAppel.data(), nullptr);
    // With the job idle again, a printed edition is accepted.
    EXPECT_NE(ouvrir(modele, 3), nullptr);
}

TEST_F(Series, AMissingOrDamagedModelFailsTheLoading)
{
    testsupport::MsgBoxRecorder boxes;
    // One box is shown for each failed load, two in all.
    EXPECT_EQ(ouvrir(chemin(QStringLiteral("Absent")), 1), nullptr);
    EXPECT_EQ(ouvrir(chemin(QStringLiteral("Absent")), 3), nullptr);
    // A failed load in mode 3 must not leave the job armed.
    EXPECT_EQ(job.apercu()->x_Page1, -1) << "nothing armed";
    EXPECT_EQ(boxes.boxes.size(), 2);
    for (const auto& b : boxes.boxes)
        EXPECT_TRUE(b.prompt.startsWith(QStringLiteral("Impossible de lire "))) << qPrintable(b.prompt);
}

// A model of one sheet with three frames "un", "deux", "trois"; the first
// frame's block is made unreadable when asked.
QString troisCadres(const QString& path, bool premierAbime)
{
    {
        // The Modele lives only in this scope. The file is patched after it is gone.
        Modele m;
        m.cadre(1, 600, 600, 4000, 400, QStringLiteral("un"));
        m.cadre(1, 600, 1200, 4000, 400, QStringLiteral("deux"));
        m.cadre(1, 600, 1800, 4000, 400, QStringLiteral("trois"));
        m.sauver(path);
    }
    if (premierAbime) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The marker "[TX Cadre]\r\n" is 12 bytes long, so bloc is the first byte of the first
        // frame's block. indexOf returns the first match.
        const qsizetype bloc = bytes.indexOf("[TX Cadre]\r\n") + 12;
        // The replacement keeps the length, so the file is written back over itself without
        // shrinking.
        bytes.replace(bloc, 4, "XXXX");
        f.seek(0);
        f.write(bytes);
    }
    return path;
}

TEST_F(Series, ADamagedFrameBlockFailsTheEditionInEveryModeWithOneBox)
{
    const QString modele = troisCadres(chemin(QStringLiteral("Abime")), true);
    // Modes 1 to 4 must each fail with exactly one box, and that box names frame 1 and the file.
    for (const int16_t mode : {int16_t(1), int16_t(2), int16_t(3), int16_t(4)}) {
        SCOPED_TRACE(mode);
        testsupport::MsgBoxRecorder boxes;
        EXPECT_EQ(ouvrir(modele, mode), nullptr);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(
            QStringLiteral("Fonction fm_Charger_Cadres : Erreur Chargement Cadre 1\r\nà partir du fichier : ") + modele))
            << qPrintable(boxes.boxes[0].prompt);
        EXPECT_EQ(job.apercu()->x_Page1, -1) << "no job armed";
    }
    // Opened for design, the model still opens, to be mended.
    testsupport::MsgBoxRecorder boxes;
    // Mode 0 still opens the model, with the same single box. The undamaged frame 3 keeps its
    // text.
    frmDoc* w = ouvrir(modele, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(texte(w, 3), QStringLiteral("trois"));
}

// A block kept on its second reading although its check sum does not match
// is shown on screen as in print: the edition goes on, the user is warned.
TEST_F(Series, AChecksumMismatchIsReportedOnScreenAsInPrint)
{
    const QString modele = chemin(QStringLiteral("Somme"));
    // The fixture holds a block whose checksum fails but which is kept on its second reading.
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRIVALIN_FIXTURES "/faults/somme-bit.dbn"), modele));
    // Mode 1 is on screen and mode 3 is printed. Both must report the checksum mismatch the same
    // way.
    for (const int16_t mode : {int16_t(1), int16_t(3)}) {
        SCOPED_TRACE(mode);
        testsupport::MsgBoxRecorder boxes;
        frmDoc* w = ouvrir(modele, mode);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt,
                  QStringLiteral("Fonction fm_Charger_Cadres : Erreur Chargement Cadre 1\r\nà partir du fichier : ") + modele
                      + QStringLiteral("\r\nsomme de contrôle incorrecte : le texte relu a été gardé, vérifiez-le"));
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Erreur fichier Somme"));
        w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("S1"), 0);
        // The text is kept as it was read back, not replaced or cleared.
        EXPECT_TRUE(texte(w, 1).startsWith(QStringLiteral("Uexte du cadre"))) << "the text read is kept";
        // The windows are closed so mode 3 can arm the job on the next pass.
        fenetres.clear();
    }
}

// On screen, a frame whose content cannot be loaded into its sheet copy
// stays empty alone: the frames after it on the sheet still get theirs.
TEST_F(Series, OnScreenAFrameThatCannotTakeItsContentLeavesTheOthersFilled)
{
    const QString modele = troisCadres(chemin(QStringLiteral("Trois")), false);
    frmDoc* w = ouvrir(modele, 1);
    ASSERT_NE(w, nullptr);
    // Frame 1's matrix is spoiled after the load succeeded. The failure then comes when the first
    // header copies the sheet.
    w->x_Matrices[1] = QByteArray("XXXX");
    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("T1"), 0);
    ASSERT_EQ(w->x_Doc->Cadres().Count(), 3);
    EXPECT_EQ(texte(w, 1), QString());
    EXPECT_EQ(texte(w, 2), QStringLiteral("deux"));
    EXPECT_EQ(texte(w, 3), QStringLiteral("trois"));
}

TEST_F(Series, DynamicBodyGrowsRowsOnScreenAndRestartsThemOnTheNextPage)
{
    // Dynamic body with one row in the model. The body is 1200 twips and rows are 300 high.
    const QString modele = facture(1, 1, 300);
    frmDoc* w = ouvrir(modele, 1);
    ASSERT_NE(w, nullptr);
    entete(w, true, QStringLiteral("D1"), QStringLiteral("Dupont"), QStringLiteral("PAYE"), QStringLiteral("1"));
    ClaDoc& ed = *w->x_Doc;
    const int avant = ed.Cadres().Count();
    // Row 1 already exists, and rows 2 and 3 are created as they are reached.
    for (int r = 1; r <= 3; ++r) {
        w->fa_Doc_Changer_ligne_auto(QStringLiteral("Lignes"), int16_t(r));
        w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Article"), int16_t(r), QStringLiteral("Art %1").arg(r));
    }
    EXPECT_EQ(ed.Cadres().Count(), avant + 2) << "rows 2 and 3 created";
    // Row 5 skips row 4, so nothing is made. The "Perdu" value given to it is found in no frame.
    w->fa_Doc_Changer_ligne_auto(QStringLiteral("Lignes"), 5);
    EXPECT_EQ(ed.Cadres().Count(), avant + 2) << "a row that skips ahead adds nothing";
    w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Article"), 5, QStringLiteral("Perdu"));

    w->fa_Doc_Changer_page_auto();   // sheet break
    // Frames made after the sheet break get indexes above serie2.
    const int serie2 = ed.Cadres().Count();
    w->fa_Doc_Changer_ligne_auto(QStringLiteral("Lignes"), 1);
    w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Article"), 1, QStringLiteral("Suite"));
    w->fa_Doc_Changer_ligne_auto(QStringLiteral("Lignes"), 2);
    w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Article"), 2, QStringLiteral("Suite 2"));
    w->fa_Doc_Lancer_impression_auto();

    ASSERT_EQ(ed.Pages().Count(), 2);
    // Rows of the first sheet, one under the other from the body top.
    QList<int> p1, p2;
    for (int i = 1; i <= ed.Cadres().Count(); ++i) {
        ClaCadre* f = ed.Cadres().Item(i);
        if (f->RowGroup() == QLatin1String("Lignes"))
            (f->PageIdx() == 1 ? p1 : p2) << i;
    }
    ASSERT_EQ(p1.size(), 3);
    ASSERT_EQ(p2.size(), 2);
    for (int k = 0; k < 3; ++k) {
        ClaCadre* f = ed.Cadres().Item(p1[k]);
        EXPECT_EQ(f->RowNum(), k + 1);
        // Worked example: 3000, 3300 and 3600, one rowHeight apart from the body top.
        EXPECT_EQ(f->Top(), 3000 + k * 300);
        EXPECT_EQ(f->BodyNum(), k + 1);
        EXPECT_EQ(texte(w, p1[k]), QStringLiteral("Art %1 :  ").arg(k + 1));
        // The text control on screen follows its frame's top.
        EXPECT_EQ(w->TX_Cadre[size_t(p1[k])]->Top(), f->Top()) << "control placed at its row";
    }
    EXPECT_EQ(ed.Pages().Item(1)->BodyCount(), 3);
    EXPECT_EQ(ed.Pages().Item(2)->BodyCount(), 2);
    // Row 2 of the second sheet is a frame created after the break.
    EXPECT_GT(p2[1], serie2);
    for (int k = 0; k < 2; ++k) {
        ClaCadre* f = ed.Cadres().Item(p2[k]);
        EXPECT_EQ(f->Top(), 3000 + k * 300) << "the next sheet's rows start at the body top";
    }
    EXPECT_EQ(texte(w, p2[0]), QStringLiteral("Suite :  "));
    EXPECT_EQ(texte(w, p2[1]), QStringLiteral("Suite 2 :  "));
    for (int i = 1; i <= ed.Cadres().Count(); ++i)
        EXPECT_FALSE(texte(w, i).contains(QStringLiteral("Perdu"))) << i;
}

TEST_F(Series, PrintedDynamicBodyMakesTheRowsTheBodyHoldsAndPlacesThemInOrder)
{
    // Body 2000 twips, rows 500 high: rows up to 5 (2000 / 500 + 1).
    const QString path = chemin(QStringLiteral("Corps"));
    {
        Modele m;
        m.doc().setRowBuild(1);
        m.doc().setTopBody(2000);
        // The body runs from 2000 to 4000 twips.
        m.doc().setBottomBody(4000);
        const int l = m.cadre(1, 600, 2000, 5000, 500);
        m.champ(l, QStringLiteral("Article"));
        m.lignes(l, QStringLiteral("Lignes"), 2);
        m.frame(l)->Champs.Item(1)->setIsRow(true);
        // In a model the row copies stand one under the other.
        ClaCadre* copie = m.frame(2);
        EXPECT_EQ(copie->RowNum(), 2);
        EXPECT_EQ(copie->RowGroup(), QStringLiteral("Lignes"));
        EXPECT_EQ(copie->Top(), 2500);
        EXPECT_EQ(copie->Left(), 600);
        EXPECT_EQ(copie->Width(), 5000);
        EXPECT_EQ(copie->Height(), 500);
        EXPECT_EQ(m.w->TX_Cadre[2]->EditMode(), 2) << "a model's row copy is read-only";
        m.sauver(path);
    }
    frmDoc* w = ouvrir(path, 3);
    ASSERT_NE(w, nullptr);
    ClaDoc& d = *w->x_Doc;
    // In print the loading grows the group to the five rows the body holds. All five share matrix
    // 1.
    ASSERT_EQ(d.Cadres().Count(), 5);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(d.Cadres().Item(i)->RowNum(), i);
        EXPECT_EQ(d.Cadres().Item(i)->RowCount(), 5);
        EXPECT_EQ(d.Cadres().Item(i)->MemoIdx(), 1);
        EXPECT_EQ(d.Cadres().Item(i)->Champs.Count(), 1) << "row copies clone the matrix's fields";
        // Before any value, a row copy shows the field name in brackets.
        EXPECT_EQ(texte(w, i), QStringLiteral("[Article]"));
    }
    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("E1"), 0);
    for (int r = 1; r <= 6; ++r) {
        w->fa_Doc_Changer_ligne_auto(QStringLiteral("Lignes"), int16_t(r));
        w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Article"), int16_t(r), QStringLiteral("L%1").arg(r));
    }
    EXPECT_EQ(d.Pages().Item(1)->BodyCount(), 5) << "row 6 has no frame: nothing placed";
    // Row 6 finds no frame and is counted as out of the body.
    EXPECT_EQ(d.RowsOutOfBody(), 1);
    w->fa_Doc_Lancer_impression_auto();
    ASSERT_EQ(job.series.size(), 1);
    for (int i = 1; i <= 5; ++i) {
        // Worked example: 2000, 2500, 3000, 3500, 4000, each row in its own order.
        EXPECT_EQ(d.Cadres().Item(i)->Top(), 2000 + (i - 1) * 500);
        EXPECT_EQ(job.series[0][i - 1], QStringLiteral("L%1").arg(i));
    }

    // On screen the same rows, each under the one before, within the body;
    // rows 6 and 7 get no frame and are counted, the log naming row 6.
    frmDoc* e = ouvrir(path, 1);
    ASSERT_NE(e, nullptr);
    // It is static so the captureless lambda can append to it. It is cleared because it persists
    // across runs.
    static QStringList journal;
    journal.clear();
    fa_App_Enregistrer_trace([](const QString& ligne) { journal << ligne; });
    // Tracing is on only for this loop, then switched off and the callback removed. Later tests
    // therefore log nothing here.
    g_Trace_console = 1;
    e->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("E1"), 0);
    for (int r = 1; r <= 7; ++r) {
        e->fa_Doc_Changer_ligne_auto(QStringLiteral("Lignes"), int16_t(r));
        e->fa_Doc_Valoriser_champ_edition(QStringLiteral("Article"), int16_t(r), QStringLiteral("L%1").arg(r));
    }
    g_Trace_console = 0;
    fa_App_Enregistrer_trace(nullptr);
    ClaDoc& ecran = *e->x_Doc;
    QList<int> tops;
    for (int i = 1; i <= ecran.Cadres().Count(); ++i)
        if (ecran.Cadres().Item(i)->RowGroup() == QLatin1String("Lignes"))
            tops << ecran.Cadres().Item(i)->Top();
    EXPECT_EQ(tops, (QList<int>{2000, 2500, 3000, 3500, 4000}));
    // Rows 6 and 7 both overflow. The log names only row 6, the first one past the body.
    EXPECT_EQ(ecran.RowsOutOfBody(), 2);
    const QStringList hors = journal.filter(QStringLiteral("hors du corps"));
    ASSERT_EQ(hors.size(), 1);
    EXPECT_TRUE(hors[0].endsWith(QStringLiteral("] ANOMALIE ligne hors du corps de la page : groupe Lignes, ligne 6, "
                                                "entête E1 (hauteur du corps 2000 twips ; NEWPAGE avant de la dépasser, "
                                                "la feuille suivante reprenant à la ligne 1)")))
        << qPrintable(hors[0]);
}

} // namespace

namespace {

TEST_F(Series, SheetsAreNumberedPerHeaderOnScreen)
{
    const QString path = chemin(QStringLiteral("Pages"));
    {
        Modele m;
        const int c = m.cadre(1, 500, 500, 5000, 500, QStringLiteral("Page "));
        // NumPage is numeric and DernierePage is boolean, shown as 0 or 1.
        m.champ(c, QStringLiteral("NumPage"), QStringLiteral("N"));   // the types of the standard variables
        m.texte(c, QStringLiteral(" dernière "));
        m.champ(c, QStringLiteral("DernierePage"), QStringLiteral("B"));
        m.sauver(path);
    }
    frmDoc* w = ouvrir(path, 1);
    ASSERT_NE(w, nullptr);
    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("N1"), 0);
    w->fa_Doc_Changer_page_auto();
    w->fa_Doc_Changer_entete_auto(QStringLiteral("N2"), 0, true);
    w->fa_Doc_Lancer_impression_auto();
    ASSERT_EQ(w->x_Doc->Cadres().Count(), 3);
    // N1 has two sheets: only the second is its last, so only it shows 1. N2's only sheet is both
    // page 1 and its last.
    EXPECT_EQ(texte(w, 1), QStringLiteral("Page 1 dernière 0"));
    EXPECT_EQ(texte(w, 2), QStringLiteral("Page 2 dernière 1"));
    EXPECT_EQ(texte(w, 3), QStringLiteral("Page 1 dernière 1")) << "the numbering restarts with the header";
}

} // namespace

namespace {

TEST_F(Series, RowZeroReachesEveryRowAndRowNOnlyItsOwn)
{
    // Three rows per sheet, printed.
    const QString modele = facture(0, 3);
    frmDoc* w = ouvrir(modele, 3);
    ASSERT_NE(w, nullptr);
    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("R1"), 0);
    ClaDoc& d = *w->x_Doc;
    QList<int> rangs;
    for (int i = 1; i <= d.Cadres().Count(); ++i)
        if (d.Cadres().Item(i)->RowGroup() == QLatin1String("Lignes"))
            rangs << i;
    ASSERT_EQ(rangs.size(), 3);
    // Row 0 gives Article to every row of the group.
    w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Article"), 0, QStringLiteral("Tous"));
    // Row 2 alone gets Prix 7, shown as "7.00". The other rows show an empty Prix as one space.
    w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Prix"), 2, QStringLiteral("7"));
    w->fa_Doc_Lancer_impression_auto();
    ASSERT_EQ(job.series.size(), 1);
    EXPECT_EQ(job.series[0][rangs[0] - 1], QStringLiteral("Tous :  "));
    EXPECT_EQ(job.series[0][rangs[1] - 1], testsupport::regional("Tous : 7.00"));
    EXPECT_EQ(job.series[0][rangs[2] - 1], QStringLiteral("Tous :  "));
}

} // namespace
