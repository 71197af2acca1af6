// Edition print throughput: invoices of one sheet each (20 text frames with a
// field, 10 table rows with outlines and column rules, one Code 128 field)
// printed to PDF through the whole print path of a direct-print edition:
// fields written into the frame controls, print driver, sheet printing,
// frame rendering, outlines, the print control and its PDF. Beside it, the
// same page content drawn directly on a QPdfWriter in the same run.
//
//   build/bench/edition_print [invoices (1000)] [second run (10000)]
//
// Prints pages per second, the ratio to the direct drawing, PDF bytes per
// page and the process's peak memory after each run.

#include "bench/BenchSupport.h"
#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "edition/ModCodeBarre.h"
#include "edition/ModImpression.h"
#include "edition/frmApercu.h"
#include "editor/frmDoc.h"
#include "platform/MemoryTuning.h"
#include "platform/barcode/BarcodeFonts.h"
#include "platform/print/PrinterDialog.h"
#include "platform/richtext/TXTextControl.h"
#include "services/global.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Builds one invoice sheet in a new document window of frmMain: text frames, table row frames and
// a barcode frame, each holding one field. remplir writes one invoice's values into those frames.
// parLeChemin repeats it between the print job's initialise, print and end calls, while
// directement repeats it while drawing the controls itself on a QPdfWriter. main warms both up,
// keeps the best of two runs each, then runs a longer job through the print path and compares peak
// memory.
constexpr int kTextes = 20;
// Table rows, each a frame of its own in the group Lignes.
constexpr int kLignes = 10;

// Keeps the window and the frame indices of each kind, so remplir reaches the frames directly;
// code is the barcode frame's index.
struct Modele {
    frmDoc* w = nullptr;
    QList<int> textes, lignes;
    int code = 0;
};

// Adds a frame to sheet 1 with the given geometry, then places it with fm_Poser_cadre under its
// index, which is the new frame count. It types the text and inserts one field labelled [variable]
// at the end. The number FieldInsert returns becomes the key of the field added to the frame, and
// ecrire later uses that field's TxFieldIndex.
int ajouterCadre(frmDoc* w, int left, int top, int width, int height, const QString& texte, const QString& variable)
{
    ClaCadre* f = w->x_Doc->Cadres().Add(1, QString());
    f->setLeft(int16_t(left));
    f->setTop(int16_t(top));
    f->setWidth(int16_t(width));
    f->setHeight(int16_t(height));
    const int idx = w->x_Doc->Cadres().Count();
    w->fm_Poser_cadre(int16_t(idx));
    TXTextControl* tx = w->TX_Cadre[idx];
    tx->setProgramEditing(true);
    tx->setText(texte);
    tx->setSelStart(tx->TextLength());
    const int n = tx->FieldInsert(QStringLiteral("[") + variable + QStringLiteral("]"));
    f->Champs.Add(int16_t(n), variable);
    tx->setProgramEditing(false);
    return idx;
}

// Text frames run in two columns 5400 apart and ten rows 700 apart. For example, frame i = 5 sits
// at left 700 + 5400 = 6100 and top 700 + 2*700 = 2100.
Modele construire(frmMain& main)
{
    Modele m;
    m.w = main.fa_Main_Ouvrir_document(QStringLiteral("+"), 0);
    frmDoc* w = m.w;
    w->fa_Doc_Zoomer_document(QStringLiteral("100"));
    for (int i = 0; i < kTextes; ++i)
        m.textes << ajouterCadre(w, 700 + (i % 2) * 5400, 700 + (i / 2) * 700, 5000, 600,
                                 QStringLiteral("Rubrique %1 : ").arg(i + 1), QStringLiteral("Valeur%1").arg(i + 1));
    // Row r sits at top 8000 + (r - 1) * 400, so rows 1 to 10 fill 8000 to 12000, above the
    // barcode frame at 13000. All rows share the variable Ligne.
    for (int r = 1; r <= kLignes; ++r) {
        const int idx = ajouterCadre(w, 700, 8000 + (r - 1) * 400, 10000, 400, QStringLiteral("A%1\t").arg(r),
                                     QStringLiteral("Ligne"));
        ClaCadre* F = w->x_Doc->Cadres().Item(idx);
        F->setRowGroup(QStringLiteral("Lignes"));
        F->setRowNum(int16_t(r));
        F->setOutLine(1);
        F->setHorizLine(1);
        F->setVertLine(1);
        TXTextControl* tx = w->TX_Cadre[idx];
        // Three tab stops at 1500, 6500 and 8000 split each row into columns. directement draws
        // its vertical rules at these same offsets.
        const int tabs[] = {1500, 6500, 8000};
        for (int k = 1; k <= 3; ++k) {
            tx->setTabCurrent(k);
            tx->setTabPos(tabs[k - 1]);
            tx->setTabType(1);
        }
        m.lignes << idx;
    }
    // The barcode frame has no text, only its field. All its content is then selected (length -1)
    // and set in the Code 128 font at size 28, and the selection is cleared.
    m.code = ajouterCadre(w, 700, 13000, 6000, 900, QString(), QStringLiteral("Code"));
    TXTextControl* tx = w->TX_Cadre[m.code];
    tx->setProgramEditing(true);
    tx->setSelStart(0);
    tx->setSelLength(-1);
    tx->setFontName(QString::fromLatin1(barcode::PoliceCode128));
    tx->setFontSize(28);
    tx->setSelLength(0);
    tx->setProgramEditing(false);
    return m;
}

