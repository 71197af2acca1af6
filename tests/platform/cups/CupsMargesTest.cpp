// The print control on the queues of a real printer's driver (the private
// cupsd of scripts/test): a driver that declares hardware margins receives
// every page on its document's paper and in its sheet's orientation, its
// text where it was placed, whether the print goes straight to the printer
// or through the printer dialog; a queue that refuses jobs is never a print
// made; a paper the printer lacks and a stopped queue are said; the
// printer dialog proposes a printer that prints, and what it is told
// (both sides, odd or even pages) reaches the queue.

#include "platform/MsgBox.h"
#include "platform/print/PrinterDialog.h"
#include "platform/print/VSPrinter.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/cups/CupsSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPrintDialog>
#include <QRadioButton>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

using namespace cupstest;

namespace {

// The printer dialog answered with one printer; every request counted.
class Dialogue
{
public:
    explicit Dialogue(const QString& imprimante)
    {
        m_previous = printerdialog::setHandler([this, imprimante](const printerdialog::Request& r) {
            ++demandes;
            printerdialog::Reply reply;
            reply.accepted = true;
            reply.device = imprimante;
            reply.fromPage = r.minPage;
            reply.toPage = r.maxPage;
            return reply;
        });
    }
    ~Dialogue() { printerdialog::setHandler(std::move(m_previous)); }
    int demandes = 0;

private:
    printerdialog::Handler m_previous;
};

// A document of one page per orientation given, on that paper: each page
// holds a word near its left edge and one 2 cm from its right edge (beyond
// 21 cm on a landscape A4).
void documenter(VSPrinter& vp, const QString& nom, int16_t papier, const QList<int16_t>& orientations)
{
    vp.setDocName(nom);
    vp.setPaperSize(papier);
    for (int i = 0; i < orientations.size(); ++i) {
        vp.setOrientation(orientations[i]);
        if (i == 0)
            vp.StartDoc();
        else
            vp.NewPage();
        vp.setFontName(QStringLiteral("Arial"));
        vp.setFontSize(12);
        vp.setCurrentX(1440);
        vp.setCurrentY(2000);
        vp.Text(QStringLiteral("gauche%1").arg(i + 1));
        vp.setCurrentX(vp.PageWidth() - 1134 - vp.TextWidth(QStringLiteral("droite%1").arg(i + 1)));
        vp.Text(QStringLiteral("droite%1").arg(i + 1));
    }
    vp.EndDoc();
}

// The boxes of two words of a line on the sheet as it is read, in points
// from the sheet's top-left corner; null when a word is missing. A turned
// page is read along the viewer's height, upward or downward: the way from
// the first word to the second tells.
std::pair<QRectF, QRectF> lus(const Page& p, const QString& premier, const QString& second)
{
    const Mot* m = p.mot(premier);
    const Mot* n = p.mot(second);
    if (!m || !n)
        return {};
    if (!p.tournee)
        return {m->boite, n->boite};
    const bool montant = m->boite.top() > n->boite.top();   // the sheet's left edge at the viewer's bottom
    auto tourner = [&](const QRectF& b) {
        const QSizeF taille(b.height(), b.width());
        return montant ? QRectF(QPointF(p.largeur - b.bottom(), b.left()), taille)
                       : QRectF(QPointF(b.top(), p.hauteur - b.right()), taille);
    };
    return {tourner(m->boite), tourner(n->boite)};
}

// The left word of each page received ("gauche2" for the document's
// second page), "?" for a page without one; a blank page is left out (the
// server may add one after odd or even pages, so that the sheets turned
// over for their other side make pairs).
QStringList gauches(const QList<Page>& recues)
{
    QStringList mots;
    for (const Page& p : recues) {
        if (p.mots.isEmpty())
            continue;
        QString mot = QStringLiteral("?");
        for (int k = 1; k <= 9; ++k)
            if (p.mot(QStringLiteral("gauche%1").arg(k)))
                mot = QStringLiteral("gauche%1").arg(k);
        mots << mot;
    }
    return mots;
}

} // namespace

