// Sheets of a document window rendered through the print job: the preview
// and the PDF written by a print show the same pages, frames at their twips
// positions with their text and outline, column rules at the first row's tab
// stops, fixed frames before rows on a dynamic sheet, unfilled rows left out
// in the print modes.

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaPage.h"
#include "document/ClaExemp.h"
#include "document/ColExemps.h"
#include "rules/ClaCond.h"
#include "tests/captures/CaptureSupport.h"
#include "tests/edition/impression/ImpressionSupport.h"

#include <QElapsedTimer>
#include <QPixmapCache>

using namespace imptest;

namespace {

// Fixture for the rendering tests: a test builds a model window, previews or prints it through the
// job, then reads back either the preview's recorded operations from describe() or the PDF the job
// wrote; boxes records any message box, so a test can check that none appeared.
class Rendu : public FenetresImprimees
{
protected:
    // A new model at zoom 100, so control positions are twips.
    frmDoc* modele()
    {
        frmDoc* w = nouveau();
        // The zoom is set before any frame is added, so the positions given to ajouterCadre and
        // those read back from the page are in the same twips.
        w->fa_Doc_Zoomer_document(QStringLiteral("100"));
        return w;
    }
    // The preview's printer keeps the pages of the last preview or print; its pages are numbered
    // from 1.
    static VSPrinter* vp() { return JobPropre::apercu()->vp; }
    // Texts of the page in drawing order ("text x y family size text" lines).
    static QStringList textes(int page)
    {
        QStringList out;
        for (const QString& l : vp()->Page(page)->describe())
            if (l.startsWith(QLatin1String("text ")))
                out << l;
        return out;
    }
    static QString texteDePage(int page)
    {
        QString s;
        // section(u' ', 5) keeps everything after "text x y family size", so a text with spaces
        // stays whole; for example "text 1500 3000 Arial 10 Bonjour Brivalin" adds "Bonjour
        // Brivalin ". The trailing space lets callers call simplified() to get single spaces
        // between the drawn texts.
        for (const QString& l : textes(page))
            s += l.section(u' ', 5) + u' ';
        return s;
    }
    testsupport::MsgBoxRecorder boxes;
};

} // namespace