void ecrire(TXTextControl* tx, const ClaChamp* champ, const QString& valeur)
{
    // Makes current the control field that matches the frame's field, then replaces its text.
    tx->setFieldCurrent(champ->TxFieldIndex());
    tx->setFieldText(valeur);
}

// The values of one invoice written into the frames, as a fill leaves them.
void remplir(const Modele& m, int facture)
{
    ColCadres& cadres = m.w->x_Doc->Cadres();
    // Program editing is on only while the field is written; the frame is then marked filled.
    auto valeur = [&](int idx, const QString& v) {
        TXTextControl* tx = m.w->TX_Cadre[idx];
        tx->setProgramEditing(true);
        ecrire(tx, cadres.Item(idx)->Champs.Item(1), v);
        tx->setProgramEditing(false);
        cadres.Item(idx)->setIsFilled(true);
    };
    for (int i = 0; i < m.textes.size(); ++i)
        valeur(m.textes[i], QStringLiteral("Client %1-%2 SARL Dupont").arg(facture).arg(i));
    for (int r = 0; r < m.lignes.size(); ++r)
        valeur(m.lignes[r], QStringLiteral("Article %1\t%2\t%3,00").arg(facture * 10 + r).arg(r + 1).arg(r * 12 + 3));
    // The value is FAC followed by the invoice number padded to 8 digits, for example invoice 42
    // gives FAC00000042, then encoded by fa_App_Coder_code128auto.
    valeur(m.code, fa_App_Coder_code128auto(QStringLiteral("FAC%1").arg(facture, 8, 10, QLatin1Char('0'))));
}

// The whole print path of a direct-print edition, one series per invoice.
double parLeChemin(const Modele& m, int factures, const QString& nom)
{
    QElapsedTimer t;
    t.start();
    // The spool name names the output: main reads editions/edition.pdf and editions/grande.pdf for
    // the runs named edition and grande.
    m.w->x_Doc->setSpoolName(nom);
    // A failed initialisation returns -1 before any invoice is written.
    if (!fa_Imp_Initialiser_impression(m.w, m.w->x_Doc.get()))
        return -1;
    for (int f = 1; f <= factures; ++f) {
        remplir(m, f);
        // One call per invoice, made after its values are written, so each invoice records one
        // sheet.
        fa_Imp_Imprimer_document();
    }
    fa_Imp_Terminer_impression_doc(false, false);
    // Seconds from before the spool name is set to after the job ends.
    return t.nsecsElapsed() / 1e9;
}