// On every driver, the generic one and real office printers' drivers as
// cups-filters ships them (hardware margins of 11 pt on the Fuji Xerox,
// which takes sizes of the user's; 18 and 36 pt on the HP), every page is
// drawn from the paper's corner: each word stands where the built-in PDF
// printer puts it, to the point, whether the print goes straight to the
// printer or through the printer dialog.
TEST(CupsMarges, EveryPageReachesAPrinterWithMarginsOnItsPaperAndOrientation)
{
    SERVEUR_CUPS_REQUIS();
    struct Cas {
        const char* nom;
        int16_t papier;
        QList<int16_t> orientations;
        QList<QSize> feuilles;   // points, as each sheet is read
    };
    const QSize a4(595, 842), a4p(842, 595), a5(420, 595), a5p(595, 420), lettre(612, 792);
    const Cas cas[] = {
        {"a4", VSPrinter::PaperA4, {0, 1, 0}, {a4, a4p, a4}},
        {"a4paysage", VSPrinter::PaperA4, {1, 0}, {a4p, a4}},
        {"a5", VSPrinter::PaperA5, {0, 1}, {a5, a5p}},
        {"lettre", VSPrinter::PaperLetter, {0}, {lettre}},
    };
    // What the built-in PDF printer writes, the reference.
    VSPrinter::setPdfFolder([] { return testsupport::tempRoot(); });
    QMap<QString, QList<Page>> references;
    for (const Cas& c : cas) {
        const QString nom = QStringLiteral("reference-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(c.nom));
        VSPrinter vp;
        vp.setDevice(VSPrinter::PdfDevice());
        documenter(vp, nom, c.papier, c.orientations);
        ASSERT_TRUE(vp.PrintDoc(false));
        references.insert(QLatin1String(c.nom), pages(vp.PdfPath()));
        feuillesAttendues(references.value(QLatin1String(c.nom)), c.feuilles);
        QFile::remove(vp.PdfPath());
    }
    VSPrinter::setPdfFolder({});
    for (const char* file : {"BrivalinMarges", "BrivalinPiloteFuji", "BrivalinPiloteHP"}) {
        const QString imprimante = QLatin1String(file);
        for (const bool dialogue : {false, true}) {
            for (const Cas& c : cas) {
                const QString nom = QStringLiteral("marges-%1-%2-%3-%4")
                                        .arg(QCoreApplication::applicationPid())
                                        .arg(imprimante, QLatin1String(c.nom))
                                        .arg(dialogue ? QStringLiteral("dialogue") : QStringLiteral("direct"));
                SCOPED_TRACE(qPrintable(nom));
                VSPrinter vp;
                vp.setDevice(dialogue ? VSPrinter::PdfDevice() : imprimante);
                documenter(vp, nom, c.papier, c.orientations);
                Dialogue dlg(imprimante);
                ASSERT_TRUE(vp.PrintDoc(dialogue));
                EXPECT_EQ(dlg.demandes, dialogue ? 1 : 0);
                EXPECT_EQ(vp.Error(), VSPrinter::errNone);

                const QList<Page> recues = travailLu(nom);
                const QList<Page> reference = references.value(QLatin1String(c.nom));
                feuillesAttendues(recues, c.feuilles);
                for (int i = 0; i < recues.size() && i < c.feuilles.size() && i < reference.size(); ++i) {
                    SCOPED_TRACE(testing::Message() << "page " << i + 1 << " : " << recues[i]);
                    // Each word where it was drawn, from the paper's corner: the
                    // left one 1440 twips (72 pt) from the left edge, its line at
                    // 2000 twips (100 pt) from the top; the right one ending
                    // 1134 twips (56.7 pt) before the right edge.
                    const QString gauche = QStringLiteral("gauche%1").arg(i + 1), droite = QStringLiteral("droite%1").arg(i + 1);
                    const auto [g, d] = lus(recues[i], gauche, droite);
                    ASSERT_FALSE(g.isNull() || d.isNull()) << "mots absents";
                    EXPECT_NEAR(g.left(), 72, 3);
                    EXPECT_NEAR(g.top(), 100, 6);
                    EXPECT_NEAR(d.right(), recues[i].largeur - 56.7, 3);
                    EXPECT_NEAR(d.top(), g.top(), 1);
                    // and where the PDF printer puts it, within a point
                    const auto [rg, rd] = lus(reference[i], gauche, droite);
                    ASSERT_FALSE(rg.isNull() || rd.isNull()) << "mots absents du PDF de référence";
                    EXPECT_NEAR(g.left(), rg.left(), 1);
                    EXPECT_NEAR(g.top(), rg.top(), 1);
                    EXPECT_NEAR(d.right(), rd.right(), 1);
                    EXPECT_NEAR(d.bottom(), rd.bottom(), 1);
                }
            }
        }
    }
}

// A paper the printer lacks (A3, a custom size on the generic PDF printer,
// whose own paper is Letter; A3 or a custom size beyond the sheets that the
// Fuji Xerox's driver takes, though it takes sizes of the user's, up to
// 612 x 1008 pt; A5, A3 or a custom size on a driverless queue for an IPP
// Everywhere printer, which takes only its own papers) goes out on the
// paper the queue gives such a job, the page drawn from its corner and
// reduced to fit when it is larger: the control says so, once, naming both
// papers and the reduction, the printer receives the page on the paper
// named, and the print is made without an error. The document records its
// paper while another printer is the control's: the paper is the printer's
// that prints to decide. A size of the user's within the driver's range is
// taken, and nothing is said.
TEST(CupsMarges, APaperThePrinterLacksIsSaid)
{
    SERVEUR_CUPS_REQUIS();
    struct Cas {
        const char* nom;
        const char* dispositif;   // the control's printer while the document is recorded
        const char* imprimante;   // the printer chosen in the dialog
        int16_t papier;
        double largeur, hauteur;  // custom size, twips
        const char* format;       // the paper said, none when the printer takes it
        const char* pilote;       // the queue's own paper, which the page goes out on
        int reduite;              // the page's scale on it, per cent (100: its own size)
        QSize feuille;            // the sheet of the job's first page, points
    };
    const QSize lettre(612, 792), a4(595, 842);
    const Cas cas[] = {
        {"a3", "PDF", "BrivalinMarges", VSPrinter::PaperA3, 0, 0, "A3", "Letter", 66, lettre},
        {"a3-marges", "BrivalinMarges", "BrivalinMarges", VSPrinter::PaperA3, 0, 0, "A3", "Letter", 66, lettre},
        {"perso", "BrivalinMarges", "BrivalinMarges", VSPrinter::PaperUser, 9000, 13000, "personnalisé 15,9 x 22,9 cm",
         "Letter", 100, lettre},
        {"a3-fuji", "PDF", "BrivalinPiloteFuji", VSPrinter::PaperA3, 0, 0, "A3", "A4", 70, a4},
        {"vaste-fuji", "BrivalinPiloteFuji", "BrivalinPiloteFuji", VSPrinter::PaperUser, 24000, 28000, "personnalisé 42,3 x 49,4 cm",
         "A4", 49, a4},
        {"perso-fuji", "BrivalinPiloteFuji", "BrivalinPiloteFuji", VSPrinter::PaperUser, 9000, 13000, nullptr, nullptr, 100,
         QSize(450, 650)},
        {"a5-ipp", "PDF", "BrivalinPiloteIPP", VSPrinter::PaperA5, 0, 0, "A5", "Letter", 100, lettre},
        {"a3-ipp", "BrivalinPiloteIPP", "BrivalinPiloteIPP", VSPrinter::PaperA3, 0, 0, "A3", "Letter", 66, lettre},
        {"perso-ipp", "BrivalinPiloteIPP", "BrivalinPiloteIPP", VSPrinter::PaperUser, 9000, 13000, "personnalisé 15,9 x 22,9 cm",
         "Letter", 100, lettre},
    };
    // The user's own default paper for that printer (lp's and the printer
    // dialog's, in the private home of the tests) is not what the queue
    // gives a job whose paper it lacks: the line names the paper the job
    // gets.
    const QString preferences = QDir::homePath() + QStringLiteral("/.cups/lpoptions");
    QDir().mkpath(QFileInfo(preferences).absolutePath());
    {
        QFile f(preferences);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Dest BrivalinMarges PageSize=A4\nDest BrivalinPiloteFuji PageSize=Letter\n");
    }
    for (const Cas& c : cas) {
        const QString nom = QStringLiteral("inconnu-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(c.nom));
        SCOPED_TRACE(qPrintable(nom));
        QStringList journal;
        msgbox::setLogSink([&](const QString& l) { journal << l; });
        VSPrinter vp;
        vp.setDevice(QLatin1String(c.dispositif));
        // An earlier document on A5 leaves nothing to this one.
        documenter(vp, nom + QStringLiteral("-avant"), VSPrinter::PaperA5, {0});
        if (c.papier == VSPrinter::PaperUser) {
            vp.setDocName(nom);
            vp.setPaperHeight(c.hauteur);
            vp.setPaperWidth(c.largeur);
            vp.setOrientation(0);
            vp.StartDoc();
            vp.setCurrentX(1440);
            vp.setCurrentY(2000);
            vp.Text(QStringLiteral("perso1"));
            vp.EndDoc();
        } else {
            documenter(vp, nom, c.papier, {0, 1});
        }
        EXPECT_EQ(vp.Error(), VSPrinter::errNone);
        Dialogue dlg(QLatin1String(c.imprimante));
        QSignalSpy erreurs(&vp, &VSPrinter::error);
        EXPECT_TRUE(vp.PrintDoc(true));
        msgbox::setLogSink({});
        EXPECT_EQ(vp.Error(), VSPrinter::errNone);
        EXPECT_EQ(erreurs.count(), 0);
        const QList<Page> recues = travailLu(nom);
        ASSERT_EQ(recues.size(), c.papier == VSPrinter::PaperUser ? 1 : 2);
        EXPECT_NEAR(recues[0].largeur, c.feuille.width(), 1);
        EXPECT_NEAR(recues[0].hauteur, c.feuille.height(), 1);
        // The whole page on the sheet, from its corner, at the scale said
        // (to the per cent below).
        double largeur = c.largeur, hauteur = c.hauteur;
        if (c.papier != VSPrinter::PaperUser) {
            ASSERT_TRUE(VSPrinter::paperSizeOf(c.papier, largeur, hauteur));
        }
        const double echelle = std::min({1.0, recues[0].largeur * 20 / largeur, recues[0].hauteur * 20 / hauteur});
        EXPECT_EQ(int(echelle * 100), c.reduite);
        if (c.papier == VSPrinter::PaperUser) {
            const Mot* m = recues[0].mot(QStringLiteral("perso1"));
            ASSERT_TRUE(m) << recues[0];
            EXPECT_NEAR(m->boite.left(), 72 * echelle, 3) << recues[0];
        } else {
            const auto [g, d] = lus(recues[0], QStringLiteral("gauche1"), QStringLiteral("droite1"));
            ASSERT_FALSE(g.isNull() || d.isNull()) << recues[0];
            EXPECT_NEAR(g.left(), 72 * echelle, 3) << recues[0];
            EXPECT_NEAR(d.right(), (largeur / 20 - 56.7) * echelle, 3) << recues[0];
            EXPECT_LE(d.right(), recues[0].largeur);
        }
        if (!c.format) {
            EXPECT_TRUE(journal.isEmpty()) << qPrintable(journal.join(QLatin1Char('\n')));
            EXPECT_TRUE(vp.Notices().isEmpty());
            continue;
        }
        QString ligne = QStringLiteral("Impression sur %1 : l'imprimante ne connaît pas le format %2 "
                                       "de la page 1 (%3) ; la page est imprimée sur %4")
                            .arg(QLatin1String(c.imprimante), QString::fromUtf8(c.format), nom, QLatin1String(c.pilote));
        if (c.reduite < 100)
            ligne += QStringLiteral(", réduite à %1 %").arg(c.reduite);
        EXPECT_EQ(journal, QStringList{ligne});
        ASSERT_EQ(vp.Notices().size(), 1);
        EXPECT_EQ(vp.Notices().front().kind, VSPrinter::Notice::PaperMissing);
        EXPECT_EQ(vp.Notices().front().text, ligne);
    }
    QFile::remove(preferences);
}

// A queue without a driver declares no paper: it takes the pages as they are
// sent, and nothing is said of a print that was made.
TEST(CupsMarges, AQueueWithoutADriverTakesThePagesAsSent)
{
    SERVEUR_CUPS_REQUIS();
    QStringList journal;
    msgbox::setLogSink([&](const QString& l) { journal << l; });
    const QString nom = QStringLiteral("sanspilote-%1").arg(QCoreApplication::applicationPid());
    VSPrinter vp;
    vp.setDevice(QStringLiteral("BrivalinSansPilote"));
    documenter(vp, nom, VSPrinter::PaperA4, {0});
    QSignalSpy erreurs(&vp, &VSPrinter::error);
    EXPECT_TRUE(vp.PrintDoc(false));
    msgbox::setLogSink({});
    EXPECT_EQ(erreurs.count(), 0);
    EXPECT_EQ(vp.Error(), VSPrinter::errNone);
    EXPECT_TRUE(vp.Notices().isEmpty());
    EXPECT_TRUE(journal.isEmpty()) << qPrintable(journal.join(QLatin1Char('\n')));
    feuillesAttendues(travailLu(nom), {QSize(595, 842)}, {QStringLiteral("gauche1")});
}

// "Ordre inverse" reaches a CUPS queue: the pages arrive last first, the
// copies made by the server with their collation, as the built-in PDF
// printer writes them.
TEST(CupsMarges, ThePageOrderReachesTheQueueWithCopiesAndCollation)
{
    SERVEUR_CUPS_REQUIS();
    struct Cas {
        const char* nom;
        bool inverse;
        bool assembler;
        QStringList ordre;   // the word of each page of the job
    };
    const QString g1 = QStringLiteral("gauche1"), g2 = QStringLiteral("gauche2");
    const Cas cas[] = {
        {"inverse-assemble", true, true, {g2, g1, g2, g1}},
        {"inverse", true, false, {g2, g2, g1, g1}},
        {"droit-assemble", false, true, {g1, g2, g1, g2}},
    };
    for (const Cas& c : cas) {
        const QString nom = QStringLiteral("ordre-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(c.nom));
        SCOPED_TRACE(qPrintable(nom));
        VSPrinter vp;
        vp.setDevice(VSPrinter::PdfDevice());
        documenter(vp, nom, VSPrinter::PaperA4, {0, 0});
        auto previous = printerdialog::setHandler([&](const printerdialog::Request& r) {
            printerdialog::Reply reply;
            reply.accepted = true;
            reply.device = QStringLiteral("BrivalinMarges");
            reply.fromPage = r.minPage;
            reply.toPage = r.maxPage;
            reply.copies = 2;
            reply.collate = c.assembler;
            reply.lastPageFirst = c.inverse;
            return reply;
        });
        EXPECT_TRUE(vp.PrintDoc(true));
        printerdialog::setHandler(std::move(previous));
        const QList<Page> recues = travailLu(nom);
        QStringList ordre;
        for (const Page& p : recues)
            ordre << (p.mot(g1) ? g1 : p.mot(g2) ? g2 : QStringLiteral("?"));
        EXPECT_EQ(ordre, c.ordre);
    }
}

// A stopped queue takes the job and holds it: the print is made, and the
// control says so with CUPS's reasons.
TEST(CupsMarges, AStoppedQueueHoldingTheJobIsSaid)
{
    SERVEUR_CUPS_REQUIS();
    QStringList journal;
    msgbox::setLogSink([&](const QString& l) { journal << l; });
    const QString nom = QStringLiteral("arret-%1").arg(QCoreApplication::applicationPid());
    VSPrinter vp;
    vp.setDevice(QStringLiteral("BrivalinArret"));
    documenter(vp, nom, VSPrinter::PaperA4, {0});
    EXPECT_TRUE(vp.PrintDoc(false));
    msgbox::setLogSink({});
    EXPECT_EQ(vp.Error(), VSPrinter::errNone);
    const QString ligne = QStringLiteral("Impression sur BrivalinArret : la file d'attente est arrêtée (mise en pause : "
                                         "file arrêtée (essai)) ; CUPS garde le travail %1 et l'imprimera quand elle "
                                         "sera redémarrée").arg(nom);
    EXPECT_EQ(journal, QStringList{ligne});
    ASSERT_EQ(vp.Notices().size(), 1);
    EXPECT_EQ(vp.Notices().front().kind, VSPrinter::Notice::QueueStopped);
    EXPECT_EQ(vp.Notices().front().device, QStringLiteral("BrivalinArret"));
    EXPECT_EQ(vp.Notices().front().reasons, QStringLiteral("mise en pause : file arrêtée (essai)"));
}

// CUPS's usual reasons for a queue's state read in French, with their
// severity left out; a reason not known here is given as CUPS gives it.
TEST(CupsMarges, QueueReasonsReadInFrench)
{
    EXPECT_EQ(VSPrinter::queueReasons({QStringLiteral("paused")}, QString()), QStringLiteral("mise en pause"));
    EXPECT_EQ(VSPrinter::queueReasons({QStringLiteral("media-empty-error"), QStringLiteral("toner-low-warning"),
                                       QStringLiteral("offline-report")},
                                      QStringLiteral("Bac 2")),
              QStringLiteral("plus de papier, toner presque vide, hors ligne : Bac 2"));
    EXPECT_EQ(VSPrinter::queueReasons({QStringLiteral("com.example-bac-vide")}, QString()),
              QStringLiteral("com.example-bac-vide"));
    EXPECT_EQ(VSPrinter::queueReasons({}, QStringLiteral("file arrêtée")), QStringLiteral("file arrêtée"));
}

// Without a system default, the printer proposed is one that would print
// now: never a stopped queue nor one that refuses jobs.
TEST(CupsMarges, TheProposedPrinterTakesJobs)
{
    SERVEUR_CUPS_REQUIS();
    struct Cas {
        QStringList imprimantes;
        const char* proposee;
    };
    const Cas cas[] = {
        {{QStringLiteral("BrivalinArret"), QStringLiteral("BrivalinMarges")}, "BrivalinMarges"},
        {{QStringLiteral("BrivalinArret"), QStringLiteral("BrivalinRefus")}, "PDF"},
        {{QStringLiteral("BrivalinRefus"), QStringLiteral("BrivalinPDF")}, "BrivalinPDF"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(qPrintable(c.imprimantes.join(QLatin1Char(','))));
        VSPrinter::setPrinterSource([&] { return c.imprimantes; });
        EXPECT_EQ(VSPrinter::DefaultDevice(), QLatin1String(c.proposee));
        VSPrinter vp;
        vp.setDevice(QString());
        EXPECT_EQ(vp.Device(), QLatin1String(c.proposee));
        // The printer dialog proposes one that would print, whatever
        // printer the control holds: never a stopped or refusing queue.
        for (const QString& tenue : c.imprimantes) {
            SCOPED_TRACE(qPrintable(tenue));
            vp.setDevice(tenue);
            documenter(vp, QStringLiteral("proposee-%1").arg(QCoreApplication::applicationPid()), VSPrinter::PaperA4, {0});
            QStringList proposees;
            auto avant = printerdialog::setHandler([&](const printerdialog::Request& r) {
                proposees << r.device;
                return printerdialog::Reply();   // cancelled
            });
            EXPECT_FALSE(vp.PrintDoc(true));
            printerdialog::setHandler(std::move(avant));
            const bool tient = tenue == QLatin1String("BrivalinArret") || tenue == QLatin1String("BrivalinRefus");
            EXPECT_EQ(proposees, QStringList{tient ? QLatin1String(c.proposee) : tenue});
        }
    }
    VSPrinter::setPrinterSource({});
}

// Qt's printer dialog itself shows the printer proposed, the built-in PDF
// printer among them: with no queue that takes jobs, "Imprimer" writes the
// PDF file, and no queue gets the job.
TEST(CupsMarges, TheDialogShowsThePdfPrinterProposedWhenNoQueueTakesJobs)
{
    SERVEUR_CUPS_REQUIS();
    VSPrinter::setPrinterSource([] { return QStringList{QStringLiteral("BrivalinArret"), QStringLiteral("BrivalinRefus")}; });
    const QString nom = QStringLiteral("pdfpropose-%1").arg(QCoreApplication::applicationPid());
    VSPrinter::setPdfFolder([] { return testsupport::tempRoot(); });
    VSPrinter vp;
    vp.setDevice(QString());
    ASSERT_EQ(vp.Device(), VSPrinter::PdfDevice());
    documenter(vp, nom, VSPrinter::PaperA4, {0});
    QString montree;
    auto avant = printerdialog::setDriver([&](QPrintDialog& d) {
        auto* imprimantes = d.findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_TRUE(imprimantes);
        montree = imprimantes->currentText();
        EXPECT_EQ(imprimantes->currentIndex(), imprimantes->count() - 1) << qPrintable(montree);
        d.accept();
    });
    EXPECT_TRUE(vp.PrintDoc(true));
    printerdialog::setDriver(std::move(avant));
    VSPrinter::setPrinterSource({});
    VSPrinter::setPdfFolder({});
    EXPECT_FALSE(montree.startsWith(QStringLiteral("Brivalin"))) << qPrintable(montree);
    EXPECT_TRUE(QFile::exists(testsupport::tempRoot() + QLatin1Char('/') + nom + QStringLiteral(".pdf")));
    EXPECT_TRUE(attributsTravail(nom).isEmpty()) << "a queue got the job";
}

// Printing on both sides and odd or even pages, chosen in Qt's printer
// dialog, reach the queue with the job ("sides", "page-set"), and the queue
// prints the pages chosen, of the document's numbers, whatever their order.
TEST(CupsMarges, BothSidesAndOddOrEvenPagesReachTheQueue)
{
    SERVEUR_CUPS_REQUIS();
    {
        const QString nom = QStringLiteral("recto-verso-%1").arg(QCoreApplication::applicationPid());
        VSPrinter vp;
        vp.setDevice(QStringLiteral("BrivalinMarges"));
        documenter(vp, nom, VSPrinter::PaperA4, {0, 0, 0});
        auto avant = printerdialog::setDriver([&](QPrintDialog& d) {
            auto* imprimantes = d.findChild<QComboBox*>(QStringLiteral("printers"));
            ASSERT_TRUE(imprimantes);
            EXPECT_EQ(imprimantes->currentText(), QStringLiteral("BrivalinMarges"));
            auto* grandCote = d.findChild<QRadioButton*>(QStringLiteral("duplexLong"));
            auto* jeu = d.findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
            ASSERT_TRUE(grandCote && jeu);
            ASSERT_TRUE(grandCote->isEnabled());
            grandCote->click();
            ASSERT_TRUE(jeu->isEnabled());
            jeu->setCurrentIndex(1);   // odd pages
            d.accept();
        });
        EXPECT_TRUE(vp.PrintDoc(true));
        printerdialog::setDriver(std::move(avant));
        const QList<Page> recues = travailLu(nom);
        const QMap<QString, QString> attributs = attributsTravail(nom);
        EXPECT_EQ(attributs.value(QStringLiteral("sides")), QStringLiteral("two-sided-long-edge"));
        EXPECT_EQ(attributs.value(QStringLiteral("page-set")), QStringLiteral("odd"));
        EXPECT_EQ(gauches(recues), (QStringList{QStringLiteral("gauche1"), QStringLiteral("gauche3")}));
    }
    // The document's odd or even pages, sent last first, from a page on.
    struct Cas {
        const char* nom;
        int feuilles, de;
        bool inverse;
        printerdialog::Reply::PageSet jeu;
        QStringList mots;
    };
    const Cas cas[] = {
        {"paires-inverse", 3, 1, true, printerdialog::Reply::EvenPages, {QStringLiteral("gauche2")}},
        {"impaires-inverse", 4, 1, true, printerdialog::Reply::OddPages, {QStringLiteral("gauche3"), QStringLiteral("gauche1")}},
        {"impaires-depuis2", 4, 2, false, printerdialog::Reply::OddPages, {QStringLiteral("gauche3")}},
    };
    for (const Cas& c : cas) {
        const QString nom = QStringLiteral("jeu-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(c.nom));
        SCOPED_TRACE(qPrintable(nom));
        VSPrinter vp;
        vp.setDevice(QStringLiteral("BrivalinMarges"));
        documenter(vp, nom, VSPrinter::PaperA4, QList<int16_t>(c.feuilles, 0));
        auto avant = printerdialog::setHandler([&](const printerdialog::Request& r) {
            printerdialog::Reply reply;
            reply.accepted = true;
            reply.device = r.device;
            reply.fromPage = c.de;
            reply.toPage = r.maxPage;
            reply.lastPageFirst = c.inverse;
            reply.pageSet = c.jeu;
            return reply;
        });
        EXPECT_TRUE(vp.PrintDoc(true));
        printerdialog::setHandler(std::move(avant));
        EXPECT_EQ(gauches(travailLu(nom)), c.mots);
    }
}

// CUPS answers "not accepting jobs" to the job's creation: the print is not
// made, the control says the printer refused it, and no job exists.
TEST(CupsMarges, AQueueThatRefusesJobsIsAPrintNotMade)
{
    SERVEUR_CUPS_REQUIS();
    for (const bool dialogue : {false, true}) {
        const QString nom = QStringLiteral("refus-%1-%2")
                                .arg(QCoreApplication::applicationPid())
                                .arg(dialogue ? QStringLiteral("dialogue") : QStringLiteral("direct"));
        SCOPED_TRACE(qPrintable(nom));
        VSPrinter vp;
        vp.setDevice(dialogue ? VSPrinter::PdfDevice() : QStringLiteral("BrivalinRefus"));
        // on a paper the printer lacks: a print not made says nothing of it
        documenter(vp, nom, VSPrinter::PaperA3, {0});
        Dialogue dlg(QStringLiteral("BrivalinRefus"));
        QSignalSpy erreurs(&vp, &VSPrinter::error);
        QStringList journal;
        msgbox::setLogSink([&](const QString& l) { journal << l; });
        EXPECT_FALSE(vp.PrintDoc(dialogue));
        msgbox::setLogSink({});
        EXPECT_EQ(vp.Error(), VSPrinter::errPrinterRefused);
        EXPECT_EQ(erreurs.count(), 1);
        EXPECT_TRUE(travaux(nom).isEmpty());
        ASSERT_EQ(journal.size(), 1) << qPrintable(journal.join(QLatin1Char('\n')));
        EXPECT_TRUE(journal[0].startsWith(QStringLiteral("Impression sur BrivalinRefus refusée par CUPS : ")))
            << qPrintable(journal[0]);
        EXPECT_TRUE(vp.Notices().isEmpty());
        // what the box names: the printer, and why CUPS refused the job
        EXPECT_EQ(vp.ErrorDevice(), QStringLiteral("BrivalinRefus"));
        EXPECT_EQ(vp.ErrorReason(), QStringLiteral("la file d'attente n'accepte pas de travaux (travaux refusés (essai))"));
    }
}