TEST_F(Rendu, PreviewAndPdfShowTheSamePagesWithFramesAtTheirPlace)
{
    frmDoc* w = modele();
    // A second sheet makes the preview produce two pages; it is turned to orientation 1, which the
    // checks below read back as a 842 x 595 point page in the PDF.
    w->fm_Ajouter_feuille(false);
    w->x_Doc->Pages().Item(2)->setOrientation(1);
    // The frame covers 1440 to 4440 across and 2880 to 3880 down. These are the corners that the
    // outline's polyline is expected to pass through.
    const int a = ajouterCadre(w, 1, 1440, 2880, 3000, 1000, QStringLiteral("Bonjour Brivalin"));
    w->x_Doc->Cadres().Item(a)->setOutLine(1);
    ajouterCadre(w, 2, 2000, 1000, 4000, 800, QStringLiteral("Seconde feuille"));

    w->mnu_Apercu_Click();
    frmApercu* ap = job->apercu();
    EXPECT_TRUE(ap->isVisible());
    EXPECT_EQ(ap->x_Page1, -1);
    ASSERT_EQ(vp()->PageCount(), 2);
    EXPECT_EQ(vp()->Page(1)->Orientation(), 0);
    EXPECT_EQ(vp()->Page(2)->Orientation(), 1);
    EXPECT_EQ(ap->windowTitle(), vp()->DocName() + QStringLiteral(" - Aperçu avant impression"));

    // The text starts inside the frame, near its top-left corner.
    const QStringList t = textes(1);
    ASSERT_FALSE(t.isEmpty());
    const QStringList mots = t.first().split(u' ');
    // The second and third words of a text line are its x and y in twips. The margins allowed
    // below (200 across, 400 down) leave room for the frame's inner spacing, and y stays below the
    // frame's top edge.
    const int x = mots.value(1).toInt(), y = mots.value(2).toInt();
    EXPECT_GE(x, 1440);
    EXPECT_LT(x, 1440 + 200);
    EXPECT_GT(y, 2880);
    EXPECT_LT(y, 2880 + 400);
    EXPECT_TRUE(texteDePage(1).contains(QStringLiteral("Bonjour")));
    // The outline set by setOutLine(1) is a closed polyline that starts at the top-left corner and
    // returns to it. The second sheet's frame has no outline, so nothing is traced on page 2.
    EXPECT_TRUE(traits(vp()->Page(1)).contains(QStringLiteral("polyline 1440 2880 4440 2880 4440 3880 1440 3880 1440 2880")));
    EXPECT_TRUE(traits(vp()->Page(2)).isEmpty());

    // The same document printed on the built-in PDF printer.
    DialogueImprimante dlg;
    ASSERT_TRUE(fa_Imp_Choisir_imprimante(QStringLiteral("PDF"), false));
    w->mnu_Imprimer_Click();
    ASSERT_EQ(dlg.requests.size(), 1u);   // the model's Print shows the printer list
    const QString pdf = job->pdf(w->x_Doc->FileName);
    ASSERT_TRUE(QFile::exists(pdf)) << qPrintable(pdf);
    // textePages puts page n at index n, and index 0 is not a page, as the copies test's check of
    // 5 entries for 4 pages shows.
    EXPECT_EQ(pagesPdf(pdf), 2);
    const QStringList pages = textePages(pdf);
    EXPECT_TRUE(pages.value(1).contains(QStringLiteral("Bonjour Brivalin"))) << qPrintable(pages.value(1));
    EXPECT_TRUE(pages.value(2).contains(QStringLiteral("Seconde feuille")));
    EXPECT_FALSE(pages.value(1).contains(QStringLiteral("Seconde")));
    // pdfinfo prints each page's size in points for the range -f 1 -l 2. A4 portrait is 595 x 842,
    // and the landscape second sheet swaps the two values.
    const QString info = outil(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                         QStringLiteral("-l"), QStringLiteral("2"), pdf});
    EXPECT_TRUE(info.contains(QStringLiteral("Page    1 size:  595 x 842"))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QStringLiteral("Page    2 size:  842 x 595"))) << qPrintable(info);
    // After the print, the preview's device is empty again.
    EXPECT_EQ(job->apercu()->x_Device, QString());
    // A print that no preview shows keeps none of its recorded pages.
    EXPECT_EQ(vp()->PageCount(), 0);
}