// The same pages drawn straight onto a PDF writer: each frame's text by its
// control, the row outlines and rules by the painter.
double directement(const Modele& m, int factures, const QString& path)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter writer(path);
    banc::enTwipsSurA4(writer);
    QPainter p(&writer);
    ColCadres& cadres = m.w->x_Doc->Cadres();
    for (int f = 1; f <= factures; ++f) {
        // Every invoice after the first starts a new page, so the file holds one page per invoice.
        if (f > 1)
            writer.newPage();
        remplir(m, f);
        // k maps twips to the writer's dots at 1440 twips per inch. For example, at 1200 dpi k =
        // 1200 / 1440, about 0.833.
        const double k = double(writer.logicalDpiX()) / 1440.0;
        // The transform is reset before scaling on every page, so the scale never accumulates.
        p.resetTransform();
        p.scale(k, k);
        // Frames are numbered from 1 to Count, and each control prints at its own left and top.
        for (int i = 1; i <= cadres.Count(); ++i) {
            TXTextControl* tx = m.w->TX_Cadre[i];
            tx->printTo(p, tx->Left(), tx->Top());
        }
        // A black pen 10 units wide draws a closed polyline around each row frame, then three
        // vertical rules inside it.
        p.setPen(QPen(QBrush(Qt::black), 10, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        for (int idx : m.lignes) {
            TXTextControl* tx = m.w->TX_Cadre[idx];
            const QRectF r(tx->Left(), tx->Top(), tx->Width(), tx->Height());
            p.drawPolyline(QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()}));
            for (double x : {1500.0, 6500.0, 8000.0})
                p.drawLine(QLineF(r.left() + x, r.top(), r.left() + x, r.bottom()));
        }
    }
    // The painter is ended before the time is read, so finishing the PDF is counted.
    p.end();
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    banc::sansEcranParDefaut();
    memorytuning::keepFreedMemory();
    banc::reglagesPrives();
    QApplication app(argc, argv);
    banc::nommerApplication(QStringLiteral("Brivalin bench"));
    barcode::registerBarcodeFonts();
    const int factures = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int grand = argc > 2 ? std::max(1, atoi(argv[2])) : 10000;

    // Model, catalogue, edition and log folders are made in a temporary folder and set as the
    // program's roots, so the print path writes its PDFs under editions.
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    for (const char* d : {"modeles", "catalogues", "editions", "journaux"})
        dir.mkpath(QString::fromLatin1(d));
    g_Racine_Documents = dir.filePath(QStringLiteral("modeles"));
    g_Racine_Catalogues = dir.filePath(QStringLiteral("catalogues"));
    g_Racine_Editions = dir.filePath(QStringLiteral("editions"));
    g_Racine_Journaux = dir.filePath(QStringLiteral("journaux"));
    g_DefPoste = 100;
    g_Journal = 0;
    g_FermetureAuto = 0;
    g_Affichage = {0, 0, 0, 1, 0, 0, 1};
    // Accepts every request and keeps its device and page range, so no dialog waits for a user.
    printerdialog::setHandler([](const printerdialog::Request& r) {
        printerdialog::Reply reply;
        reply.accepted = true;
        reply.device = r.device;
        reply.fromPage = r.fromPage;
        reply.toPage = r.toPage;
        return reply;
    });

    frmMain main;
    // The preview instance exists before any printing; its vp page count is later compared with
    // the invoice count.
    frmApercu::instance();
    Modele m = construire(main);
    m.w->x_Doc->setEdition(3);
    fa_Imp_Choisir_imprimante(QStringLiteral("PDF"), false);

    // warm-up of fonts and caches on both sides
    directement(m, 5, dir.filePath(QStringLiteral("chaud.pdf")));
    parLeChemin(m, 5, QStringLiteral("chaud"));
    fa_Imp_Choisir_imprimante(QStringLiteral("PDF"), false);

    const QString directPdf = dir.filePath(QStringLiteral("direct.pdf"));
    double direct = 1e9, chemin = 1e9;
    // Two alternating rounds per side, keeping the faster time of each. The PDF printer is chosen
    // again before each print-path run.
    for (int rep = 0; rep < 2; ++rep) {
        direct = std::min(direct, directement(m, factures, directPdf));
        fa_Imp_Choisir_imprimante(QStringLiteral("PDF"), false);
        chemin = std::min(chemin, parLeChemin(m, factures, QStringLiteral("edition")));
    }
    // Peak memory in KB after the measured runs; the long run's peak is compared with it.
    const long pic1 = banc::picMemoireKo();
    const qint64 octets = QFileInfo(dir.filePath(QStringLiteral("editions/edition.pdf"))).size();
    // A page count that differs from the invoice count is reported as a warning.
    const int pages = frmApercu::instance()->vp->PageCount();

    std::printf("invoices                      %d (one sheet: 20 text frames, 10 outlined rows, a Code 128 field)\n", factures);
    if (pages != factures)
        std::printf("WARNING: %d pages printed\n", pages);
    std::printf("direct QPdfWriter             %.2f s  %.0f pages/s  %.1f KB/page\n", direct, factures / direct,
                QFileInfo(directPdf).size() / 1024.0 / factures);
    std::printf("print path to PDF             %.2f s  %.0f pages/s  %.1f KB/page\n", chemin, factures / chemin,
                octets / 1024.0 / factures);
    // Direct time over path time. For example, 2.0 s direct and 4.0 s through the path give 50 %.
    std::printf("rate vs direct                %.0f %% (target >= 50 %%, and >= 150 pages/s)\n", 100.0 * direct / chemin);
    std::printf("peak memory after %5d pages %.1f MB\n", factures, pic1 / 1024.0);

    fa_Imp_Choisir_imprimante(QStringLiteral("PDF"), false);
    // A longer run through the print path alone, 10000 invoices by default, with the spool name
    // grande.
    const double long_ = parLeChemin(m, grand, QStringLiteral("grande"));
    const long pic2 = banc::picMemoireKo();
    std::printf("print path, %5d pages       %.2f s  %.0f pages/s  %.1f KB/page\n", grand, long_, grand / long_,
                QFileInfo(dir.filePath(QStringLiteral("editions/grande.pdf"))).size() / 1024.0 / grand);
    // Growth as a percentage of the first peak. For example, 200 MB then 230 MB gives +15 %.
    std::printf("peak memory after %5d pages %.1f MB (%+.0f %% over %d pages; target <= +20 %%)\n", grand,
                pic2 / 1024.0, 100.0 * (pic2 - pic1) / double(pic1), factures);
    m.w->x_Doc->setLocked(true);
    return 0;
}