// File > Print to the built-in PDF printer with two copies writes each sheet
// twice, the whole document once and then again.
TEST_F(Rendu, PrintToPdfWritesTheCopiesChosenInTheDialog)
{
    frmDoc* w = modele();
    w->fm_Ajouter_feuille(false);
    ajouterCadre(w, 1, 1440, 2880, 3000, 1000, QStringLiteral("Recto"));
    ajouterCadre(w, 2, 1440, 2880, 3000, 1000, QStringLiteral("Verso"));

    DialogueImprimante dlg;
    // repondre(true) queues an accepted reply for the print dialog; its copies field is set to 2
    // before the print asks for it.
    dlg.repondre(true);
    dlg.replies.back().copies = 2;
    w->mnu_Imprimer_Click();
    ASSERT_EQ(dlg.requests.size(), 1u);
    EXPECT_TRUE(dlg.requests[0].offerCopies);
    const QString pdf = job->pdf(w->x_Doc->FileName);
    // Two sheets times two copies give 4 pages, collated: the whole document, then the whole
    // document again, so odd pages read "Recto" and even pages "Verso".
    EXPECT_EQ(pagesPdf(pdf), 4);
    const QStringList pages = textePages(pdf);
    ASSERT_EQ(pages.size(), 5) << qPrintable(pages.join(QStringLiteral("|")));
    for (int p = 1; p <= 4; ++p)
        EXPECT_TRUE(pages[p].contains(p % 2 ? QStringLiteral("Recto") : QStringLiteral("Verso"))) << p << qPrintable(pages[p]);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A model whose field labels show the highlight (View > "Colorisation des
// champs" ticked) is previewed and printed to PDF: the recorded pages and
// the PDF show each label in its own colours, never the highlight, while the
// screen keeps it; the model saved after the print is byte for byte the one
// saved before.
TEST_F(Rendu, FieldColouringShowsOnScreenNeverInThePreviewOrThePdf)
{
    frmDoc* w = modele();
    // The trailing true gives the frame a field, reached below as Champs.Item(1); the colours are
    // set on the label of the first frame only.
    const int a = ajouterCadre(w, 1, 1440, 1440, 5000, 600, QStringLiteral("Client : "), true);
    const int b = ajouterCadre(w, 1, 1440, 2880, 5000, 600, QStringLiteral("Encore : "), true);
    ClaChamp* champ = w->x_Doc->Cadres().Item(a)->Champs.Item(1);
    champ->setForeColor(0x008000);     // green on yellow
    champ->setTextBkColor(0x00FFFF);
    // The menu item toggles, so it is first unticked if it is already ticked. The click that
    // follows then leaves it ticked, whatever state the window started in.
    if (w->mnu_ColorChamps->isChecked())
        w->mnu_ColorChamps_Click();
    w->mnu_ColorChamps_Click();        // the user ticks the colouring
    ASSERT_TRUE(w->mnu_ColorChamps->isChecked());

    // surligne is the screen highlight as a pixel value. jaune is the pixel that the label's own
    // background (0x00FFFF, called yellow above) is expected to give on the page.
    const QRgb surligne = TXTextControl::toQColor(g_Couleur_fond_champ).rgb(), jaune = qRgb(255, 255, 0);
    // Only exact pixel matches are counted, so antialiased edges don't add to the count; the
    // checks only need some pixels of the pure colour.
    auto compter = [](const QImage& img, QRgb c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixel(x, y) == c ? 1 : 0;
        return n;
    };
    auto ecran = [&](int i) {
        // The frame's widget is painted alone on a white image the size of its bounding rect,
        // which is how it looks on screen.
        QImage img(w->TX_Cadre[i]->boundingRect().size().toSize(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.translate(1, 1);
        w->TX_Cadre[i]->paint(&p, nullptr, nullptr);
        return img;
    };
    for (int i : {a, b})
        ASSERT_GT(compter(ecran(i), surligne), 0) << "frame " << i;

    const QString chemin = g_Racine_Documents + QStringLiteral("/Colorisation.dbn");
    {
        wintest::DialogScript dlg;
        dlg.choose(chemin);
        w->mnu_SauverSous_Click();
    }
    auto octets = [&] {
        QFile f(chemin);
        // An empty array stands for a file that could not be read, which the assertion on the
        // first read catches.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray avant = octets();
    ASSERT_FALSE(avant.isEmpty());

    w->mnu_Apercu_Click();
    ASSERT_EQ(vp()->PageCount(), 1);
    const VSPage* page = vp()->Page(1);
    // The image is a tenth of the page's twips size, and scale(0.1, 0.1) lets replay draw in
    // twips; for example, a page 12000 wide becomes 1200 pixels.
    QImage apercu(int(page->Width() / 10), int(page->Height() / 10), QImage::Format_RGB32);
    apercu.fill(Qt::white);
    {
        QPainter p(&apercu);
        p.scale(0.1, 0.1);
        page->replay(&p);
    }
    EXPECT_EQ(compter(apercu, surligne), 0) << "the preview";
    EXPECT_GT(compter(apercu, jaune), 0) << "the label's own background";
    // The preview's pages are discarded and its window hidden before printing, so the PDF checked
    // below comes from the print alone.
    vp()->KillDoc();
    job->apercu()->hide();

    DialogueImprimante dlg;
    dlg.repondre(true);
    w->mnu_Imprimer_Click();
    const QString pdf = job->pdf(w->x_Doc->FileName);
    ASSERT_TRUE(QFile::exists(pdf)) << qPrintable(pdf);
    const QString png = job->dossier->path() + QStringLiteral("/page");
    // With -singlefile, pdftoppm renders only page 1, at 50 dpi, to the prefix plus ".png" with no
    // page number appended.
    outil(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png});
    const QImage papier = QImage(png + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(papier.isNull());
    EXPECT_EQ(compter(papier, surligne), 0) << "the PDF";
    EXPECT_GT(compter(papier, jaune), 0) << "the label's own background";

    for (int i : {a, b})
        EXPECT_GT(compter(ecran(i), surligne), 0) << "frame " << i << " keeps its highlight on screen";
    EXPECT_TRUE(w->mnu_ColorChamps->isChecked());
    // Saving after the print must give the bytes saved before it: neither the colouring nor the
    // print's handling of the labels may reach the model.
    w->mnu_Sauver_Click();
    EXPECT_EQ(octets(), avant) << "the model saved after the print";
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// What a document window leaves in the pixmap cache of drawn widget parts
// goes with it: a print station's windows, one per edition, would otherwise
// add to it up to its limit.
TEST_F(Rendu, AClosedWindowLeavesNothingInThePixmapCache)
{
    frmDoc* w = modele();
    const QString cle = QStringLiteral("brivalin-test-fenetre");
    // A marker entry stands in for a part the window drew; once the window is closed, the entry
    // must be gone.
    ASSERT_TRUE(QPixmapCache::insert(cle, QPixmap(64, 64)));
    fermer(w);
    QPixmap p;
    QElapsedTimer t;
    t.start();
    // Events are processed in 50 ms slices until the key disappears or testsupport::kGarde runs
    // out, so a removal done in a later event is still seen.
    while (QPixmapCache::find(cle, &p) && t.elapsed() < testsupport::kGarde)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(QPixmapCache::find(cle, &p));
}

TEST_F(Rendu, ColumnRulesFollowTheFirstRowsTabStops)
{
    frmDoc* w = modele();
    // Three rows 400 high, stacked from y 3000, each spanning 1000 to 6000 across. The third has
    // no text.
    const int r1 = ajouterCadre(w, 1, 1000, 3000, 5000, 400, QStringLiteral("A\tB\tC"));
    const int r2 = ajouterCadre(w, 1, 1000, 3400, 5000, 400, QStringLiteral("D\tE\tF"));
    const int vide = ajouterCadre(w, 1, 1000, 3800, 5000, 400, QString());
    for (int i : {r1, r2, vide}) {
        ClaCadre* F = w->x_Doc->Cadres().Item(i);
        F->setRowGroup(QStringLiteral("Lignes"));
        // Rows get numbers 1, 2 and 3 from i - r1 + 1, which relies on the three frames having
        // consecutive indices.
        F->setRowNum(int16_t(i - r1 + 1));
        F->setVertLine(1);
        F->setInLineColor(0x0000FF);
    }
    // Tab stops on the first row only: 1500 and 3000 left-aligned, 4000 right-aligned, 6000 beyond the frame.
    TXTextControl* tx = w->TX_Cadre[r1];
    // Stops are relative to the frame's left edge. The left-aligned stops at 1500 and 3000 give
    // rules at 2500 and 4000; the right-aligned 4000 and the 6000 past the 5000 width give none.
    const int tabs[][2] = {{1500, 1}, {3000, 1}, {4000, 2}, {6000, 1}};
    for (int k = 1; k <= 4; ++k) {
        tx->setTabCurrent(k);
        tx->setTabPos(tabs[k - 1][0]);
        tx->setTabType(tabs[k - 1][1]);
    }
    w->mnu_Apercu_Click();
    const QStringList ops = traits(vp()->Page(1));
    const QStringList attendu = {
        QStringLiteral("line 2500 3000 2500 3400"), QStringLiteral("line 4000 3000 4000 3400"),
        QStringLiteral("line 2500 3400 2500 3800"), QStringLiteral("line 4000 3400 4000 3800"),
    };
    // Only these four rules are expected: row 2 is ruled at row 1's stops although it has none of
    // its own, and the empty third row (3800 to 4200) gets none.
    EXPECT_EQ(ops, attendu);
}

TEST_F(Rendu, DynamicSheetsPrintFixedFramesFirstAndPrintModesSkipUnfilledRows)
{
    frmDoc* w = modele();
    // The row frame is added first, so collection order prints "Ligne" before "Fixe".
    const int ligne = ajouterCadre(w, 1, 1000, 5000, 4000, 400, QStringLiteral("Ligne"));
    ajouterCadre(w, 1, 1000, 1000, 4000, 400, QStringLiteral("Fixe"));
    ClaCadre* L = w->x_Doc->Cadres().Item(ligne);
    L->setRowGroup(QStringLiteral("Lignes"));
    L->setRowNum(1);
    L->setBodyNum(1);

    // Static: collection order.
    w->mnu_Apercu_Click();
    EXPECT_EQ(texteDePage(1).simplified(), QStringLiteral("Ligne Fixe"));

    // Dynamic: fixed frames, then the body lines.
    w->x_Doc->setRowBuild(1);
    w->x_Doc->Pages().Item(1)->setBodyCount(1);
    w->mnu_Apercu_Click();
    EXPECT_EQ(texteDePage(1).simplified(), QStringLiteral("Fixe Ligne"));

    // A print mode leaves out a row that received no value; once filled it prints.
    w->x_Doc->setEdition(3);
    // With edition 3 and a body count of 0, the only thing that decides whether the row prints is
    // whether it received a value.
    w->x_Doc->Pages().Item(1)->setBodyCount(0);
    w->mnu_Apercu_Click();
    EXPECT_EQ(texteDePage(1).simplified(), QStringLiteral("Fixe"));
    L->setIsFilled(true);
    w->mnu_Apercu_Click();
    // Once filled, the row prints again, and its text is back in collection order before the fixed
    // frame.
    EXPECT_EQ(texteDePage(1).simplified(), QStringLiteral("Ligne Fixe"));
    w->x_Doc->setEdition(0);
}

TEST_F(Rendu, AlternateRowsTakeTheirColourAndTheFrameKeepsItsOwn)
{
    frmDoc* w = modele();
    QList<int> rows;
    for (int r = 1; r <= 4; ++r) {
        // Rows 1 to 4 start at y 1400, 1800, 2200 and 2600, each 4000 by 400.
        rows << ajouterCadre(w, 1, 1000, 1000 + 400 * r, 4000, 400, QStringLiteral("Ligne %1").arg(r));
        ClaCadre* F = w->x_Doc->Cadres().Item(rows.last());
        F->setRowGroup(QStringLiteral("Lignes"));
        F->setRowNum(int16_t(r));
        F->setAltLine(true);
        F->setBackColor(0xFFFFFF);
        F->setAltColor(0xC0C0C0);
    }
    w->mnu_Apercu_Click();
    // The brush of every rectangle drawn: a row's box (4000 x 400 at its
    // top) takes its row's colour; the grey behind a text stays in its row.
    QStringList boites;
    QStringList grisAilleurs;
    QString brosse;
    // A brush line comes before the shapes it fills, so brosse holds the brush current at each
    // rect.
    for (const QString& l : vp()->Page(1)->describe()) {
        const QStringList m = l.split(u' ');
        if (m[0] == QLatin1String("brush")) {
            brosse = m[1];
        } else if (m[0] == QLatin1String("rect")) {
            // The words of a rect line are x, y, width and height. Only a 4000 x 400 rect counts
            // as a row's box.
            const int y = m[2].toInt(), largeur = m[3].toInt(), hauteur = m[4].toInt();
            if (largeur == 4000 && hauteur == 400)
                boites << QStringLiteral("%1 %2").arg(y).arg(brosse);
            else if (brosse == QLatin1String("#c0c0c0") && !(y >= 1800 && y < 2200) && !(y >= 2600 && y < 3000))
                grisAilleurs << l;
        }
    }
    EXPECT_EQ(boites.join(QStringLiteral(", ")).toStdString(), "1400 #ffffff, 1800 #c0c0c0, 2200 #ffffff, 2600 #c0c0c0")
        << "rows 1 and 3 white, rows 2 and 4 grey";
    EXPECT_TRUE(grisAilleurs.isEmpty()) << qPrintable(grisAilleurs.join(u'\n'));
    // The frames' own background stays white: the alternate colour appears only on the page.
    for (int i : rows)
        EXPECT_EQ(w->TX_Cadre[i]->BackColor(), 0xFFFFFF);
}

TEST_F(Rendu, FieldsArePreparedForTheEditionMode)
{
    frmDoc* w = modele();
    const int idx = ajouterCadre(w, 1, 1000, 1000, 4000, 500, QStringLiteral("Nom : "), true);
    ClaCadre* F = w->x_Doc->Cadres().Item(idx);
    ClaChamp* champ = F->Champs.Item(1);
    TXTextControl* tx = w->TX_Cadre[idx];
    tx->setProgramEditing(true);
    tx->setFieldCurrent(champ->TxFieldIndex());
    // The selection starts one before FieldStart() and runs FieldEnd() - FieldStart() + 1
    // characters, covering the whole field so the bold 14 point font applies to all of it.
    tx->setSelStart(tx->FieldStart() - 1);
    tx->setSelLength(tx->FieldEnd() - tx->FieldStart() + 1);
    tx->setFontBold(true);
    tx->setFontSize(14);
    tx->setSelLength(0);
    tx->setProgramEditing(false);

    // A printed edition keeps the label's font in the field.
    w->x_Doc->setEdition(2);
    // In edition 2, preparing the frame copies the label's formatting into the ClaChamp, where the
    // bold and size are read back.
    fa_Imp_Preparer_champs_cadre(*tx, *F);
    EXPECT_NE(champ->FontBold(), 0);
    EXPECT_EQ(champ->FontSize(), 14);

    // An on-screen edition lets the user change exactly the changeable fields.
    w->x_Doc->setEdition(1);
    for (bool modifiable : {true, false}) {
        champ->setCanModify(modifiable);
        fa_Imp_Preparer_champs_cadre(*tx, *F);
        // The field is made current again after each preparation, because FieldChangeable reads
        // the current field.
        tx->setFieldCurrent(champ->TxFieldIndex());
        EXPECT_EQ(tx->FieldChangeable(), modifiable);
    }
    w->x_Doc->setEdition(0);
}

// An invoice with values in its fields, previewed: the picture of the
// preview window is written where BRIVALIN_CAPTURE_APERCU says (screenshots).
TEST_F(Rendu, FilledInvoiceInThePreviewWindow)
{
    frmDoc* w = modele();
    struct Cadre { int l, t, wd, h; const char* texte; const char* valeur; };
    const Cadre cadres[] = {
        {1000, 1000, 4500, 800, "FACTURE n° ", "F-2026-0412"},
        {1000, 1800, 4500, 400, "Date : ", "14/12/2026"},
        {6500, 1000, 4400, 400, "Client : ", "Dupont et Fils"},
        {6500, 1400, 4400, 400, "", "12 rue des Lilas"},
        {6500, 1800, 4400, 400, "", "69003 Lyon"},
    };
    // Selects the frame's single field, forces a white background and colour 0 on it, then writes
    // the value as the field's text.
    auto ecrire = [&](int idx, const QString& v) {
        TXTextControl* tx = w->TX_Cadre[idx];
        tx->setProgramEditing(true);
        tx->setFieldCurrent(w->x_Doc->Cadres().Item(idx)->Champs.Item(1)->TxFieldIndex());
        tx->setSelStart(tx->FieldStart() - 1);
        tx->setSelLength(tx->FieldEnd() - tx->FieldStart() + 1);
        tx->setTextBkColor(0xFFFFFF);
        tx->setForeColor(0);
        tx->setSelLength(0);
        tx->setFieldText(v);
        tx->setProgramEditing(false);
    };
    for (const Cadre& c : cadres)
        ecrire(ajouterCadre(w, 1, c.l, c.t, c.wd, c.h, QString::fromUtf8(c.texte), true), QString::fromUtf8(c.valeur));
    // Frames are numbered from 1 in the order they are added, so 3 is the "Client : " frame.
    const int client = 3;
    w->x_Doc->Cadres().Item(client)->setOutLine(1);
    w->x_Doc->Cadres().Item(client)->setOutLineStyle(3);
    const QStringList articles = {"Cartouche d'encre noire\t2\t24,90", "Papier A4 (5 ramettes)\t1\t21,50",
                                  "Agrafeuse\t1\t12,00", "Classeurs\t10\t18,00"};
    // Two left-aligned stops at 6000 and 7800 line up the quantity and price columns in the header
    // and every row.
    auto tabulations = [&](int idx) {
        TXTextControl* tx = w->TX_Cadre[idx];
        const int tabs[] = {6000, 7800};
        for (int k = 1; k <= 2; ++k) {
            tx->setTabCurrent(k);
            tx->setTabPos(tabs[k - 1]);
            tx->setTabType(1);
        }
    };
    tabulations(ajouterCadre(w, 1, 1000, 3600, 9900, 400, QStringLiteral("Désignation\tQuantité\tPrix")));
    for (int r = 0; r < articles.size(); ++r) {
        // Article rows follow the header at y 4000, 400 apart. Each row's text goes into its
        // field, with tabs between the columns.
        const int idx = ajouterCadre(w, 1, 1000, 4000 + 400 * r, 9900, 400, QString(), true);
        ecrire(idx, articles[r]);
        ClaCadre* F = w->x_Doc->Cadres().Item(idx);
        F->setRowGroup(QStringLiteral("Lignes"));
        F->setRowNum(int16_t(r + 1));
        F->setOutLine(1);
        F->setHorizLine(1);
        F->setVertLine(1);
        F->setAltLine(true);
        F->setAltColor(0xF0F0F0);
        tabulations(idx);
    }
    w->mnu_Apercu_Click();
    frmApercu* ap = job->apercu();
    ASSERT_TRUE(ap->isVisible());
    EXPECT_EQ(vp()->PageCount(), 1);
    EXPECT_TRUE(texteDePage(1).contains(QStringLiteral("Dupont")));
    EXPECT_TRUE(texteDePage(1).contains(QStringLiteral("Agrafeuse")));
    const QPixmap image = ap->grab();
    EXPECT_FALSE(image.isNull());
    const QString sortie = qEnvironmentVariable("BRIVALIN_CAPTURE_APERCU");
    // The picture is written only when the variable names a file; otherwise the test only checks
    // that the grab succeeded.
    if (!sortie.isEmpty()) {
        EXPECT_TRUE(image.save(sortie, "PNG"));
    }
}

// An on-screen edition previewed with its copies: each page carries its
// copy's label, and the window afterwards shows (and saves) its frame as it
// was, not with the label of the last copy printed.
TEST_F(Rendu, PreviewOfAnOnScreenEditionLeavesItsCopyLabelAsItWas)
{
    const QString chemin = g_Racine_Documents + QStringLiteral("/Copies.dbn");
    {
        frmDoc* m = modele();
        const int f = ajouterCadre(m, 1, 1000, 1000, 5000, 500, QStringLiteral("Exemplaire : "));
        TXTextControl* tx = m->TX_Cadre[f];
        tx->setProgramEditing(true);
        tx->setSelStart(tx->TextLength());
        // The field goes at the end of the label. The number FieldInsert returns is the one
        // registered as the "Exemplaire" variable.
        const int n = tx->FieldInsert(QStringLiteral("[Exemplaire]"));
        tx->setProgramEditing(false);
        m->x_Doc->Cadres().Item(f)->Champs.Add(int16_t(n), QStringLiteral("Exemplaire"))->setLabel(QStringLiteral("Exemplaire"));
        m->x_Doc->setCatalogue(QStringLiteral("Essai"));
        ColExemps& copies = m->x_Doc->Pages().Item(1)->Exemps();
        // Two copies on sheet 1, so the preview prints the sheet twice, once with each label.
        copies.Add(QString())->setLabel(QStringLiteral("Original"));
        copies.Add(QString())->setLabel(QStringLiteral("DUPLICATA"));
        wintest::DialogScript dlg;
        dlg.choose(chemin);
        m->mnu_SauverSous_Click();
        ASSERT_TRUE(QFile::exists(chemin));
        fermer(m);
    }
    frmDoc* w = ouvrir(chemin, 1);
    ASSERT_NE(w, nullptr);
    // Loading the header and starting the automatic print makes the window an on-screen edition
    // with its fields filled.
    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("H1"), 0);
    w->fa_Doc_Lancer_impression_auto();
    int f = 0;
    // The frame is found by its field's variable, since the reopened document's frame indices are
    // not taken for granted.
    for (int i = 1; i <= w->x_Doc->Cadres().Count() && !f; ++i)
        for (const ClaChamp* c : w->x_Doc->Cadres().Item(i)->Champs.NewEnum())
            if (c->Variable() == QLatin1String("Exemplaire"))
                f = i;
    ASSERT_GT(f, 0);
    TXTextControl* tx = w->TX_Cadre[f];
    // Text and saved bytes are taken before the preview, which writes each copy's label into the
    // field in turn; afterwards both must match again.
    const QString avant = tx->Text();
    const QByteArray octets = tx->SaveToMemory();
    ASSERT_FALSE(avant.contains(QStringLiteral("DUPLICATA")));

    w->mnu_Apercu_Click();
    ASSERT_EQ(vp()->PageCount(), 2);
    EXPECT_TRUE(texteDePage(1).contains(QStringLiteral("Original"))) << qPrintable(texteDePage(1));
    EXPECT_TRUE(texteDePage(2).contains(QStringLiteral("DUPLICATA"))) << qPrintable(texteDePage(2));
    EXPECT_EQ(tx->Text(), avant);
    EXPECT_EQ(tx->SaveToMemory(), octets) << "what a save writes is the frame as it was";
    // The screenshot is taken only when a capture folder is set.
    if (!capture::dossier().isEmpty()) {
        main->showMaximized();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->showMaximized();
        EXPECT_TRUE(capture::photo(*main, QStringLiteral("edition_ecran_apres_apercu")));
    }
}

TEST_F(Rendu, ConditionsMoveOrHideAFrameWithItsOutline)
{
    frmDoc* w = modele();
    const int idx = ajouterCadre(w, 1, 1000, 1000, 3000, 500, QStringLiteral("Livraison"));
    ClaCadre* F = w->x_Doc->Cadres().Item(idx);
    F->setOutLine(1);
    // A condition on Pays equal to "FR". As the two previews show, actions at index 1 apply when
    // it holds (move by 500, 300 and keep the outline) and the hide at index 0 applies when it
    // doesn't.
    ClaCond* c = F->Conds.Add();
    ASSERT_NE(c, nullptr);
    c->setExp1(QStringLiteral("Pays"));
    c->setOpe(0);
    c->setExp2(QStringLiteral("FR"));
    c->setDataType(QStringLiteral("A"));
    c->setActPosition(1, true);
    c->setPositionX(1, 500);
    c->setPositionY(1, 300);
    c->setActOutLine(1, true);
    c->setActHide(0, true);
    // The condition is made the first one evaluated for the frame.
    F->Conds.setFirstKey(c->Key());

    F->Conds.Fill(QStringLiteral("Pays"), QStringLiteral("FR"));
    w->mnu_Apercu_Click();
    // Moved by (500, 300), the 3000 x 500 frame spans 1500 to 4500 across and 1300 to 1800 down,
    // and its outline follows it.
    EXPECT_EQ(traits(vp()->Page(1)), QStringList{QStringLiteral("polyline 1500 1300 4500 1300 4500 1800 1500 1800 1500 1300")});
    const QStringList t = textes(1);
    ASSERT_EQ(t.size(), 1);
    EXPECT_GE(t.first().section(u' ', 1, 1).toInt(), 1500);
    EXPECT_GT(t.first().section(u' ', 2, 2).toInt(), 1300);

    F->Conds.Fill(QStringLiteral("Pays"), QStringLiteral("BE"));
    w->mnu_Apercu_Click();
    // With "BE" the condition fails, so the hide action drops both the outline and the text.
    EXPECT_TRUE(traits(vp()->Page(1)).isEmpty());
    EXPECT_TRUE(textes(1).isEmpty());
}

TEST_F(Rendu, AutomaticCloseEndsTheProgramOncePrintedFromThePreview)
{
    frmDoc* w = modele();
    ajouterCadre(w, 1, 1000, 1000, 3000, 500, QStringLiteral("Adieu"));
    w->mnu_Apercu_Click();
    // A locked document closes without asking, so the automatic close is not held up by a
    // question.
    w->x_Doc->setLocked(true);   // no question on closing
    const QString pdf = job->pdf(w->x_Doc->FileName);
    ASSERT_TRUE(main->isVisible());
    // Setting the preview's device directly sends Print All to the PDF printer.
    job->apercu()->x_Device = QStringLiteral("PDF");
    // The automatic close is switched on only for this click and reset right after, so the main
    // window stays open for the other tests.
    g_FermetureAuto = 1;
    job->apercu()->btn_ImprimerTout_Click();
    g_FermetureAuto = 0;
    EXPECT_EQ(pagesPdf(pdf), 1);
    // The main window is hidden after one printed page, which is the program ending on its own.
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(job->apercu()->isVisible());
}
